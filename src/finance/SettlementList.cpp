#include "finance/SettlementList.h"

namespace {

TBillListSpec listSpec(bills::BillKindId kind)
{
    const bool r = kind == bills::BillKindId::SK;
    auto t = [r](const char *receipt, const char *payment) { return QString::fromUtf8(r ? receipt : payment); };
    TBillListSpec s;
    s.kind = kind;
    s.columns = {
        {QStringLiteral("BILLCODE"), t("单据编码", "单据编号")},
        {QStringLiteral("DDATE"), QStringLiteral("业务日期")},
        {QStringLiteral("BILLMAN"), QStringLiteral("经手人")},
        {QStringLiteral("CUSCODE"), t("客户编码", "供应商编码")},
        {QStringLiteral("CUSNAME"), t("客户名称", "供应商名称")},
        {QStringLiteral("BILLNOTE"), QStringLiteral("摘要说明")},
        {QStringLiteral("BILLMONEY"), t("收款金额", "付款金额")},
        {QStringLiteral("OPERMAN"), QStringLiteral("操作员")},
        {QStringLiteral("ISSH"), QStringLiteral("审核状态")},
        {QStringLiteral("SHMAN"), QStringLiteral("审核人")},
        {QStringLiteral("INPUTDATE"), QStringLiteral("录入时间")},
        {QStringLiteral("LASTDATE"), QStringLiteral("最后修改时间")},
        {QStringLiteral("BANKCODE"), QStringLiteral("帐户编码")},
        {QStringLiteral("BANKNAME"), QStringLiteral("帐户名称")},
        {QStringLiteral("YSYF"), t("是否预收款余额结算", "是否使用预付款结算")},
        {QStringLiteral("MYBILLCODE"), t("自定义单号", "自定义编码")},
    };
    s.sumFields = {QStringLiteral("BILLMONEY")};
    s.moneyFields = {QStringLiteral("BILLMONEY")};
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
    s.lineColumns = {
        {QStringLiteral("SH"), QStringLiteral("序号")},
        {QStringLiteral("BUSBILLCODE"), t("业务单据编码", "业务单号")},
        {QStringLiteral("BILLTYPE"), QStringLiteral("单据类型")},
        {QStringLiteral("GETEDMONEY"), t("本次收款", "本次付款")},
        {QStringLiteral("GETNOTE"), t("备注说明", "摘要说明")},
    };
    // The lines carry no goods: no goods captions, only the amount's mask.
    s.lineCaptionTable.clear();
    s.linePriceFields.clear();
    s.lineCountFields.clear();
    s.lineMoneyFields = {QStringLiteral("GETEDMONEY")};
    return s;
}

} // namespace

TfrmSettlementList::TfrmSettlementList(bills::BillKindId kind, QWidget *parent) : TfrmBaseDataLeftManager(parent)
{
    SetBillListSpec(listSpec(kind));
}
