// The purchase receipt editor "采购进货单": a declaration on the bill editor frame
// (core/UnitBaseBillForm.h). Goods come into one warehouse from one supplier, with a discount per
// line, the discount on the whole bill and the amount payable, and may be taken from an audited
// purchase order of the supplier (its progress moves when the receipt is audited).
#pragma once

#include "core/UnitBaseBillForm.h"

class QLineEdit;
class TDropDownComboBox;

class TfrmCKJHBill : public TfrmBaseBillForm
{
    Q_OBJECT
public:
    explicit TfrmCKJHBill(QWidget *parent = nullptr);

    // Grid columns; the cost is hidden.
    enum Col { colPrice = 8, colQty, colDiscount, colDiscounted, colMoney, colNote, colCost };

    TDropDownComboBox *cbbStock;
    QLineEdit *edtShType, *edtMoneyType, *edtCarNo, *edtFPCode, *edtWLMoney;
};
