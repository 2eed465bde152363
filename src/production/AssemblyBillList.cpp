/*
 * Builds the complete description of a bill list for one of two kinds, ZZ or CX, and hands it to
 * the list base in the constructor. Both kinds get the same fields in the same order; only some
 * captions differ. Deleting and un-auditing pass the list itself to the shared production steps,
 * along with the texts for the operator.
 */
#include "production/AssemblyBillList.h"

#include "core/rules/Fields.h"
#include "production/ProductionListSteps.h"

#include <stdexcept>

namespace {

using bills::BillKindId;

TBillListSpec listSpec(BillKindId kind)
{
    // The captions below know two cases only: without this check a third kind would silently get
    // the CX wording.
    if (kind != BillKindId::ZZ && kind != BillKindId::CX)
        throw std::invalid_argument("an assembly list is only for ZZ and CX bills");
    const bool zz = kind == BillKindId::ZZ;
    // The ZZ caption comes first, the CX one second: pick("组装数量", "产品数量") gives "组装数量" for ZZ.
    auto pick = [zz](const char *a, const char *d) { return QString::fromUtf8(zz ? a : d); };
    TBillListSpec s;
    s.kind = kind;
    fields::Apply(s, {{"BILLCODE", "单据编码"}, {"DDATE"}, {"BILLMAN"}, {"CKNAME", "所在仓库"}, {"MYBILLCODE"},
                      {"SPCODE", "产品编码"}, {"SPNAME", "产品名称"}, {"SPKG"}, {"SPDW", pick("单位", "计量单位")},
                      {"SPSN"}, {"SPPINPAI"}, {"SPCOLOR"}, {"SPQTY", pick("组装数量", "产品数量")},
                      {"SPPRICE", pick("成本单价", "单价")}, {"SPMONEY", pick("成本金额", "金额")}, {"SPNOTE", "产品备注"},
                      {"ISSH"}, {"SHMAN"}, {"INPUTDATE"}, {"LASTDATE"}, {"OPERMAN"},
                      {"BILLQTY", pick("所需物料数量", "拆卸数量")}, {"BILLNOTE"}}, fields::Footer::None);
    // These captions are the same for both kinds, so a ZZ list searches by "计量单位" though its
    // column reads "单位".
    s.searchFields = {
        {QStringLiteral("CKNAME"), QStringLiteral("所在仓库")},     {QStringLiteral("BillCode"), QStringLiteral("单据编号")},
        {QStringLiteral("BILLMan"), QStringLiteral("经手人")},      {QStringLiteral("MyBillCode"), QStringLiteral("自定义单号")},
        {QStringLiteral("BillNote"), QStringLiteral("摘要说明")},   {QStringLiteral("SPCODE"), QStringLiteral("产品编码")},
        {QStringLiteral("SPNAME"), QStringLiteral("产品名称")},     {QStringLiteral("SPKG"), QStringLiteral("规格型号")},
        {QStringLiteral("SPDW"), QStringLiteral("计量单位")},       {QStringLiteral("SPSN"), QStringLiteral("条形码")},
        {QStringLiteral("SPPINPAI"), QStringLiteral("品牌")},       {QStringLiteral("SPCOLOR"), QStringLiteral("颜色")},
        {QStringLiteral("SPNOTE"), QStringLiteral("产品备注")},     {QStringLiteral("SHMAN"), QStringLiteral("审核人")},
    };
    // The same field names mean the materials here and the product in the head: SPCODE is "物料编码"
    // in a line, "产品编码" above.
    s.lineColumns = fields::Columns<ui::GridColumn>({{"CKNAME", pick("所在仓库", "收货仓库")}, {"SH"},
        {"SPCODE", "物料编码"}, {"SPNAME", "物料名称"}, {"SPKG"}, {"SPDW", pick("单位", "计量单位")}, {"SPSN"},
        {"SPPINPAI"}, {"SPCOLOR"}, {"SPQTY", pick("所需数量", "拆卸数量")}, {"SPPRICE"}, {"SPMONEY"},
        {"SPNOTE", "备注"}});
    // The lines carry their own captions; the goods' captions are not theirs.
    s.lineCaptionTable.clear();
    return s;
}

} // namespace

TfrmAssemblyBillList::TfrmAssemblyBillList(BillKindId kind, QWidget *parent) : TfrmBaseDataManager(parent)
{
    SetBillListSpec(listSpec(kind));
}

void TfrmAssemblyBillList::DelRecord()
{
    production::DeleteCurrentDraft(*this, QStringLiteral("是否要删除当前选中的单据？"));
}

void TfrmAssemblyBillList::CancelRecord()
{
    // The three texts go by position: already un-audited, success, failure.
    production::UnauditCurrentBill(*this, {QStringLiteral("单据已经处于去审核状态，不需执行此操作。"),
                                           QStringLiteral("去审核成功"), QStringLiteral("单据去审核失败。")});
}
