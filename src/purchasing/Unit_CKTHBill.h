// The purchase return editor "采购退货单": a declaration on the bill editor frame
// (core/UnitBaseBillForm.h). Goods go back to a supplier out of one warehouse, at one price per
// line without a discount; the lines may be taken from a purchase receipt ("更多" >
// "从采购进货单中选择"), and the shortage question is asked before a save.
#pragma once

#include "core/UnitBaseBillForm.h"

class QLineEdit;
class TDropDownComboBox;

class TfrmCKTHBill : public TfrmBaseBillForm
{
    Q_OBJECT
public:
    explicit TfrmCKTHBill(QWidget *parent = nullptr);

    enum Col { colPrice = 8, colQty, colMoney, colNote };

    TDropDownComboBox *cbbStock;
    QLineEdit *edtShType, *edtMoneyType, *edtCarNo, *edtFPCode, *edtWLMoney;
};
