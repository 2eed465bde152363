#include "purchasing/Unit_CKJH.h"

#include "platform/db/Query.h"

namespace {

TTradeListSpec listSpec()
{
    TTradeListSpec s;
    s.list.kind = bills::BillKindId::JH;
    fields::Apply(s.list, {{"BILLCODE"}, {"DDATE"}, {"BILLMAN"}, {"CUSCODE", "供应商编码"}, {"CUSNAME", "供应商"},
                           {"CUSADDR"}, {"CUSPHONE"}, {"CUSMAN"}, {"DBILLCODE", "订单号"}, {"BILLMONEY"}, {"BILLQTY"},
                           TradeSummed("YHMONEY"), TradeSummed("YSMONEY", "应付金额"), {"GETEDMONEY", "已付金额"},
                           {"BILLNOTE"}, {"ISSH"}, {"ISPRINT"}, {"OPERMAN"}, {"INPUTDATE"}, {"LASTDATE"}, {"FPCODE"},
                           {"SHMAN"}, {"MONEYTYPE"}, {"SHTYPE"}, TradeSummed("WLMONEY", "物流运费"), {"ISOVER"},
                           {"MYBILLCODE"}, {"CARNO"}, {"CKNAME", "收货仓库"}, {"NOGET"}});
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
    s.list.lineColumns = fields::Columns<ui::GridColumn>({
        {"SH"}, {"SPCODE"}, {"SPNAME"}, {"SPKG"}, {"SPDW", "计量单位"}, {"SPSN"}, {"SPPINPAI", "品牌名称"},
        {"SPCOLOR"}, {"SPQTY"}, {"SPPRICE"}, {"JK"}, {"JKPRICE"}, {"SPMONEY"}, {"SPNOTE"}});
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
