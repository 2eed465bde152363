// The customer-order list "客户订货单管理": an order list of the trade list family (trade/TradeBillList.h) with
// nothing of its own: customer orders (DBILL 'XS') with the lines of the current order and what went out of
// each, the completion filters, green complete orders and the progress text "到货状态".
#pragma once

#include "trade/TradeBillList.h"

class TfrmSXCHD : public TfrmTradeBillList
{
    Q_OBJECT
public:
    explicit TfrmSXCHD(QWidget *parent = nullptr);
};
