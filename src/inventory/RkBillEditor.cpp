#include "inventory/RkBillEditor.h"

#include "core/UnitBaseManager.h"

#include <QLabel>
#include <QLineEdit>
#include <stdexcept>

TfrmRkBillEditor::TfrmRkBillEditor(bills::BillKindId kind, QWidget *parent) : TfrmBaseBillForm(parent)
{
    if (kind != bills::BillKindId::RK && kind != bills::BillKindId::CK)
        throw std::invalid_argument("an other receipt or issue editor is only for RK and CK bills");
    const bool receipt = kind == bills::BillKindId::RK;

    BillEditorSpec s = ValuedStockLines::Spec(kind);
    s.stockTip = !receipt;
    SetBillSpec(s);

    // Handler (the frame's, row 0 column 0), warehouse, type; partner, contact, phone; address and
    // the frame's memo. The type is checked before the warehouse.
    edtInOutType = Head().AddLookupField(
        QStringLiteral("INOUTTYPE"), receipt ? QStringLiteral("入库类型") : QStringLiteral("出库类型"),
        QStringLiteral("edtInOutType"), QStringLiteral("lbInOutType"), receipt ? 10 : 11, 0, 2,
        receipt ? QStringLiteral("请选择入库类型。") : QStringLiteral("请选择出库类型。"));
    lbInOutType = findChild<QLabel *>(QStringLiteral("lbInOutType"));
    cbbStock = Goods().AddWarehouseField(
        QStringLiteral("CKNAME"), receipt ? QStringLiteral("收货仓库") : QStringLiteral("出货仓库"),
        QStringLiteral("cbbStock"), QStringLiteral("lbStock"), 0, 1, QStringLiteral("请选择仓库"));
    lbStock = findChild<QLabel *>(QStringLiteral("lbStock"));
    Head().AddPartnerBlock(1, QStringLiteral("单位名称"), QString(), 1);
    Head().PlaceNote(2, 1, 2);
    Head().AddTotalsFoot();
}
