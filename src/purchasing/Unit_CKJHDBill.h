// The purchase order editor "采购订货单": an order of the trade editor family
// (trade/TradeBillEditor.h) with nothing of its own. What is ordered from a supplier, at which
// prices (a discount per line and on the whole order) and by which day. The column "收货数量"
// shows what the audited receipts of the order have brought so far: it is kept by the receipts'
// audits, so the editor shows it and never writes it.
#pragma once

#include "trade/TradeBillEditor.h"

class TfrmCKJHDBill : public TfrmTradeBillEditor, public TradeOrderColumns
{
    Q_OBJECT
public:
    explicit TfrmCKJHDBill(QWidget *parent = nullptr);

    // "收货数量".
    enum { colArrived = colDone };
};
