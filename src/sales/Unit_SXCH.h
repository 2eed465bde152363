// The sales-delivery list "销售送货单管理": a goods-bill list of the trade list family (trade/TradeBillList.h) with
// nothing of its own: sales deliveries (BUSBILL 'XS') with the lines of the current delivery, the settlement
// filters and the outstanding amount NOGET. Every delivery of a search is listed, however many.
#pragma once

#include "trade/TradeBillList.h"

class TfrmSXCH : public TfrmTradeBillList
{
    Q_OBJECT
public:
    explicit TfrmSXCH(QWidget *parent = nullptr);
};
