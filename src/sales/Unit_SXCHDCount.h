// "客户订单统计表": customer order lines of a period summed per customer and goods: ordered
// quantity and amount, and the quantity delivered so far.
#pragma once

#include "trade/TradeCount.h"

class TfrmSXCHDCount : public TfrmTradeCount
{
    Q_OBJECT
public:
    explicit TfrmSXCHDCount(QWidget *parent = nullptr);
};
