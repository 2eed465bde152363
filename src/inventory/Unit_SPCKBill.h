// The other-issue editor "其它出库单": the twin of the other-receipt editor, with the shortage
// question before a save and "更多" > "从其它入库单中选择" to copy lines from an other receipt.
#pragma once

#include "inventory/Unit_SPRKBill.h"

class TfrmSPCKBill : public TfrmRkBillEditor
{
    Q_OBJECT
public:
    explicit TfrmSPCKBill(QWidget *parent = nullptr);

    // Replaces the grid's lines by the chosen lines of an other receipt, from row 1.
    void FillFromOtherBill(const QList<inventory::OtherBillLine> &lines);

public Q_SLOTS:
    void N4Click();
};
