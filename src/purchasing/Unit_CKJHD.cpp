#include "purchasing/Unit_CKJHD.h"

#include "platform/db/Query.h"

namespace {

TTradeListSpec listSpec()
{
    TTradeListSpec s;
    s.list.kind = bills::BillKindId::JD;
    fields::Apply(s.list, {{"BILLCODE"}, {"DDATE"}, {"ODATE"},
                           // The progress where the list opens, not pages to the right.
                           {"DHState"}, {"BILLMAN"}, {"CUSCODE", "供应商编码"}, {"CUSNAME", "供应商"}, {"CUSADDR"},
                           {"CUSPHONE"}, {"CUSMAN"}, {"BILLMONEY"}, {"BILLQTY"}, TradeSummed("BILLDHQTY", "已到货数量"),
                           TradeSummed("YSMONEY", "应付金额"), {"BILLNOTE"}, {"ISSH"}, {"ISPRINT"}, {"OPERMAN"},
                           {"INPUTDATE"}, {"LASTDATE"}, {"SHMAN"}, {"MONEYTYPE"}, {"SHTYPE"}, TradeSummed("WLMONEY"),
                           {"MYBILLCODE"}, {"CARNO"}, {"CKNAME", "收货仓库"}, TradeSummed("YHMONEY")});
    s.list.searchFields = TradeSearchFields({
        {"CKNAME", "仓库名称"},
        {"BillCode", "单据编号"},
        {"BILLMan", "经手人"},
        {"CusName", "供应商名称"},
        {"CusCode", "供应商编码"},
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
        {"SH"}, {"SPCODE"}, {"SPNAME"}, {"SPKG"}, {"SPDW"}, {"SPSN"}, {"SPPINPAI"}, {"SPCOLOR"}, {"SPQTY"},
        {"SPPRICE"}, {"JK"}, {"JKPRICE"}, {"SPMONEY"}, {"SPDHQTY", "收货数量"}, {"SPNOTE"}});
    s.list.lineCountFields = TradeFields("SPQTY SPDHQTY JK");
    s.list.linePriceFields = TradeFields("SPPRICE JKPRICE");
    s.noBillText = QStringLiteral("当前没有订单据。");
    s.list.orderCompletion = TOrderCompletion();
    return s;
}

} // namespace

TfrmCKJHD::TfrmCKJHD(QWidget *parent) : TfrmTradeBillList(listSpec(), parent)
{
    // The footer of the line grid sums every line of the bill.
    if (fdQuery)
        fdQuery->setFetchMode(db::FetchMode::All);
    DBGridDetail->setFooterType(QStringLiteral("SPQTY"), ui::FooterValueType::Sum);
    DBGridDetail->setFooterType(QStringLiteral("SPMONEY"), ui::FooterValueType::Sum);
    DBGridDetail->setFooterType(QStringLiteral("SPDHQTY"), ui::FooterValueType::Sum);
}
