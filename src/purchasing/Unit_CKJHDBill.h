// The purchase order editor "采购订货单": a declaration on the bill editor frame
// (core/UnitBaseBillForm.h). What is ordered from a supplier, at which prices (a discount per
// line and on the whole order) and by which day. The column "收货数量" shows what the audited
// receipts of the order have brought so far: it is kept by the receipts' audits, so the editor
// shows it and never writes it.
#pragma once

#include "core/UnitBaseBillForm.h"

class QDateEdit;
class QLineEdit;
class TDropDownComboBox;

class TfrmCKJHDBill : public TfrmBaseBillForm
{
    Q_OBJECT
public:
    explicit TfrmCKJHDBill(QWidget *parent = nullptr);

    enum Col { colPrice = 8, colQty, colDiscount, colDiscounted, colMoney, colArrived, colNote, colCost };

    TDropDownComboBox *cbbStock;
    QDateEdit *oDate;
    QLineEdit *edtShType, *edtMoneyType, *edtCarNo, *edtWLMoney;
};
