// The purchase-return list "采购退货管理": a return list of the trade list family (trade/TradeBillList.h) with
// nothing of its own: purchase returns (BUSBILL 'TH') with the lines of the current return and the amount
// still to be refunded NOGET.
#pragma once

#include "trade/TradeBillList.h"

class TfrmCKTH : public TfrmTradeBillList
{
    Q_OBJECT
public:
    explicit TfrmCKTH(QWidget *parent = nullptr);
};
