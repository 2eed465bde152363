/*
 * Describes the stocktaking list to the bill-list frame: listSpec names the bill kind, the head
 * columns, the search fields and the line columns, and the constructor hands this over once.
 */
#include "inventory/Unit_KCPD.h"

#include "core/rules/Fields.h"

namespace {

TBillListSpec listSpec()
{
    TBillListSpec s;
    s.kind = bills::BillKindId::PD;
    // A sheet has no amount and no total quantity: no footer.
    fields::Apply(s, {{"BILLCODE", "单据编码"}, {"DDATE"}, {"BILLMAN"}, {"BILLNOTE"}, {"ISSH"}, {"ISPRINT"},
                      {"OPERMAN"}, {"INPUTDATE"}, {"LASTDATE"}, {"SHMAN"}, {"MYBILLCODE"}, {"CKNAME", "盘点仓库"}});
    s.searchFields = {
        {QStringLiteral("CKNAME"), QStringLiteral("仓库名称")},
        {QStringLiteral("BillCode"), QStringLiteral("单据编号")},
        {QStringLiteral("BILLMan"), QStringLiteral("经手人")},
        {QStringLiteral("MyBillCode"), QStringLiteral("自定义单号")},
        {QStringLiteral("BillNote"), QStringLiteral("摘要说明")},
    };
    s.lineColumns = fields::Columns<ui::GridColumn>({{"SH"}, {"SPCODE"}, {"SPNAME"}, {"SPKG"},
        {"SPDW", "计量单位"}, {"SPSN"}, {"SPCOLOR"}, {"SPPINPAI", "品牌名称"}, {"SPSYSQTY"}, {"SPPDQTY", "本次实际库存"},
        {"SPQTY", "损溢数量"}, {"SPNOTE"}});
    // These three quantity columns belong together: the editor works out SPQTY as counted less
    // book, so book 10 and counted 8 show -2.
    s.lineCountFields = {QStringLiteral("SPSYSQTY"), QStringLiteral("SPPDQTY"), QStringLiteral("SPQTY")};
    // The sheet's lines carry no price or amount column, so both lists stay empty.
    s.linePriceFields = {};
    s.lineMoneyFields = {};
    return s;
}

} // namespace

TfrmKCPD::TfrmKCPD(QWidget *parent) : TfrmBaseDataManager(parent)
{
    SetBillListSpec(listSpec());
}
