// The customer order editor "客户订货单": a declaration on the bill editor frame
// (core/UnitBaseBillForm.h). What a customer orders, at which prices (a discount per line and on
// the whole order), from which warehouse and by which day. The column "出货数量" shows what the
// audited deliveries of the order have taken so far: it is kept by the deliveries' audits, so
// the editor shows it and never writes it.
#pragma once

#include "core/UnitBaseBillForm.h"

class QDateEdit;
class QLineEdit;
class TDropDownComboBox;

class TfrmSXCHDBill : public TfrmBaseBillForm
{
    Q_OBJECT
public:
    explicit TfrmSXCHDBill(QWidget *parent = nullptr);

    enum Col { colPrice = 8, colQty, colDiscount, colDiscounted, colMoney, colDelivered, colNote, colCost };

    TDropDownComboBox *cbbStock;
    QDateEdit *oDate;
    QLineEdit *edtShType, *edtMoneyType, *edtCarNo, *edtWLMoney;
};
