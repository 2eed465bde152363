// "产品组装单": an assembly, a quantity of one product made from components. The product enters
// its warehouse at the value of the components, each of which leaves the warehouse of its line.
#pragma once

#include "production/ProductBillEditor.h"

class TfrmSpZZBill : public TfrmProductBillEditor
{
    Q_OBJECT
public:
    explicit TfrmSpZZBill(QWidget *parent = nullptr);
};
