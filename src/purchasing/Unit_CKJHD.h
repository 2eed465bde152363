// The purchase-order list "采购订货单管理": an order list of the trade list family (trade/TradeBillList.h) with
// nothing of its own: purchase orders (DBILL 'JH') with the lines of the current order and what arrived of
// each, the completion filters, green complete orders and the progress text "到货状态".
#pragma once

#include "trade/TradeBillList.h"

class TfrmCKJHD : public TfrmTradeBillList
{
    Q_OBJECT
public:
    explicit TfrmCKJHD(QWidget *parent = nullptr);
};
