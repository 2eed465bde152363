/*
 * Runs report windows: a description of the statement, columns and options is turned into SQL,
 * executed and shown in a grid. SetReportSpec stores the description, and the first showEvent
 * calls FormCreate, which runs the report and then applies layout, captions and rights. Later
 * runs, from the refresh button or the filter panel, go through RefreshRecord to OpenReport with
 * the panel's current input. The panel is optional; without it a run uses empty input and choice
 * 0. Printing is handed to a function registered once for all reports.
 */
#include "UnitBaseQueryManager.h"

#include "Common.h"
#include "ReportPanel.h"
#include "core/rules/Formats.h"
#include "Globals.h"
#include "GridLayout.h"
#include "MsgBox.h"
#include "Rights.h"
#include "UnitBaseInput.h"
#include "UnitDm.h"
#include "Unit_ColSet.h"
#include "Unit_Process.h"
#include "platform/db/Query.h"

#include <QAction>
#include <QDateEdit>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace {

ReportPrinterFn &reportPrinter()
{
    // A function-local static is created on first use, so a printer can be registered at any point
    // of start-up. Until then it is empty, which PrintRecord checks.
    static ReportPrinterFn printer;
    return printer;
}

// The parts of a description's statement, each beside its place in the statement: f(part of the
// description, part of the statement).
template <class Spec, class Statement, class F>
void EachStatementPart(Spec &spec, Statement &st, F f)
{
    // This one list of pairs serves both directions: StatementOf copies from description to
    // statement, TakeStatement the other way. A new part added here is carried by both. Note that
    // filters in the description pairs with query in the statement.
    f(spec.select, st.select);
    f(spec.where, st.where);
    f(spec.fixedParams, st.fixedParams);
    f(spec.tail, st.tail);
    f(spec.compose, st.compose);
    f(spec.filters, st.query);
}

// The statement a description runs, for a run and for the length limits alike.
reports::ReportStatement StatementOf(const TReportSpec &spec)
{
    reports::ReportStatement st;
    EachStatementPart(spec, st, [](const auto &from, auto &to) { to = from; });
    return st;
}

} // namespace

void RegisterReportPrinter(ReportPrinterFn printer)
{
    // A later registration replaces the earlier one.
    reportPrinter() = std::move(printer);
}

// ---- TfrmBaseQueryManager ----------------------------------------------------------------------

void TakeStatement(TReportSpec &spec, const reports::ReportStatement &st)
{
    EachStatementPart(spec, st, [](auto &to, const auto &from) { to = from; });
}

TfrmBaseQueryManager::TfrmBaseQueryManager(QWidget *parent) : TfrmBaseQueryManager(parent, Panel::Filters) {}

// With any panel value other than Filters, m_panel stays null, and CurrentPeriod and PanelInput
// return default values.
TfrmBaseQueryManager::TfrmBaseQueryManager(QWidget *parent, Panel panel) : TfrmBaseManager(parent)
{
    auto *column = NewWindowColumn();
    ListCommands commands(*this, column);
    using F = TfrmBaseQueryManager;
    commands.Build<F>(*this,
                      {{&F::btnView, "btnView", "      查看      ", &F::btnViewClick},
                       {&F::btnRefresh, "btnRefresh", "      刷新      ", &F::btnRefreshClick},
                       {&F::btnExcel, "btnExcel", "导出", &F::btnExcelClick},
                       {&F::btnPrint, "btnPrint", "打印", &F::btnPrintClick},
                       {&F::btnSet, "btnSet", "更多"},
                       {&F::btnClose, "btnClose", "退出"}},
                      true);
    ttBar = commands.bar();

    m_body = std::make_unique<ListBody>(*this, column, QStringLiteral("DBGrid"), ListBody::Shape::Row);
    BodyLayout = m_body->row;
    Panel1 = m_body->Panel1;
    DBGrid = m_body->grid;
    SetListGrid(DBGrid);
    N1 = commands.AddMoreMenu(btnSet, MoreMenu, QStringLiteral("N1"));
    connect(N1, &QAction::triggered, this, &TfrmBaseQueryManager::N1Click);
    connect(btnClose, &QToolButton::clicked, this, [this] { close(); });
    connect(DBGrid, &ui::DataGrid::rowDoubleClicked, this, &TfrmBaseQueryManager::DBGridDblClick);
    // Made last because it is handed the finished body. Its callback leads to btnCountClick, so
    // the panel starts a run without knowing how reports are loaded.
    if (panel == Panel::Filters)
        m_panel = std::make_unique<ReportPanel>(*this, column, *m_body, static_cast<ReportPanelControls &>(*this),
                                                [this] { btnCountClick(); });
}

