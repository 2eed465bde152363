// "客户应收款统计" (finance/OutstandingReport.h).
#pragma once

#include "finance/OutstandingReport.h"

// Chooses the other side of the shared outstanding report, passing true to its base.
class TfrmYsGetCount : public TfrmOutstandingReport
{
    Q_OBJECT
public:
    explicit TfrmYsGetCount(QWidget *parent = nullptr) : TfrmOutstandingReport(true, parent) {}
};
