// The report windows of the main window's tab strip: line reports, statistics, ledgers, period
// reports and the stock view.
//
// TfrmBaseQueryManager: one read-only grid with footer sums over the report's query of the data
// module and the toolbar "查看", "刷新", "导出", "打印", "更多" (column settings), "退出". "查看",
// "导出" and "打印" refuse an empty or closed report with their warnings; a double-click views
// only while "查看" is enabled and shown, so rights that disable it silence it too. Every report
// but the stock view holds the filter panel "查询信息" (ReportPanel.h: period, preset periods, the
// choice "统计类型", a tick box and box per filter, "生成报表", the audit-state choice), which
// scrolls when it is taller than the window, and draws the rows of unaudited bills red;
// a report made with Panel::None is without it.
//
// A report is one TReportSpec: its statement, its filters (reports::ReportFilter, see
// core/rules/ReportConditions.h), grid columns, footers, masks, captions, rights key, print kind
// and the kind of bill that "查看" opens (fixed, or found per row). The frame builds the panel from
// it and runs the report with every value bound (a box that takes typing takes no more
// characters than the column its filter compares holds); a concrete window overrides an
// operation only where it does something of its own. The line reports are rows of one family table
// (core/rules/LineReports.h) on one window (core/UnitLineReport.h).
#pragma once

#include "ReportPanel.h"
#include "UnitBaseManager.h"
#include "core/rules/ReportConditions.h"

#include <QComboBox>
#include <QDate>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

class QHBoxLayout;

// Prints the open report of a print kind (TBillType) with its period; installed by the layer
// that holds the print window. Without one, printing says it is not available.
using ReportPrinterFn = std::function<void(int printKind, const QDate &begin, const QDate &end)>;
void RegisterReportPrinter(ReportPrinterFn printer);

struct TReportSpec : ReportPanelSpec
{
    QString formName;               // "frmSPRKDetail": the window's name (layout file, column dialog)
    QString caption;                // "其它入库明细表"
    db::Query *query = nullptr;     // the data module's report query

    // The statement: select + " WHERE " + where (or "1=1") + the condition + tail, with
    // fixedParams bound. Parameters of where are named by the description (":BT").
    QString select;                 // "select a.*, b.*, c.ClassID from rkbill a, rkbill_2 b, ZLSPINFO c"
    QString where;                  // "a.billcode=b.billcode and b.spcode=c.spcode"
    SqlParams fixedParams;
    QString tail;                   // " GROUP BY ..."; empty for none
    // Or the whole statement, from the choice of "统计类型" (its index, 0 without choices) and the
    // condition of each part of it (condition(side): " AND ..." terms of the filters for side).
    std::function<QString(int choice, const std::function<QString(const QString &side)> &condition)> compose;
    // choiceCaption, choiceItems: the choice of "统计类型" (ReportPanelSpec).
    // The grid's columns for each choice (titled by their names, in the statement's order), set
    // when a run's choice differs from the one shown; empty: the grid keeps its columns.
    std::function<QStringList(int choice)> choiceColumns;

    // filters, preset, openOnYear, notes: what the panel shows (ReportPanelSpec).

    QList<ui::GridColumn> columns;  // designed columns; empty: the statement's columns
    QStringList sumFields;          // footer sums
    QStringList priceFields, countFields, moneyFields;  // masks PriceSet, CountSet, MoneySet
    bool autoColWidth = false;      // widen the columns to their content after each run
    QString table;                  // source table of the column dialog
    QList<std::pair<QString, QString>> captionTables;   // (table, flag) of the captions, in order
    QString rightsKey;              // "mmSPRKDetail"
    QString errorPrefix;            // "生成其它入库单明细报表出错：" + the reason
    bool errorAsWarning = false;    // the failure as a warning ("系统警告") instead of an error

    int printKind = -1;             // TBillType; -1: "打印" hidden
    reports::ViewRule view;         // the bill "查看" opens; By::None: "查看" hidden
    bool viewOnDoubleClick = true;
    QString noRowsToView = QStringLiteral("没有数据可查看。");  // "查看" on an empty report
};

// The statement of a description: its text or composer, fixed parameters, period, audit state
// and filters.
void TakeStatement(TReportSpec &spec, const reports::ReportStatement &st);

class TfrmBaseQueryManager : public TfrmBaseManager, public ReportPanelControls
{
    Q_OBJECT
public:
    // The report with the filter panel.
    explicit TfrmBaseQueryManager(QWidget *parent = nullptr);
    ~TfrmBaseQueryManager() override;

    // Applies the description: name, caption, query, columns, footers, hidden buttons and the
    // panel's filters. Call once from the constructor.
    void SetReportSpec(const TReportSpec &spec);
    const TReportSpec &ReportSpec() const { return m_spec; }

    // The report's operations. ViewRecord opens the current row's bill read-only by the
    // description's rule; RefreshRecord runs the report on the panel (progress window and wait
    // cursor, the failure shown with the description's prefix); PrintRecord prints it with its
    // print kind. Each shows its own failures.
    void ViewRecord();
    virtual void RefreshRecord();
    virtual void PrintRecord();

    // The opening steps: the first run, the grid layout (without a saved one, the columns fitted
    // to their titles and contents), the captions and the rights, then the length limits of the
    // filter boxes; a failure shows "初始化失败。" + the reason. Runs once, at the first show (or
    // when called).
    virtual void FormCreate();

    // The period the report runs on (the panel's; invalid dates without one).
    reports::Period CurrentPeriod() const;
    // The panel's values; category filters get their sub-categories. Throws
    // reports::ReportInputError for a value that cannot be used.
    reports::ReportInput PanelInput() const;
    // The tick box and box of a filter by its place in the description; null past the last.
    QCheckBox *FilterCheck(int index) const;
    TReportFilterBox *FilterBox(int index) const;

    QWidget *ttBar;
    QToolButton *btnView, *btnRefresh, *btnExcel, *btnPrint, *btnSet, *btnClose;
    QMenu *MoreMenu;
    QAction *N1;
    QWidget *Panel1;
    ui::DataGrid *DBGrid;
    // The filter panel's controls (ReportPanelControls): null without it.

public Q_SLOTS:
    void btnViewClick();
    void btnRefreshClick();
    void btnExcelClick();
    void btnPrintClick();
    void DBGridDblClick();
    void N1Click();
    // The panel's "生成报表" and preset periods.
    void btnCountClick();
    void cbbMonthChange();
    void cbbYearChange();
    // Fills a filter's box as its description says (picker, lookup list, warehouses).
    void FilterDropDown(int index);

protected:
    enum class Panel { Filters, None };
    TfrmBaseQueryManager(QWidget *parent, Panel panel);
    void showEvent(QShowEvent *e) override;
    // Runs the report statement: the description's statement over the input, every value bound,
    // all rows fetched, then the masks. The query stays closed when this throws.
    void OpenReport(const reports::ReportInput &input, int choice);
    // Shows a failure of a run with the description's prefix.
    void ShowRunError(const QString &reason);
    QHBoxLayout *BodyLayout;        // [left panel] Panel1

private:
    std::unique_ptr<ListBody> m_body;
    std::unique_ptr<ReportPanel> m_panel;
    TReportSpec m_spec;
    bool m_created = false;
    int m_columnsOf = -1;           // the choice whose columns the grid shows (choiceColumns)
};
