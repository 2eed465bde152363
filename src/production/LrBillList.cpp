/*
 * Describes a material bill list for one kind, its columns, search fields and line grid, and hands
 * that description to the list frame in the constructor. Captions that vary by kind come from
 * MaterialWordsOf, so a kind other than LR, LT or SC throws out of the constructor. Otherwise the
 * kinds differ here only in the order of unit and model.
 */
#include "production/LrBillList.h"

#include "core/rules/Fields.h"
#include "production/MaterialBillWords.h"


namespace {

using bills::BillKindId;

TBillListSpec listSpec(BillKindId kind)
{
    const MaterialBillWords &t = MaterialWordsOf(kind);
    TBillListSpec s;
    s.kind = kind;
    // The words are UTF-8 char strings, hence fromUtf8. Entries with a name alone leave their
    // caption to fields::Apply.
    fields::Apply(s, {{"BILLCODE", QString::fromUtf8(t.listCode)}, {"DDATE"}, {"BILLMAN"},
                      {"LRMAN", QString::fromUtf8(t.person)}, {"BILLMONEY"}, {"BILLQTY"}, {"BILLNOTE"},
                      {"ISSH"}, {"ISPRINT"}, {"OPERMAN"}, {"INPUTDATE"}, {"LASTDATE"}, {"SHMAN"},
                      {"MYBILLCODE"}, {"CKNAME", QString::fromUtf8(t.warehouse)}});
    // The department is searched by its stored id.
    s.searchFields = {
        {QStringLiteral("CKNAME"), QStringLiteral("仓库名称")},
        {QStringLiteral("BillCode"), QStringLiteral("单据编号")},
        {QStringLiteral("BILLMan"), QStringLiteral("经手人")},
        {QStringLiteral("DeptID"), QString::fromUtf8(t.listDept)},
        {QStringLiteral("LRMan"), QString::fromUtf8(t.listPerson)},
        {QStringLiteral("MyBillCode"), QStringLiteral("自定义单号")},
        {QStringLiteral("BillNote"), QStringLiteral("摘要说明")},
    };
    // The production receipt shows the unit before the model (单位 before 规格型号).
    const bool unitFirst = kind == BillKindId::SC;
    const fields::Column dw("SPDW", "计量单位"), kg("SPKG");
    // For SC the fourth column is SPDW and the fifth SPKG; for LR and LT it is SPKG, then SPDW.
    s.lineColumns = fields::Columns<ui::GridColumn>({{"SH"}, {"SPCODE"}, {"SPNAME"}, unitFirst ? dw : kg,
                                                     unitFirst ? kg : dw, {"SPSN"}, {"SPPINPAI", "品牌名称"},
                                                     {"SPCOLOR"}, {"SPQTY"}, {"SPPRICE"}, {"SPMONEY"}, {"SPNOTE"}});
    return s;
}

} // namespace

TfrmLrBillList::TfrmLrBillList(BillKindId kind, QWidget *parent) : TfrmBaseDataManager(parent)
{
    SetBillListSpec(listSpec(kind));
}
