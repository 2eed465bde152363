#include "inventory/Unit_KCPD.h"

namespace {

TBillListSpec listSpec()
{
    TBillListSpec s;
    s.kind = bills::BillKindId::PD;
    // A sheet has no amount and no total quantity: no footer.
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
        {QStringLiteral("CKNAME"), QStringLiteral("盘点仓库")},
    };
    s.searchFields = {
        {QStringLiteral("CKNAME"), QStringLiteral("仓库名称")},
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
        {QStringLiteral("SPPINPAI"), QStringLiteral("品牌名称")},
        {QStringLiteral("SPSYSQTY"), QStringLiteral("系统库存")},
        {QStringLiteral("SPPDQTY"), QStringLiteral("本次实际库存")},
        {QStringLiteral("SPQTY"), QStringLiteral("损溢数量")},
        {QStringLiteral("SPNOTE"), QStringLiteral("备注说明")},
    };
    s.lineCountFields = {QStringLiteral("SPSYSQTY"), QStringLiteral("SPPDQTY"), QStringLiteral("SPQTY")};
    s.linePriceFields = {};
    s.lineMoneyFields = {};
    return s;
}

} // namespace

TfrmKCPD::TfrmKCPD(QWidget *parent) : TfrmBaseDataLeftManager(parent)
{
    SetBillListSpec(listSpec());
}
