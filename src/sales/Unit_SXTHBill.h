// The sales return editor "销售退货单": a declaration on the bill editor frame
// (core/UnitBaseBillForm.h). Goods a customer brings back into one warehouse, at one price per
// line without a discount; the lines may be taken from a sales delivery ("更多" >
// "从销售送货单中选择"). No stock question: goods come in.
#pragma once

#include "core/UnitBaseBillForm.h"

class QLineEdit;
class TDropDownComboBox;

class TfrmSXTHBill : public TfrmBaseBillForm
{
    Q_OBJECT
public:
    explicit TfrmSXTHBill(QWidget *parent = nullptr);

    enum Col { colPrice = 8, colQty, colMoney, colNote };

    TDropDownComboBox *cbbStock;
    QLineEdit *edtShType, *edtMoneyType, *edtCarNo, *edtFPCode, *edtWLMoney;
};
