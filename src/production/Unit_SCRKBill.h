// "生产入库单": the production receipt editor (kind SC) of the material bill family.
#pragma once

#include "production/LrBillEditor.h"

class TfrmSCRKBill : public TfrmLrBillEditor
{
    Q_OBJECT
public:
    explicit TfrmSCRKBill(QWidget *parent = nullptr);
};
