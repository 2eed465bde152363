// "采购订货单统计表": purchase order lines of a period summed per supplier and goods: ordered
// quantity and amount, and the quantity arrived so far.
#pragma once

#include "trade/TradeCount.h"

class TfrmCKJHDCount : public TfrmTradeCount
{
    Q_OBJECT
public:
    explicit TfrmCKJHDCount(QWidget *parent = nullptr);
};
