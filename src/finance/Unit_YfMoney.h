// "供应商预付款管理" (finance/FinanceHeadList.h).
#pragma once

#include "finance/FinanceHeadList.h"

// Takes its list behaviour from TfrmFinanceHeadList and declares only a constructor.
class TfrmYfMoney : public TfrmFinanceHeadList
{
    Q_OBJECT
public:
    explicit TfrmYfMoney(QWidget *parent = nullptr);
};
