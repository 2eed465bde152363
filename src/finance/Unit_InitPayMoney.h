// "期初应付款管理" (finance/FinanceHeadList.h).
#pragma once

#include "finance/FinanceHeadList.h"

// Inherits its list behaviour from TfrmFinanceHeadList, declaring only a constructor.
class TfrmInitPayMoney : public TfrmFinanceHeadList
{
    Q_OBJECT
public:
    explicit TfrmInitPayMoney(QWidget *parent = nullptr);
};
