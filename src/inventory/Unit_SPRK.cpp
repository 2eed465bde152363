#include "inventory/Unit_SPRK.h"

#include "core/Globals.h"
#include "core/UnitDm.h"
#include "inventory/rules/BillAudit.h"
#include "inventory/EditorHooks.h"

#include <stdexcept>

namespace {

using inventory::BillKind;

// What differs between the receipt and the issue list.
struct RkListKind
{
    const char *formName;     // "frmSPRK"
    const char *caption;
    const char *billType;     // BILLTYPE and the custom-caption key's suffix
    const char *codeCaption;
    const char *typeCaption;
    const char *warehouseCaption;
    const char *billName;     // used in the messages of missing windows
};

const RkListKind &kindOf(BillKind kind)
{
    static const RkListKind rk{"frmSPRK", "其它入库管理", "RK", "单据编码", "入库类型", "仓库名称", "其它入库单"};
    static const RkListKind ck{"frmSPCK", "其它出库管理", "CK", "单据编号", "出库类型", "出货仓库", "其它出库单"};
    return kind == BillKind::CK ? ck : rk;
}

TBillListSpec listSpec(BillKind kind)
{
    const RkListKind &k = kindOf(kind);
    const QString type = QString::fromLatin1(k.billType);
    const QString typeCaption = QString::fromUtf8(k.typeCaption);

    TBillListSpec s;
    if (dm)
        s.query = kind == BillKind::CK ? &dm->fdSPCK : &dm->fdSPRK;
    s.table = QStringLiteral("RKBILL");
    s.captionFlag = QStringLiteral("SP") + type;
    s.rightsKey = QStringLiteral("mmSP") + type;
    s.billType = type;
    s.lineTable = QStringLiteral("RKBILL_2");
    s.columns = {
        {QStringLiteral("BILLCODE"), QString::fromUtf8(k.codeCaption)},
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
        {QStringLiteral("CKNAME"), QString::fromUtf8(k.warehouseCaption)},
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

    const QString billName = QString::fromUtf8(k.billName);
    s.openEditor = [kind, billName](TOpType mode, const QString &code) {
        if (!inventory::OpenRkBillEditor)
            throw std::runtime_error((billName + QStringLiteral("的编辑窗口暂不可用。")).toStdString());
        inventory::OpenRkBillEditor(kind, mode, code);
    };
    s.printBill = [kind](const QString &code) {
        if (!inventory::PrintRkBill)
            throw std::runtime_error(QStringLiteral("单据打印窗口暂不可用。").toStdString());
        inventory::PrintRkBill(kind, code);
    };
    // The one audit path: the head changes only from the state the database holds, and the stored
    // lines post in line order, all in one transaction.
    s.postBill = [kind](const QString &code, bool audit) {
        inventory::AuditBill(dm->fdCon, kind, code,
                             audit ? inventory::PostDirection::Audit : inventory::PostDirection::Unaudit,
                             strUserName);
    };
    return s;
}

} // namespace

TfrmRkBillList::TfrmRkBillList(BillKind kind, QWidget *parent) : TfrmBaseDataLeftManager(parent), m_kind(kind)
{
    const RkListKind &k = kindOf(kind);
    setObjectName(QString::fromLatin1(k.formName));
    setWindowTitle(QString::fromUtf8(k.caption));
    SetBillListSpec(listSpec(kind));
}

TfrmSPRK::TfrmSPRK(QWidget *parent) : TfrmRkBillList(inventory::BillKind::RK, parent)
{
}
