// The editor family of the other receipts and other issues (RKBILL / RKBILL_2): TfrmRkBillEditor,
// the base of "其它入库单" (Unit_SPRKBill.h) and "其它出库单" (Unit_SPCKBill.h).
//
// The twins are declarations on the bill editor frame: the kind's row gives tables, code head,
// print kind, rights, titles, the price their lines start with and the words of its type and
// warehouse (BillKind::inOut); the family declares the head (handler, in/out type, warehouse,
// partner block, totals) and the eleven line columns by field. An issue asks before it takes more
// than the warehouse holds; the other issue's copy of an other receipt's lines is its own.
#pragma once

#include "core/UnitBaseBillForm.h"
#include "inventory/ValuedStockLines.h"
#include "core/rules/BillKinds.h"

#include "platform/db/Decimal4.h"

class QLabel;
class QLineEdit;
class TDropDownComboBox;

class TfrmRkBillEditor : public TfrmBaseBillForm, public ValuedStockLines
{
    Q_OBJECT
public:

    // The totals over the complete lines (code, price, quantity and amount present), exact.
    db::Decimal4 SumQty() const { return ColumnTotal(colQty); }
    db::Decimal4 SumMoney() const { return ColumnTotal(colMoney); }

    TDropDownComboBox *cbbStock;
    QLineEdit *edtInOutType;
    QLabel *lbStock, *lbInOutType;

protected:
    // kind: one whose row gives the family's words (inOut); throws std::invalid_argument otherwise.
    TfrmRkBillEditor(bills::BillKindId kind, QWidget *parent);
};
