// The sales delivery editor "销售送货单": a declaration on the bill editor frame
// (core/UnitBaseBillForm.h). Goods leave one warehouse for one customer, with a discount per line,
// the discount on the whole bill and the amount receivable; the lines may be taken from an
// audited customer order of the customer (its progress moves when the delivery is audited) or
// from a purchase, other or production receipt ("更多"). Every line carries what its goods cost
// in the delivery's warehouse now, also when it came from another bill and whenever another
// warehouse is chosen, so that a delivery's profit is measured against the stock it leaves.
#pragma once

#include "core/UnitBaseBillForm.h"

class QAction;
class QLineEdit;
class TDropDownComboBox;

class TfrmSXCHBill : public TfrmBaseBillForm
{
    Q_OBJECT
public:
    explicit TfrmSXCHBill(QWidget *parent = nullptr);

    enum Col { colPrice = 8, colQty, colDiscount, colDiscounted, colMoney, colNote, colCost };

    TDropDownComboBox *cbbStock;
    QLineEdit *edtShType, *edtMoneyType, *edtCarNo, *edtFPCode, *edtWLMoney;
    QAction *N5, *N6;
};
