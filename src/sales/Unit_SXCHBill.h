// The sales delivery editor "销售送货单": a goods bill of the trade editor family
// (trade/TradeBillEditor.h). Goods leave one warehouse for one customer, with a discount per line,
// the discount on the whole bill and the amount receivable; the lines may be taken from an
// audited customer order of the customer (its progress moves when the delivery is audited) or
// from a purchase, other or production receipt ("更多"). Every line carries what its goods cost
// in the delivery's warehouse now, also when it came from another bill and whenever another
// warehouse is chosen, so that a delivery's profit is measured against the stock it leaves.
// Its own: the handler's caption and the receipts beyond the purchase receipt in "更多".
#pragma once

#include "trade/TradeBillEditor.h"

class QAction;

class TfrmSXCHBill : public TfrmTradeBillEditor, public TradeGoodsBillColumns
{
    Q_OBJECT
public:
    explicit TfrmSXCHBill(QWidget *parent = nullptr);

    QAction *N5, *N6;
};