TfrmBaseQueryManager::~TfrmBaseQueryManager()
{
    // The body closes the grid's dataset first, while everything the grid asks of the frame as
    // it empties (footer totals, row colours) is still there.
    m_body.reset();
}

void TfrmBaseQueryManager::SetReportSpec(const TReportSpec &spec)
{
    m_spec = spec;
    // The object name is the key of the saved grid layout, so it has to be set before FormCreate
    // reads that layout.
    if (!spec.formName.isEmpty())
        setObjectName(spec.formName);
    if (!spec.caption.isEmpty())
        setWindowTitle(spec.caption);
    if (spec.query) {
        // The footer sums the rows the grid holds: a report holds all of them.
        spec.query->setFetchMode(db::FetchMode::All);
        DBGrid->setDataSet(spec.query);
    }
    DesignGrid(DBGrid, spec.columns, spec.sumFields);
    // A report without a view rule cannot tell which document a row belongs to, so it offers no
    // view button.
    btnView->setVisible(spec.view.by != reports::ViewRule::By::None);
    // A negative printKind means the report has no printed form; PrintRecord makes the same test.
    btnPrint->setVisible(spec.printKind >= 0);
    if (m_panel)
        m_panel->SpecApplied(spec);
}

reports::Period TfrmBaseQueryManager::CurrentPeriod() const
{
    if (!m_panel)
        return {};
    return {dDate1->date(), dDate2->date()};
}

reports::ReportInput TfrmBaseQueryManager::PanelInput() const
{
    return m_panel ? m_panel->Input() : reports::ReportInput{};
}

QCheckBox *TfrmBaseQueryManager::FilterCheck(int index) const
{
    return m_panel ? m_panel->Check(index) : nullptr;
}

TReportFilterBox *TfrmBaseQueryManager::FilterBox(int index) const
{
    return m_panel ? m_panel->Box(index) : nullptr;
}

void TfrmBaseQueryManager::OpenReport(const reports::ReportInput &input, int choice)
{
    db::Query *q = m_spec.query;
    if (!q)
        return;
    // The old result is closed before the statement is replaced and its parameters are bound anew.
    q->close();
    const reports::ReportStatement st = StatementOf(m_spec);
    // The SQL and its parameters are built together from the same input, so the names bound below
    // match those in the text. Errors from here on are left to the caller.
    const reports::BuiltStatement built = reports::BuildStatement(st, input, choice);
    q->setSql(built.sql);
    for (const auto &p : built.params)
        q->setParam(p.first, p.second);
    q->open();
    ApplyMasks(*q, m_spec.priceFields, m_spec.countFields, m_spec.moneyFields);
    // Widths are fitted after the masks are set.
    if (m_spec.autoColWidth)
        AutoColWidth(DBGrid);
    DBGrid->refreshFooter();
    DBGrid->viewport()->update();
}

void TfrmBaseQueryManager::ShowRunError(const QString &reason)
{
    // The description decides whether a failed run appears as a warning or as an error; the prefix
    // is put before the reason either way.
    if (m_spec.errorAsWarning)
        WarnMsg(m_spec.errorPrefix + reason);
    else
        ErrMsg(m_spec.errorPrefix + reason);
}

void TfrmBaseQueryManager::RefreshRecord()
{
    if (!m_spec.query)
        return;
    // The choice is read once, so the columns and the statement below belong to the same one even
    // if the panel changes.
    const int choice = m_panel ? m_panel->Choice() : 0;
    if (m_panel && m_spec.choiceColumns && choice != m_columnsOf) {
        // Each choice has columns of its own; left alone, the grid would keep the order of the
        // choice shown before and add the new ones at its end.
        m_spec.query->close();
        QList<ui::GridColumn> columns;
        // The column name serves as both field and title.
        for (const QString &c : m_spec.choiceColumns(choice))
            columns.append({c, c});
        DBGrid->setColumns(columns);
        // Remembered so that repeated runs of the same choice skip this block and leave the grid's
        // columns as they are.
        m_columnsOf = choice;
    }
    ProgressWindow progress(QStringLiteral("下载数据"));
    TWaitCursor wait;
    // Failures of the run are reported here and not passed on, which lets FormCreate go on to the
    // layout, captions and rights after a failed first run.
    try {
        OpenReport(PanelInput(), choice);
    } catch (const std::exception &e) {
        ShowRunError(ExceptionText(e));
    }
}

