// The line reports of the stock bills: one row per bill line beside its head, for a period and
// any combination of filters. "其它入库明细表" is the model; the reports of other issues,
// stocktaking and transfers (Unit_SPCKDetail, Unit_KCPDDetail, Unit_CKDBDetail) differ only in
// their row of the description table in Unit_SPRKDetail.cpp. Statements and filters live in
// inventory/rules/ReportSqlStockBills.h; "查看" opens the bill of the row in its kind's editor.
#pragma once

#include "core/UnitBaseQueryManager.h"
#include "inventory/rules/ReportSqlStockBills.h"

// Puts the report's filter panel into a scroll area: a panel of a dozen filters is taller than a
// small screen, and the frame would squeeze it until "生成报表" and "状态选项" are cut off.
void ScrollReportPanel(TfrmBaseQueryLeftManager &w);

class TfrmStockLineReport : public TfrmBaseQueryLeftManager
{
    Q_OBJECT
public:
    inventory::linereports::LineReport Report() const { return m_report; }

    // The description of a line report: statement, panel, grid, captions, rights and messages.
    static TReportSpec Spec(inventory::linereports::LineReport report);

protected:
    TfrmStockLineReport(inventory::linereports::LineReport report, QWidget *parent);

private:
    inventory::linereports::LineReport m_report;
};

class TfrmSPRKDetail : public TfrmStockLineReport
{
    Q_OBJECT
public:
    explicit TfrmSPRKDetail(QWidget *parent = nullptr);
};
