// The opening-balance dialog TfrmInitMoneyBill: one opening receivable (iBillType 1) or payable (2)
// of a partner. In force once saved; a new one is refused for a partner that has one of its kind.
// Saves keep the finance ledger's copy (finance/rules/OpeningBalances.h); a balance that a receipt
// or payment line names cannot be changed.
#pragma once

#include "finance/FinanceEntry.h"
#include "finance/rules/OpeningBalances.h"

class TfrmInitMoneyBill : public TfrmFinanceEntry
{
    Q_OBJECT
public:
    explicit TfrmInitMoneyBill(QWidget *parent = nullptr);

    // 1 receivables, 2 payables: set by the caller before AddRecord or EditRecord.
    int iBillType = 1;

    void AddRecord() override;
    void EditRecord(const QString &ACode) override;
    void NewInput() override;
    void CheckInput() override;
    finance::OpeningInput Input() const;

protected:
    QString InsertDocument(const bills::BillDocument &doc) override;
    void UpdateDocument(const bills::BillDocument &doc) override;
    void Saved() override;
};
