// "产品拆卸单": a disassembly, a quantity of one product taken apart into component goods. The
// product leaves its warehouse at its cost; each part enters the warehouse of its line at its own
// price and amount. The product's amount is its quantity at the price typed, whatever the parts
// are worth: a disassembly need not conserve value.
#pragma once

#include "production/ProductBillEditor.h"

class TfrmSpCXBill : public TfrmProductBillEditor
{
    Q_OBJECT
public:
    explicit TfrmSpCXBill(QWidget *parent = nullptr);
};
