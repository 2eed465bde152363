// The purchase-return list "采购退货管理": purchase returns (BUSBILL 'TH') with the lines of the
// current return and the amount still to be refunded NOGET.
#pragma once

#include "trade/TradeBillList.h"

class TfrmCKTH : public TfrmTradeBillList
{
    Q_OBJECT
public:
    explicit TfrmCKTH(QWidget *parent = nullptr);
};
