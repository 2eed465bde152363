// The sales-return list "销售退货单管理": sales returns (BUSBILL 'XT') with the lines of the current
// return and the amount still to be refunded NOGET.
#pragma once

#include "trade/TradeBillList.h"

class TfrmSXTH : public TfrmTradeBillList
{
    Q_OBJECT
public:
    explicit TfrmSXTH(QWidget *parent = nullptr);
};
