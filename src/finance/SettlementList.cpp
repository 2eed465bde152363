/*
 * Builds one specification for the receipt and payment lists and hands it to the base list during
 * construction. The kind decides only the captions: fields, search fields and line columns are the
 * same, in the same order, for both. The base list is therefore driven by data, and a column added
 * here appears in both lists.
 */
#include "finance/SettlementList.h"

#include "core/rules/Fields.h"

namespace {

TBillListSpec listSpec(bills::BillKindId kind)
{
    // Every kind other than SK gets the payment captions; FK is not tested for by name.
    const bool r = kind == bills::BillKindId::SK;
    // For SK, t("客户编码", "供应商编码") gives the first caption, for FK the second.
    auto t = [r](const char *receipt, const char *payment) { return QString::fromUtf8(r ? receipt : payment); };
    TBillListSpec s;
    s.kind = kind;
    fields::Apply(s, {{"BILLCODE", t("单据编码", "单据编号")}, {"DDATE"}, {"BILLMAN"},
                      {"CUSCODE", t("客户编码", "供应商编码")}, {"CUSNAME", t("客户名称", "供应商名称")}, {"BILLNOTE"},
                      {"BILLMONEY", t("收款金额", "付款金额")}, {"OPERMAN"}, {"ISSH"}, {"SHMAN"}, {"INPUTDATE"},
                      {"LASTDATE"}, {"BANKCODE"}, {"BANKNAME"}, {"YSYF", t("是否预收款余额结算", "是否使用预付款结算")},
                      {"MYBILLCODE", t("自定义单号", "自定义编码")}});
    s.searchFields = {
        {QStringLiteral("BillCode"), QStringLiteral("单据编号")},
        {QStringLiteral("BILLMan"), QStringLiteral("经手人")},
        {QStringLiteral("CusName"), t("客户名称", "供应商名称")},
        {QStringLiteral("CusCode"), t("客户编码", "供应商编码")},
        {QStringLiteral("MyBillCode"), QStringLiteral("自定义单号")},
        {QStringLiteral("BillNote"), QStringLiteral("摘要说明")},
        {QStringLiteral("BANKCODE"), QStringLiteral("帐户编码")},
        {QStringLiteral("BANKNAME"), QStringLiteral("帐户名称")},
    };
    s.lineColumns = fields::Columns<ui::GridColumn>({{"SH"}, {"BUSBILLCODE", t("业务单据编码", "业务单号")},
        {"BILLTYPE"}, {"GETEDMONEY", t("本次收款", "本次付款")}, {"GETNOTE", t("备注说明", "摘要说明")}});
    // The lines carry no goods: no goods captions, only the amount's mask.
    s.lineCaptionTable.clear();
    s.linePriceFields.clear();
    s.lineCountFields.clear();
    s.lineMoneyFields = {QStringLiteral("GETEDMONEY")};
    return s;
}

} // namespace

TfrmSettlementList::TfrmSettlementList(bills::BillKindId kind, QWidget *parent) : TfrmBaseDataManager(parent)
{
    // The base is built with the parent alone, so the kind reaches it only through this spec.
    SetBillListSpec(listSpec(kind));
}
