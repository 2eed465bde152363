#include "sales/Unit_SXCHD.h"

#include "platform/db/Query.h"

namespace {

TTradeListSpec listSpec()
{
    TTradeListSpec s;
    s.list.kind = bills::BillKindId::XD;
    fields::Apply(s.list, {{"BILLCODE"}, {"DDATE"}, {"ODATE"},
                           // The progress where the list opens, not pages to the right.
                           {"DHState"}, {"BILLMAN"}, {"CUSCODE", "客户编码"}, {"CUSNAME", "客户名称"}, {"CUSADDR"},
                           {"CUSPHONE"}, {"CUSMAN"}, {"BILLMONEY"}, {"BILLQTY"}, TradeSummed("BILLDHQTY"), {"BILLNOTE"},
                           TradeSummed("YSMONEY", "应收金额"), {"ISSH"}, {"ISPRINT"}, {"OPERMAN"}, {"INPUTDATE"},
                           {"LASTDATE"}, {"SHMAN"}, {"MONEYTYPE"}, {"SHTYPE"}, TradeSummed("WLMONEY"), {"MYBILLCODE"},
                           {"CARNO"}, {"CKNAME", "发货仓库"}, TradeSummed("YHMONEY")});
    s.list.searchFields = TradeSearchFields({
        {"CKNAME", "仓库名称"},
        {"BillCode", "单据编号"},
        {"BILLMan", "经手人"},
        {"CusName", "客户名称"},
        {"CusCode", "客户编码"},
        {"CusMan", "联系人"},
        {"CusPhone", "联系电话"},
        {"CusAddr", "联系地址"},
        {"MyBillCode", "自定义单号"},
        {"SHTYPE", "送货方式"},
        {"CarNo", "送货车号"},
        {"BillNote", "摘要说明"},
        {"MoneyType", "结算方式"},
    });
    s.list.lineColumns = fields::Columns<ui::GridColumn>({
        {"SH"}, {"SPCODE"}, {"SPNAME"}, {"SPKG"}, {"SPDW"}, {"SPPINPAI"}, {"SPCOLOR"}, {"SPSN"}, {"SPQTY"},
        {"SPPRICE"}, {"JK"}, {"JKPRICE"}, {"SPMONEY"}, {"SPDHQTY", "出货数量"}, {"SPNOTE"}});
    s.list.lineCountFields = TradeFields("SPQTY SPDHQTY JK");
    s.list.linePriceFields = TradeFields("SPPRICE JKPRICE");
    s.noBillText = QStringLiteral("当前没有订单据。");
    s.list.orderCompletion = TOrderCompletion();
    return s;
}

} // namespace

TfrmSXCHD::TfrmSXCHD(QWidget *parent) : TfrmTradeBillList(listSpec(), parent)
{
    // The footer of the line grid sums every line of the bill.
    if (fdQuery)
        fdQuery->setFetchMode(db::FetchMode::All);
    DBGridDetail->setFooterType(QStringLiteral("SPQTY"), ui::FooterValueType::Sum);
    DBGridDetail->setFooterType(QStringLiteral("SPMONEY"), ui::FooterValueType::Sum);
    DBGridDetail->setFooterType(QStringLiteral("SPDHQTY"), ui::FooterValueType::Sum);
}
