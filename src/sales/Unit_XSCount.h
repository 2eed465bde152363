// "销售送货退货统计表": sales deliveries and sales returns of a period side by side, by customer,
// by handler or by goods.
#pragma once

#include "trade/TradeCount.h"

class TfrmXSCount : public TfrmTradeCount
{
    Q_OBJECT
public:
    explicit TfrmXSCount(QWidget *parent = nullptr);
};
