#include "inventory/Unit_CKDB.h"

namespace {

TBillListSpec listSpec()
{
    TBillListSpec s;
    s.kind = bills::BillKindId::DB;
    s.columns = {
        {QStringLiteral("BILLCODE"), QStringLiteral("单据编码")},
        {QStringLiteral("DDATE"), QStringLiteral("业务日期")},
        {QStringLiteral("BILLMAN"), QStringLiteral("经手人")},
        {QStringLiteral("BILLNOTE"), QStringLiteral("摘要说明")},
        {QStringLiteral("ISSH"), QStringLiteral("审核状态")},
        {QStringLiteral("ISPRINT"), QStringLiteral("打印状态")},
        {QStringLiteral("OPERMAN"), QStringLiteral("操作员")},
        {QStringLiteral("INPUTDATE"), QStringLiteral("录入时间")},
        {QStringLiteral("LASTDATE"), QStringLiteral("最后修改时间")},
        {QStringLiteral("SHMAN"), QStringLiteral("审核人")},
        {QStringLiteral("MYBILLCODE"), QStringLiteral("自定义单号")},
        {QStringLiteral("OUTCK"), QStringLiteral("调出仓库")},
        {QStringLiteral("INCK"), QStringLiteral("调入仓库")},
        {QStringLiteral("BILLMONEY"), QStringLiteral("单据金额")},
        {QStringLiteral("BILLQTY"), QStringLiteral("单据数量")},
    };
    s.sumFields = {QStringLiteral("BILLMONEY"), QStringLiteral("BILLQTY")};
    s.moneyFields = {QStringLiteral("BILLMONEY")};
    s.countFields = {QStringLiteral("BILLQTY")};
    s.searchFields = {
        {QStringLiteral("INCK"), QStringLiteral("调入仓库")},
        {QStringLiteral("OUTCK"), QStringLiteral("调出仓库")},
        {QStringLiteral("BillCode"), QStringLiteral("单据编号")},
        {QStringLiteral("BILLMan"), QStringLiteral("经手人")},
        {QStringLiteral("MyBillCode"), QStringLiteral("自定义单号")},
        {QStringLiteral("BillNote"), QStringLiteral("摘要说明")},
    };
    s.lineColumns = {
        {QStringLiteral("SH"), QStringLiteral("序号")},
        {QStringLiteral("SPCODE"), QStringLiteral("商品编码")},
        {QStringLiteral("SPNAME"), QStringLiteral("商品名称")},
        {QStringLiteral("SPKG"), QStringLiteral("规格型号")},
        {QStringLiteral("SPDW"), QStringLiteral("计量单位")},
        {QStringLiteral("SPSN"), QStringLiteral("条形码")},
        {QStringLiteral("SPCOLOR"), QStringLiteral("颜色")},
        {QStringLiteral("SPPINPAI"), QStringLiteral("品牌")},
        {QStringLiteral("SPQTY"), QStringLiteral("数量")},
        {QStringLiteral("SPPRICE"), QStringLiteral("单价")},
        {QStringLiteral("SPMONEY"), QStringLiteral("金额")},
        {QStringLiteral("SPNOTE"), QStringLiteral("备注说明")},
    };
    return s;
}

} // namespace

TfrmCKDB::TfrmCKDB(QWidget *parent) : TfrmBaseDataLeftManager(parent)
{
    SetBillListSpec(listSpec());
}