void TfrmBaseQueryManager::ViewRecord()
{
    db::DataSet *ds = DBGrid->dataSet();
    // A negative recNo means there is no current row to view.
    if (!ds || !ds->isOpen() || ds->recNo() < 0)
        return;
    // A column the result lacks reads as an empty value, so the view rule can ask for any name
    // without an error.
    auto field = [ds](const QString &name) {
        return ds->hasField(name) ? ds->field(name) : db::Value();
    };
    // A row with a blank code, such as one that stands for no document, is passed over without a
    // message.
    const QString code = field(m_spec.view.codeColumn).asString().trimmed();
    if (code.isEmpty())
        return;
    // The kind is worked out from the row's own values by the view rule; null means that no kind
    // fits.
    const bills::BillKind *kind = reports::KindOfRow(m_spec.view, field);
    if (!kind) {
        WarnMsg(QStringLiteral("无法确定当前行的单据类型。"));
        return;
    }
    try {
        bills::OpenBillEditor(kind->id, otView, code);
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("打开窗体失败。") + ExceptionText(e));
    }
}

void TfrmBaseQueryManager::PrintRecord()
{
    if (m_spec.printKind < 0)
        return;
    try {
        // Thrown so that a missing printer is reported by the same handler as a failure while
        // printing.
        if (!reportPrinter())
            throw std::runtime_error("打印功能暂不可用。");
        const reports::Period p = CurrentPeriod();
        // The print window's preview, print and export follow this report's 打印.
        const OpeningCommand opening(m_spec.rightsKey, btnPrint->objectName());
        // The call stays inside the lifetime of opening. Without a filter panel both dates are
        // those of a default Period.
        reportPrinter()(m_spec.printKind, p.begin, p.end);
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

void TfrmBaseQueryManager::btnViewClick()
{
    // The message for an empty report comes from the description, so each report can word its own.
    if (!HasRows()) {
        WarnMsg(m_spec.noRowsToView);
        return;
    }
    ViewRecord();
}

void TfrmBaseQueryManager::btnRefreshClick()
{
    RefreshRecord();
}

void TfrmBaseQueryManager::btnExcelClick()
{
    // ToExcel refuses an empty or closed report with "没有数据可导出。".
    try {
        ExportList();
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

void TfrmBaseQueryManager::btnPrintClick()
{
    if (!HasRows()) {
        WarnMsg(QStringLiteral("没有数据可打印。"));
        return;
    }
    PrintRecord();
}

void TfrmBaseQueryManager::DBGridDblClick()
{
    // Goes through btnViewClick, so a double-click gets the same check for rows as the button.
    if (m_spec.viewOnDoubleClick && ButtonActs(btnView, true))
        btnViewClick();
}

void TfrmBaseQueryManager::N1Click()
{
    TfrmSetCol dlg;
    dlg.ShowMe(DBGrid, m_spec.table, false, objectName());
}

void TfrmBaseQueryManager::FormCreate()
{
    // Set before any work, so a failure below does not make the next show event start over.
    m_created = true;
    try {
        RefreshRecord();
        GetDBGridCol(objectName(), DBGrid);
        if (dm) {
            // A report may draw captions from several tables, and each pair is loaded in turn. The
            // pair T with flag F gives FTABLENAME='T' AND FLAG='F'; an empty flag leaves out the
            // second test.
            for (const auto &[table, flag] : m_spec.captionTables) {
                QString filter = QStringLiteral("FTABLENAME='%1'").arg(table);
                if (!flag.isEmpty())
                    filter += QStringLiteral(" AND FLAG='%1'").arg(flag);
                GetFieldInfo(dm->fdMemField, DBGrid, filter);
            }
        }
        // Without a saved layout the columns fit their titles and contents, so a report of many
        // short columns shows more of them without scrolling sideways. A report that opens empty
        // leaves them to the grid, which fits them to the first rows a run brings.
        if (HasRows() && !QFile::exists(GridLayoutFile(objectName())))
            AutoColWidth(DBGrid);
        if (dm && !m_spec.rightsKey.isEmpty())
            ModuleIfTrue(*dm, m_spec.rightsKey, this);
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("初始化失败。") + ExceptionText(e));
    }
    // Outside the try block, so the filters get their length limits even when a step above failed.
    // StatementOf supplies the same statement that OpenReport runs.
    if (m_panel)
        m_panel->LimitFilterLengths(m_spec, StatementOf(m_spec));
}

void TfrmBaseQueryManager::btnCountClick()
{
    RefreshRecord();
}

void TfrmBaseQueryManager::cbbMonthChange()
{
    m_panel->MonthChosen();
}

void TfrmBaseQueryManager::cbbYearChange()
{
    m_panel->YearChosen();
}

void TfrmBaseQueryManager::FilterDropDown(int index)
{
    // A window without a panel ignores the call.
    if (m_panel)
        m_panel->DropDown(index);
}

void TfrmBaseQueryManager::showEvent(QShowEvent *e)
{
    // The inherited handling comes first; the report itself is set up only on the first show, and
    // later shows keep the rows already loaded.
    TfrmBaseManager::showEvent(e);
    if (!m_created)
        FormCreate();
}
