#include "sales/Unit_SXCHD.h"

#include "platform/db/Query.h"

namespace {

TTradeListSpec listSpec()
{
    TTradeListSpec s;
    s.list.kind = bills::BillKindId::XD;
    s.list.columns = TradeColumns({
        {"BILLCODE", "单据编号"},
        {"DDATE", "业务日期"},
        {"ODATE", "交货日期"},
        // The progress where the list opens, not pages to the right.
        {"DHState", "到货状态"},
        {"BILLMAN", "经手人"},
        {"CUSCODE", "客户编码"},
        {"CUSNAME", "客户名称"},
        {"CUSADDR", "联系地址"},
        {"CUSPHONE", "联系电话"},
        {"CUSMAN", "联系人"},
        {"BILLMONEY", "单据金额"},
        {"BILLQTY", "单据数量"},
        {"BILLDHQTY", "已交货数量"},
        {"BILLNOTE", "摘要说明"},
        {"YSMONEY", "应收金额"},
        {"ISSH", "审核状态"},
        {"ISPRINT", "打印状态"},
        {"OPERMAN", "操作员"},
        {"INPUTDATE", "录入时间"},
        {"LASTDATE", "最后修改时间"},
        {"SHMAN", "审核人"},
        {"MONEYTYPE", "结算方式"},
        {"SHTYPE", "送货方式"},
        {"WLMONEY", "物流费用"},
        {"MYBILLCODE", "自定义单号"},
        {"CARNO", "送货车号"},
        {"CKNAME", "发货仓库"},
        {"YHMONEY", "优惠金额"},
    });
    s.list.sumFields = TradeFields("BILLMONEY BILLQTY BILLDHQTY YSMONEY WLMONEY YHMONEY");
    s.list.moneyFields = TradeFields("BILLMONEY YHMONEY YSMONEY WLMONEY");
    s.list.countFields = TradeFields("BILLQTY BILLDHQTY");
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
    s.list.lineColumns = TradeColumns({
        {"SH", "序号"},
        {"SPCODE", "商品编码"},
        {"SPNAME", "商品名称"},
        {"SPKG", "规格型号"},
        {"SPDW", "单位"},
        {"SPPINPAI", "品牌"},
        {"SPCOLOR", "颜色"},
        {"SPSN", "条形码"},
        {"SPQTY", "数量"},
        {"SPPRICE", "单价"},
        {"JK", "折扣"},
        {"JKPRICE", "折后价"},
        {"SPMONEY", "金额"},
        {"SPDHQTY", "出货数量"},
        {"SPNOTE", "备注说明"},
    });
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
