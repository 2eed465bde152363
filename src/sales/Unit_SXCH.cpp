#include "sales/Unit_SXCH.h"

#include "platform/db/Query.h"

namespace {

TTradeListSpec listSpec()
{
    TTradeListSpec s;
    s.list.kind = bills::BillKindId::XS;
    fields::Apply(s.list, {{"BILLCODE"}, {"DDATE"}, {"BILLMAN"}, {"CUSCODE", "客户编码"}, {"CUSNAME", "客户名称"},
                           {"CUSADDR"}, {"CUSPHONE"}, {"CUSMAN"}, {"DBILLCODE", "订单号"}, {"BILLMONEY"}, {"BILLQTY"},
                           TradeSummed("YHMONEY"), TradeSummed("YSMONEY", "应收金额"), {"GETEDMONEY", "已收金额"},
                           {"BILLNOTE"}, {"ISSH"}, {"ISPRINT"}, {"OPERMAN"}, {"INPUTDATE"}, {"LASTDATE"},
                           {"FPCODE", "发票编码"}, {"SHMAN"}, {"MONEYTYPE"}, {"SHTYPE"}, TradeSummed("WLMONEY", "运输费用"),
                           {"BILLTYPE"}, {"ISOVER"}, {"MYBILLCODE"}, {"CARNO"}, {"CKNAME", "发货仓库"}, {"NOGET"}});
    s.list.searchFields = TradeSearchFields({
        {"CKNAME", "仓库名称"},
        {"BillCode", "单据编号"},
        {"BILLMan", "经手人"},
        {"CusName", "客户名称"},
        {"CusCode", "客户编码"},
        {"CusMan", "联系人"},
        {"CusPhone", "联系电话"},
        {"CusAddr", "联系地址"},
        {"DBillCode", "订单号"},
        {"MyBillCode", "自定义单号"},
        {"SHTYPE", "送货方式"},
        {"CarNo", "送货车号"},
        {"BillNote", "摘要说明"},
        {"MoneyType", "结算方式"},
    });
    s.list.lineColumns = fields::Columns<ui::GridColumn>({
        {"SPCODE"}, {"SPNAME"}, {"SPKG"}, {"SPDW", "计量单位"}, {"SPPINPAI", "品牌名称"}, {"SPCOLOR"}, {"SPSN"},
        {"SPQTY"}, {"SPPRICE"}, {"JK"}, {"JKPRICE"}, {"SPMONEY"}, {"SPNOTE"}});
    s.list.lineCountFields = TradeFields("SPQTY JK");
    s.list.linePriceFields = TradeFields("SPPRICE JKPRICE");
    s.settlementFilters = true;
    s.noBillText = QStringLiteral("当前没有销售送货单据。");
    return s;
}

} // namespace

TfrmSXCH::TfrmSXCH(QWidget *parent) : TfrmTradeBillList(listSpec(), parent)
{
    // The footer of the line grid sums every line of the bill.
    if (fdQuery)
        fdQuery->setFetchMode(db::FetchMode::All);
    DBGridDetail->setFooterType(QStringLiteral("SPQTY"), ui::FooterValueType::Sum);
    DBGridDetail->setFooterType(QStringLiteral("SPMONEY"), ui::FooterValueType::Sum);
}
