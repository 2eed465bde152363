// The sales-return list "销售退货单管理": a return list of the trade list family (trade/TradeBillList.h) with
// nothing of its own: sales returns (BUSBILL 'XT') with the lines of the current return and the amount still
// to be refunded NOGET.
#pragma once

#include "trade/TradeBillList.h"

class TfrmSXTH : public TfrmTradeBillList
{
    Q_OBJECT
public:
    explicit TfrmSXTH(QWidget *parent = nullptr);
};
