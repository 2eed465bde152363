// The outstanding receivables and payables reports (TfrmYsGetCount "客户应收款统计", TfrmYfGetCount
// "供应商应付款统计"): per partner for a period, the audited sales deliveries (purchase receipts)
// less the returns, plus the opening balances not yet settled; bill amount, discount, amount due,
// settled and outstanding. They total the narrow finance ledger (finance/rules/FinanceReports.h):
// one row per partner code with its current name. A partner filter (the partner picker) narrows it
// to one partner; the report prints through its templates with the period.
#pragma once

#include "core/UnitBaseQueryManager.h"

class TfrmOutstandingReport : public TfrmBaseQueryManager
{
    Q_OBJECT
public:
    static TReportSpec Spec(bool receivable);
    void FormCreate() override;

protected:
    TfrmOutstandingReport(bool receivable, QWidget *parent);
};
