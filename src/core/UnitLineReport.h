// The window of the line-report family (core/rules/LineReports.h): a report on the frame with
// the filter panel, made from one row of the family table. The row gives the statement (the
// kind's head and lines, the goods record, the row's line columns and filters), the grid, footers,
// masks, captions, rights key and messages; "查看" opens the row's bill in the editor registered
// for the row's kind, read-only. The reports print nothing.
//
// A new line report is its row: registered with RegisterLineReportWindow under the row's class
// and caption, it opens from its menu item with nothing else written. A subsystem that names the
// window class in code derives a class of that name from TfrmLineReport.
#pragma once

#include "core/MainForm.h"
#include "core/UnitBaseQueryManager.h"
#include "core/rules/LineReports.h"

// The data module's line-report query of the kind (core/BillListQueries.h: &Tdm::fdSPRKDetail
// ...); nullptr when the kind has none or there is no data module.
db::Query *LineReportQuery(bills::BillKindId kind);

// The report description of a row.
TReportSpec LineReportSpec(const reports::LineReportRow &row);

class TfrmLineReport : public TfrmBaseQueryManager
{
    Q_OBJECT
public:
    // The report of the family row with that menu item or class; throws std::logic_error when
    // there is none or its report is not built.
    explicit TfrmLineReport(const QString &keyOrClass, QWidget *parent = nullptr);
    // The report a row describes (one not in the table, too).
    explicit TfrmLineReport(const reports::LineReportRow &row, QWidget *parent = nullptr);

    const reports::LineReportRow &Row() const { return m_row; }

private:
    reports::LineReportRow m_row;
};

// Registers the tab window of a family row (by menu item or class) under the row's class and
// caption: the window the factory makes, or TfrmLineReport on the row. Throws std::logic_error
// for a row that is not in the table or not built.
void RegisterLineReportWindow(const QString &keyOrClass, FormFactory factory = {});
