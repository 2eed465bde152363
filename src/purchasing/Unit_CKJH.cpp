#include "purchasing/Unit_CKJH.h"

#include "platform/db/Query.h"

namespace {

TTradeListSpec listSpec()
{
    TTradeListSpec s;
    s.list.kind = bills::BillKindId::JH;
    s.list.columns = TradeColumns({
        {"BILLCODE", "单据编号"},
        {"DDATE", "业务日期"},
        {"BILLMAN", "经手人"},
        {"CUSCODE", "供应商编码"},
        {"CUSNAME", "供应商"},
        {"CUSADDR", "联系地址"},
        {"CUSPHONE", "联系电话"},
        {"CUSMAN", "联系人"},
        {"DBILLCODE", "订单号"},
        {"BILLMONEY", "单据金额"},
        {"BILLQTY", "单据数量"},
        {"YHMONEY", "优惠金额"},
        {"YSMONEY", "应付金额"},
        {"GETEDMONEY", "已付金额"},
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
        {"WLMONEY", "物流运费"},
        {"ISOVER", "结算状态"},
        {"MYBILLCODE", "自定义单号"},
        {"CARNO", "送货车号"},
        {"CKNAME", "收货仓库"},
        {"NOGET", "未收金额"},
    });
    s.list.sumFields = TradeFields("BILLMONEY BILLQTY YHMONEY YSMONEY GETEDMONEY WLMONEY NOGET");
    s.list.moneyFields = TradeFields("BILLMONEY GETEDMONEY YHMONEY YSMONEY NOGET WLMONEY");
    s.list.countFields = TradeFields("BILLQTY");
    s.list.searchFields = TradeSearchFields({
        {"CKNAME", "仓库名称"},
        {"BillCode", "单据编号"},
        {"BILLMan", "经手人"},
        {"CusName", "供应商名称"},
        {"CusCode", "供应商编码"},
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
        {"SPDW", "计量单位"},
        {"SPSN", "条形码"},
        {"SPPINPAI", "品牌名称"},
        {"SPCOLOR", "颜色"},
        {"SPQTY", "数量"},
        {"SPPRICE", "单价"},
        {"JK", "折扣"},
        {"JKPRICE", "折后价"},
        {"SPMONEY", "金额"},
        {"SPNOTE", "备注说明"},
    });
    s.list.lineCountFields = TradeFields("SPQTY JK");
    s.list.linePriceFields = TradeFields("SPPRICE JKPRICE");
    s.settlementFilters = true;
    s.noBillText = QStringLiteral("当前没有单据。");
    return s;
}

} // namespace

TfrmCKJH::TfrmCKJH(QWidget *parent) : TfrmTradeBillList(listSpec(), parent)
{
}
