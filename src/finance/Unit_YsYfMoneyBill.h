// The advance dialog TfrmYsYfMoneyBill: one advance receipt from a customer (iBillType 1) or
// advance payment to a supplier (2) into or out of a settlement account. Saved as a draft; its
// audit (here or in the list) raises the partner's advance balance and moves the account.
#pragma once

#include "finance/FinanceEntry.h"

class TfrmYsYfMoneyBill : public TfrmFinanceEntry
{
    Q_OBJECT
public:
    explicit TfrmYsYfMoneyBill(QWidget *parent = nullptr);

    // 1 advance receipts, 2 advance payments: set by the caller before AddRecord or EditRecord.
    int iBillType = 1;

    void AddRecord() override;
    void EditRecord(const QString &ACode) override;
    void NewInput() override;
    void CheckInput() override;

    QComboBox *edtBank;
};
