#include "inventory/RkBillList.h"

namespace {

// What differs between the receipt and the issue list: a few captions.
struct RkListCaptions
{
    const char *code;
    const char *type;
    const char *warehouse;
};

TBillListSpec listSpec(bills::BillKindId kind)
{
    static const RkListCaptions rk{"单据编码", "入库类型", "仓库名称"};
    static const RkListCaptions ck{"单据编号", "出库类型", "出货仓库"};
    const RkListCaptions &k = kind == bills::BillKindId::CK ? ck : rk;
    const QString typeCaption = QString::fromUtf8(k.type);

    TBillListSpec s;
    s.kind = kind;
    s.columns = {
        {QStringLiteral("BILLCODE"), QString::fromUtf8(k.code)},
        {QStringLiteral("DDATE"), QStringLiteral("业务日期")},
        {QStringLiteral("BILLMAN"), QStringLiteral("经手人")},
        {QStringLiteral("CUSCODE"), QStringLiteral("对方单位编码")},
        {QStringLiteral("CUSNAME"), QStringLiteral("单位名称")},
        {QStringLiteral("CUSPHONE"), QStringLiteral("联系电话")},
        {QStringLiteral("CUSADDR"), QStringLiteral("联系地址")},
        {QStringLiteral("CUSMAN"), QStringLiteral("联系人")},
        {QStringLiteral("INOUTTYPE"), typeCaption},
        {QStringLiteral("BILLMONEY"), QStringLiteral("单据金额")},
        {QStringLiteral("BILLQTY"), QStringLiteral("单据数量")},
        {QStringLiteral("BILLNOTE"), QStringLiteral("摘要说明")},
        {QStringLiteral("ISSH"), QStringLiteral("审核状态")},
        {QStringLiteral("ISPRINT"), QStringLiteral("打印状态")},
        {QStringLiteral("OPERMAN"), QStringLiteral("操作员")},
        {QStringLiteral("INPUTDATE"), QStringLiteral("录入时间")},
        {QStringLiteral("LASTDATE"), QStringLiteral("最后修改时间")},
        {QStringLiteral("SHMAN"), QStringLiteral("审核人")},
        {QStringLiteral("MYBILLCODE"), QStringLiteral("自定义单号")},
        {QStringLiteral("CKNAME"), QString::fromUtf8(k.warehouse)},
    };
    s.sumFields = {QStringLiteral("BILLMONEY"), QStringLiteral("BILLQTY")};
    s.moneyFields = {QStringLiteral("BILLMONEY")};
    s.countFields = {QStringLiteral("BILLQTY")};
    s.searchFields = {
        {QStringLiteral("CKNAME"), QStringLiteral("仓库名称")},
        {QStringLiteral("BillCode"), QStringLiteral("单据编号")},
        {QStringLiteral("BILLMan"), QStringLiteral("经手人")},
        {QStringLiteral("CUSCODE"), QStringLiteral("往来单位编码")},
        {QStringLiteral("CUSNAME"), QStringLiteral("往来单位名称")},
        {QStringLiteral("CUSPHONE"), QStringLiteral("联系电话")},
        {QStringLiteral("CUSADDR"), QStringLiteral("联系地址")},
        {QStringLiteral("CUSMAN"), QStringLiteral("联系人")},
        {QStringLiteral("INOUTTYPE"), typeCaption},
        {QStringLiteral("MyBillCode"), QStringLiteral("自定义单号")},
        {QStringLiteral("BillNote"), QStringLiteral("摘要说明")},
    };
    s.lineColumns = {
        {QStringLiteral("SH"), QStringLiteral("序号")},
        {QStringLiteral("SPCODE"), QStringLiteral("商品编码")},
        {QStringLiteral("SPNAME"), QStringLiteral("商品名称")},
        {QStringLiteral("SPDW"), QStringLiteral("计量单位")},
        {QStringLiteral("SPKG"), QStringLiteral("规格型号")},
        {QStringLiteral("SPSN"), QStringLiteral("条形码")},
        {QStringLiteral("SPCOLOR"), QStringLiteral("颜色")},
        {QStringLiteral("SPPINPAI"), QStringLiteral("品牌名称")},
        {QStringLiteral("SPQTY"), QStringLiteral("数量")},
        {QStringLiteral("SPPRICE"), QStringLiteral("单价")},
        {QStringLiteral("SPMONEY"), QStringLiteral("金额")},
        {QStringLiteral("SPNOTE"), QStringLiteral("备注说明")},
    };

    return s;
}

} // namespace

TfrmRkBillList::TfrmRkBillList(bills::BillKindId kind, QWidget *parent) : TfrmBaseDataLeftManager(parent), m_kind(kind)
{
    SetBillListSpec(listSpec(kind));
}
