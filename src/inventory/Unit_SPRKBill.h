// The other-receipt editor "其它入库单": a member of the other receipt and issue family
// (RkBillEditor.h) with nothing of its own.
#pragma once

#include "inventory/RkBillEditor.h"

class TfrmSPRKBill : public TfrmRkBillEditor
{
    Q_OBJECT
public:
    explicit TfrmSPRKBill(QWidget *parent = nullptr);
};
