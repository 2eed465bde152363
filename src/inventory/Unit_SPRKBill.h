// The other-receipt editor "其它入库单" and the editor it shares with the other issue.
//
// Both bills live in RKBILL / RKBILL_2 and their editors are twins on the bill editor frame: the
// kind's row gives tables, code head, print kind, rights and titles; TfrmRkBillEditor declares the
// head (warehouse, in/out type, partner block, totals) and the twelve line columns. What differs
// between the twins is a few captions, the shortage question, and the copy from an other
// receipt (Unit_SPCKBill.h).
#pragma once

#include "core/UnitBaseBillForm.h"
#include "inventory/rules/StockPosting.h"

#include "platform/db/Decimal4.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class TDropDownComboBox;

namespace inventory {

// One goods line of an earlier bill chosen in the bill picker ("单据选择").
struct OtherBillLine
{
    QString code, name, kg, dw, sn, pinpai, color;
    std::optional<db::Decimal4> price, qty, money;
    QString note;
};

// The bill picker over bills of a kind ("RK" ...): the chosen lines in selection order, or nothing
// when the operator confirmed no choice. Installed by the layer that owns the picker window; the
// caller tells the operator when it is missing.
using SelectOtherBillLinesFn = std::function<std::optional<QList<OtherBillLine>>(const QString &billKind)>;
inline SelectOtherBillLinesFn SelectOtherBillLines;

} // namespace inventory

class TfrmRkBillEditor : public TfrmBaseBillForm
{
    Q_OBJECT
public:
    inventory::BillKind BillKindId() const { return BillSpec().kind; }

    // Grid columns of the line grid.
    enum Col { colCode = 1, colName, colKg, colDw, colSn, colPinPai, colColor, colPrice, colQty, colMoney, colNote };

    // The totals over the complete lines (code, price, quantity and amount present), exact.
    db::Decimal4 SumQty() const { return ColumnTotal(colQty); }
    db::Decimal4 SumMoney() const { return ColumnTotal(colMoney); }

    TDropDownComboBox *cbbStock;
    QLineEdit *edtInOutType;
    QLabel *lbStock, *lbInOutType;

protected:
    // kind: BillKind::RK or BillKind::CK.
    TfrmRkBillEditor(inventory::BillKind kind, QWidget *parent);
};

class TfrmSPRKBill : public TfrmRkBillEditor
{
    Q_OBJECT
public:
    explicit TfrmSPRKBill(QWidget *parent = nullptr);
};
