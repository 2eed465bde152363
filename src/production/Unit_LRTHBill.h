// "领料退回单": the material return editor (kind LT) of the material bill family. A new bill's
// window is captioned "新建领用退回单".
#pragma once

#include "production/LrBillEditor.h"

class TfrmLRTHBill : public TfrmLrBillEditor
{
    Q_OBJECT
public:
    explicit TfrmLRTHBill(QWidget *parent = nullptr);
    void AddRecord() override;
};
