#include "purchasing/Unit_CKTH.h"

#include "platform/db/Query.h"

namespace {

TTradeListSpec listSpec()
{
    TTradeListSpec s;
    s.list.kind = bills::BillKindId::TH;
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
        {"CKNAME", "退货仓库"},
        {"GETEDMONEY", "已退金额"},
        {"NOGET", "未退金额"},
    });
    s.list.sumFields = TradeFields("BILLMONEY BILLQTY WLMONEY GETEDMONEY NOGET");
    s.list.moneyFields = TradeFields("BILLMONEY GETEDMONEY NOGET WLMONEY");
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
        {"SPCOLOR", "颜色"},
        {"SPPINPAI", "品牌名称"},
        {"SPQTY", "数量"},
        {"SPPRICE", "单价"},
        {"SPMONEY", "金额"},
        {"SPNOTE", "备注"},
    });
    s.list.lineCountFields = TradeFields("SPQTY");
    s.list.linePriceFields = TradeFields("SPPRICE");
    s.noBillText = QStringLiteral("当前没有退货单据。");
    return s;
}

} // namespace

TfrmCKTH::TfrmCKTH(QWidget *parent) : TfrmTradeBillList(listSpec(), parent)
{
}
