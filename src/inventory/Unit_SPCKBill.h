// The other-issue editor "其它出库单": the twin of the other-receipt editor (RkBillEditor.h), with
// the shortage question before a save and "更多" > "从其它入库单中选择" to copy the lines of an
// other receipt.
#pragma once

#include "inventory/RkBillEditor.h"

class TfrmSPCKBill : public TfrmRkBillEditor
{
    Q_OBJECT
public:
    explicit TfrmSPCKBill(QWidget *parent = nullptr);

public Q_SLOTS:
    // The chosen lines of an other receipt replace the grid's, from row 1.
    void N4Click();
};
