// The line grid the warehouse bills that value their goods share: other receipts and issues
// (TfrmRkBillEditor) and transfers (TfrmCKDBBill).
#pragma once

#include "core/BillEditorFrame.h"

struct ValuedStockLines
{
    // Grid columns of the line grid.
    enum Col { colCode = 1, colName, colKg, colDw, colSn, colPinPai, colColor, colPrice, colQty, colMoney, colNote };

    // The editor description of the kind: 200 lines of the shared goods columns, then price,
    // quantity, amount and note, Enter going from the quantity on.
    static BillEditorSpec Spec(bills::BillKindId kind);
};
