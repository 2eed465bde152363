// The customer order editor "客户订货单": an order of the trade editor family
// (trade/TradeBillEditor.h) with nothing of its own. What a customer orders, at which prices (a
// discount per line and on the whole order), from which warehouse and by which day. The column
// "出货数量" shows what the audited deliveries of the order have taken so far: it is kept by the
// deliveries' audits, so the editor shows it and never writes it.
#pragma once

#include "trade/TradeBillEditor.h"

class TfrmSXCHDBill : public TfrmTradeBillEditor, public TradeOrderColumns
{
    Q_OBJECT
public:
    explicit TfrmSXCHDBill(QWidget *parent = nullptr);

    // "出货数量".
    enum { colDelivered = colDone };
};
