// The daily income and expense dialog TfrmSZBill: one income ("日常收入") or expense ("日常支出") of a
// settlement account with its fee type. Saved as a draft; its audit (here or in the list) moves the
// account up for an income, down for an expense.
#pragma once

#include "finance/FinanceEntry.h"

class TfrmSZBill : public TfrmFinanceEntry
{
    Q_OBJECT
public:
    explicit TfrmSZBill(QWidget *parent = nullptr);

    void NewInput() override;
    void CheckInput() override;

    QComboBox *edtBank;
    QComboBox *cbbSZType;
    QLineEdit *edtFeeType;

public Q_SLOTS:
    void edtFeeTypeRightButtonClick();
};
