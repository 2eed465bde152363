// The sales return editor "销售退货单": a return of the trade editor family
// (trade/TradeBillEditor.h) with nothing of its own. Goods a customer brings back into one
// warehouse, at one price per line without a discount; the lines may be taken from a sales
// delivery ("更多" > "从销售送货单中选择"). No stock question: goods come in.
#pragma once

#include "trade/TradeBillEditor.h"

class TfrmSXTHBill : public TfrmTradeBillEditor, public TradeReturnColumns
{
    Q_OBJECT
public:
    explicit TfrmSXTHBill(QWidget *parent = nullptr);
};
