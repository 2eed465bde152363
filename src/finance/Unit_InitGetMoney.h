// "期初应收款管理" (finance/FinanceHeadList.h).
#pragma once

#include "finance/FinanceHeadList.h"

// Adds only a constructor to the list behaviour inherited from TfrmFinanceHeadList.
class TfrmInitGetMoney : public TfrmFinanceHeadList
{
    Q_OBJECT
public:
    explicit TfrmInitGetMoney(QWidget *parent = nullptr);
};
