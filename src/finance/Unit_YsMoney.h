// "客户预收款管理" (finance/FinanceHeadList.h).
#pragma once

#include "finance/FinanceHeadList.h"

// Relies on TfrmFinanceHeadList for list behaviour; only a constructor is declared.
class TfrmYsMoney : public TfrmFinanceHeadList
{
    Q_OBJECT
public:
    explicit TfrmYsMoney(QWidget *parent = nullptr);
};
