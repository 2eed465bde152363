#include "sales/Unit_SXTH.h"

#include "platform/db/Query.h"

namespace {

TTradeListSpec listSpec()
{
    TTradeListSpec s;
    s.list.kind = bills::BillKindId::XT;
    s.list.columns = TradeColumns({
        {"BILLCODE", "单据编号"},
        {"DDATE", "业务日期"},
        {"BILLMAN", "经手人"},
        {"CUSCODE", "客户编码"},
        {"CUSNAME", "客户名称"},
        {"CUSADDR", "联系地址"},
        {"CUSPHONE", "联系电话"},
        {"CUSMAN", "联系人"},
        {"DBILLCODE", "订单号"},
        {"BILLMONEY", "单据金额"},
        {"BILLQTY", "单据数量"},
        {"BILLNOTE", "摘要说明"},
        {"ISSH", "审核状态"},
        {"ISPRINT", "打印状态"},
        {"OPERMAN", "操作员"},
        {"INPUTDATE", "录入时间"},
        {"LASTDATE", "最后修改时间"},
        {"FPCODE", "发票号码"},
        {"SHMAN", "审核人"},
        {"MONEYTYPE", "结算方式"},
        {"SHTYPE", "送货方式"},
        {"WLMONEY", "物流费用"},
        {"MYBILLCODE", "自定义单号"},
        {"CARNO", "送货车号"},
        {"CKNAME", "收货仓库"},
        {"GETEDMONEY", "已退金额"},
        {"NOGET", "未退金额"},
    });
    s.list.sumFields = TradeFields("BILLMONEY BILLQTY WLMONEY GETEDMONEY NOGET");
    s.list.moneyFields = TradeFields("BILLMONEY GETEDMONEY WLMONEY NOGET");
    s.list.countFields = TradeFields("BILLQTY");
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
    s.list.lineColumns = TradeColumns({
        {"SH", "序号"},
        {"SPCODE", "商品编码"},
        {"SPNAME", "商品名称"},
        {"SPKG", "规格型号"},
        {"SPSN", "条形码"},
        {"SPDW", "计量单位"},
        {"SPPINPAI", "品牌名称"},
        {"SPCOLOR", "颜色"},
        {"SPQTY", "数量"},
        {"SPPRICE", "单价"},
        {"SPMONEY", "金额"},
        {"SPNOTE", "备注说明"},
    });
    s.list.lineCountFields = TradeFields("SPQTY");
    s.list.linePriceFields = TradeFields("SPPRICE");
    s.noBillText = QStringLiteral("当前没有退货单据。");
    return s;
}

} // namespace

TfrmSXTH::TfrmSXTH(QWidget *parent) : TfrmTradeBillList(listSpec(), parent)
{
}
