// "领料出库单": the material issue editor (kind LR) of the material bill family.
#pragma once

#include "production/LrBillEditor.h"

class TfrmLRCHBill : public TfrmLrBillEditor
{
    Q_OBJECT
public:
    explicit TfrmLRCHBill(QWidget *parent = nullptr);
};
