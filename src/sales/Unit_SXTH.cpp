#include "sales/Unit_SXTH.h"

#include "platform/db/Query.h"

namespace {

TTradeListSpec listSpec()
{
    TTradeListSpec s;
    s.list.kind = bills::BillKindId::XT;
    fields::Apply(s.list, {{"BILLCODE"}, {"DDATE"}, {"BILLMAN"}, {"CUSCODE", "客户编码"}, {"CUSNAME", "客户名称"},
                           {"CUSADDR"}, {"CUSPHONE"}, {"CUSMAN"}, {"DBILLCODE", "订单号"}, {"BILLMONEY"}, {"BILLQTY"},
                           {"BILLNOTE"}, {"ISSH"}, {"ISPRINT"}, {"OPERMAN"}, {"INPUTDATE"}, {"LASTDATE"}, {"FPCODE"},
                           {"SHMAN"}, {"MONEYTYPE"}, {"SHTYPE"}, TradeSummed("WLMONEY"), {"MYBILLCODE"}, {"CARNO"},
                           {"CKNAME", "收货仓库"}, {"GETEDMONEY", "已退金额"}, {"NOGET", "未退金额"}});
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
        {"SH"}, {"SPCODE"}, {"SPNAME"}, {"SPKG"}, {"SPSN"}, {"SPDW", "计量单位"}, {"SPPINPAI", "品牌名称"},
        {"SPCOLOR"}, {"SPQTY"}, {"SPPRICE"}, {"SPMONEY"}, {"SPNOTE"}});
    s.list.lineCountFields = TradeFields("SPQTY");
    s.list.linePriceFields = TradeFields("SPPRICE");
    s.noBillText = QStringLiteral("当前没有退货单据。");
    return s;
}

} // namespace

TfrmSXTH::TfrmSXTH(QWidget *parent) : TfrmTradeBillList(listSpec(), parent)
{
}
