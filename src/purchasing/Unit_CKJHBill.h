// The purchase receipt editor "采购进货单": a goods bill of the trade editor family
// (trade/TradeBillEditor.h) with nothing of its own. Goods come into one warehouse from one
// supplier, with a discount per line, the discount on the whole bill and the amount payable, and
// may be taken from an audited purchase order of the supplier (its progress moves when the receipt
// is audited).
#pragma once

#include "trade/TradeBillEditor.h"

class TfrmCKJHBill : public TfrmTradeBillEditor, public TradeGoodsBillColumns
{
    Q_OBJECT
public:
    explicit TfrmCKJHBill(QWidget *parent = nullptr);
};
