// The purchase return editor "采购退货单": a return of the trade editor family
// (trade/TradeBillEditor.h) with nothing of its own. Goods go back to a supplier out of one
// warehouse, at one price per line without a discount; the lines may be taken from a purchase
// receipt ("更多" > "从采购进货单中选择"), and the shortage question is asked before a save.
#pragma once

#include "trade/TradeBillEditor.h"

class TfrmCKTHBill : public TfrmTradeBillEditor, public TradeReturnColumns
{
    Q_OBJECT
public:
    explicit TfrmCKTHBill(QWidget *parent = nullptr);
};
