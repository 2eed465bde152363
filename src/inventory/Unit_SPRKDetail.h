// The line reports of the stock bills: one row per bill line beside its head, for a period and
// any combination of filters. "其它入库明细表" is the model; the reports of other issues,
// stocktaking and transfers (Unit_SPCKDetail, Unit_KCPDDetail, Unit_CKDBDetail) are the same
// window on their own rows of the line-report family (core/rules/LineReports.h). "查看" opens the
// bill of the row in its kind's editor.
#pragma once

#include "core/UnitLineReport.h"
#include "inventory/rules/ReportSqlStockBills.h"

// The family window under the stock bill reports' own name.
using TfrmStockLineReport = TfrmLineReport;

class TfrmSPRKDetail : public TfrmLineReport
{
    Q_OBJECT
public:
    explicit TfrmSPRKDetail(QWidget *parent = nullptr);
};
