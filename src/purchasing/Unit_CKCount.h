// "采购进货退货统计表": purchase receipts and purchase returns of a period side by side, by
// supplier, by handler or by goods.
#pragma once

#include "trade/TradeCount.h"

class TfrmCKCount : public TfrmTradeCount
{
    Q_OBJECT
public:
    explicit TfrmCKCount(QWidget *parent = nullptr);
};
