// "供应商应付款统计" (finance/OutstandingReport.h).
#pragma once

#include "finance/OutstandingReport.h"

// Chooses one side of the shared outstanding report by passing false to its base.
class TfrmYfGetCount : public TfrmOutstandingReport
{
    Q_OBJECT
public:
    explicit TfrmYfGetCount(QWidget *parent = nullptr) : TfrmOutstandingReport(false, parent) {}
};
