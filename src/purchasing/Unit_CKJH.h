// The purchase-receipt list "采购进货管理": a goods-bill list of the trade list family (trade/TradeBillList.h) with
// nothing of its own: purchase receipts (BUSBILL 'JH') with the lines of the current receipt, the settlement
// filters, and the outstanding amount NOGET.
#pragma once

#include "trade/TradeBillList.h"

class TfrmCKJH : public TfrmTradeBillList
{
    Q_OBJECT
public:
    explicit TfrmCKJH(QWidget *parent = nullptr);
};
