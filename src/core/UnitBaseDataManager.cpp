/*
 * Runs the bill list window: a spec describes one kind of bill, and from it the code sets up the
 * head grid, the search and the commands that open, delete, print and audit bills. A subclass or
 * caller constructs the window, applies the spec, and the first show event then runs the search.
 * Each search rebuilds the SQL from the design text remembered when the spec was applied, opens
 * the query with rows fetched on demand, and leaves the footer totals to a background count. The
 * applied search lives in FSearchObj, so the search handlers only change part of it and search
 * again. Commands that may change a bill finish by reloading that same search and returning to the
 * bill by its code.
 */
#include "UnitBaseDataManager.h"

#include "BackgroundTotals.h"
#include "BillListLink.h"
#include "BillListPanel.h"
#include "BillListQueries.h"

#include "Common.h"
#include "core/rules/Formats.h"
#include "Globals.h"
#include "GridLayout.h"
#include "MainForm.h"
#include "MsgBox.h"
#include "Rights.h"
#include "UnitBaseInput.h"
#include "UnitDm.h"
#include "Unit_ColSet.h"
#include "Unit_Process.h"
#include "platform/db/Query.h"

#include <QAction>
#include <QGroupBox>
#include <QLayout>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/rules/AuditFrame.h"
#include "core/rules/BillStore.h"
#include "core/rules/OrderProgress.h"

namespace {

const QString kAuditUnavailable = QStringLiteral("本窗口的单据暂不能审核。");

// The open list of a list class as the kind's editors reach it.
std::optional<BillListLink> OpenListOf(const QString &listClass)
{
    // The cast gives null both when no such tab is open and when the tab is another kind of
    // window, and the caller then gets no link.
    auto *list = qobject_cast<TfrmBaseDataManager *>(TabWindow(listClass));
    if (!list)
        return std::nullopt;
    // A list without a lines grid passes null here and gets an empty title. The grid pointers are
    // read when a title is asked for, not when the link is made.
    const auto title = [](ui::DataGrid *grid, const QString &field) {
        return grid ? grid->columnTitle(field) : QString();
    };
    // The three functions hold the bare window pointer, so a link must not outlive the list window
    // it was made from.
    return BillListLink{[list, title](const QString &f) { return title(list->DBGridMain, f); },
                        [list, title](const QString &f) { return title(list->DBGridDetail, f); },
                        [list](const QString &code) { list->BillSaved(code); }};
}

} // namespace

// Splits one declaration of line columns into the five line lists of the spec, so that the columns
// and the sum, count, price and money fields stay in step. The lists are passed by position, and
// their order has to match what Fill expects.
void ApplyLineFields(TBillListSpec &spec, const QList<fields::Column> &columns, fields::Footer footer)
{
    fields::Fill(fields::Lay(columns, footer), spec.lineColumns, spec.lineSumFields, spec.lineCountFields,
                 spec.linePriceFields, spec.lineMoneyFields);
}

TfrmBaseDataManager::TfrmBaseDataManager(QWidget *parent) : TfrmBaseDataManager(parent, Panel::Search) {}

// Builds everything that does not depend on the kind of bill. No query is known yet, so nothing is
// read here: the default period and state are only stored, and the search waits for the first
// show.
TfrmBaseDataManager::TfrmBaseDataManager(QWidget *parent, Panel panel) : TfrmBaseManager(parent)
{
    // Registered again by every list window that is built, which is harmless because it is the
    // same function each time.
    SetBillListLinker(&OpenListOf);
    m_totalsJob = new BackgroundTotals(this);
    // The totals arrive later through this signal. They are stored before the footer is set to
    // Ready, because the footer reads m_totals through the totals source set in SetBillListSpec.
    connect(m_totalsJob, &BackgroundTotals::ready, this, [this](const BackgroundTotals::Totals &t) {
        m_totals = t;
        DBGridMain->setFooterState(ui::DataGrid::FooterState::Ready);
    });
    connect(m_totalsJob, &BackgroundTotals::failed, this,
            [this](const QString &) { DBGridMain->setFooterState(ui::DataGrid::FooterState::Failed); });

    auto *column = NewWindowColumn();
    ListCommands commands(*this, column);
    using F = TfrmBaseDataManager;
    // The runner given last wraps the commands in Guarded, which is why the command methods may
    // let exceptions out. 更多 and 退出 have no method in the table; they get their menu and their
    // close handler below.
    commands.Build<F>(*this,
                      {{&F::btnAdd, "btnAdd", "      新建      ", &F::AddRecord, &F::N1, "N1", "新增单据", "Ctrl+A"},
                       {&F::btnMod, "btnMod", "修改", &F::EditRecord, &F::N2, "N2", "修改单据", "Ctrl+M"},
                       {&F::btnDel, "btnDel", "删除", &F::DelRecord, &F::N3, "N3", "删除单据", "Ctrl+D"},
                       {&F::btnView, "btnView", "查看", &F::ViewRecord, &F::N4, "N4", "查看单据"},
                       {&F::btnRefresh, "btnRefresh", "刷新", &F::RefreshRecord, &F::N5, "N5", "刷新单据"},
                       {&F::btnExcel, "btnExcel", "导出", &F::ExportList, &F::N7, "N7", "导出EXCEL文件", nullptr, true},
                       {&F::btnPrint, "btnPrint", "打印", &F::PrintRecord, &F::N8, "N8", "打印报表"},
                       {&F::btnSh, "btnSh", "审核", &F::ConfirRecord, &F::N15, "N15", "审核当前单据", "Ctrl+S", true},
                       {&F::btnNoSh, "btnNoSh", "去审", &F::CancelRecord, &F::N16, "N16", "去审当前单据", "Ctrl+O"},
                       {&F::btnSet, "btnSet", "更多"},
                       {&F::btnClose, "btnClose", "退出", nullptr, &F::N18, "N18", "关闭当前窗口", nullptr, true}},
                      false, [this](const std::function<void()> &run) { Guarded(run); });
    ttBar = commands.bar();
    PopupMenu = commands.popup();

    m_body = std::make_unique<ListBody>(*this, column, QStringLiteral("DBGridMain"), ListBody::Shape::Framed);
    Panel22 = m_body->outer;
    Panel1 = m_body->Panel1;
    Panel1Layout = m_body->panelLayout;
    DBGridMain = m_body->grid;
    SetListGrid(DBGridMain);
    commands.AttachPopup(DBGridMain);
    N9 = commands.AddMoreMenu(btnSet, MoreMenu, QStringLiteral("N9"));
    connect(N9, &QAction::triggered, this, &TfrmBaseDataManager::N9Click);
    connect(btnClose, &QToolButton::clicked, this, [this] { close(); });
    connect(DBGridMain, &ui::DataGrid::rowDoubleClicked, this, &TfrmBaseDataManager::DBGridMainDblClick);
    DBGridMain->setRowColor([this](const db::DataSet &ds, int row) { return RowColor(ds, row); });

    if (panel == Panel::Search) {
        m_panel = std::make_unique<BillListPanel>(*this, *m_body);
        // The limit is worked out when it is asked for, because the query and the design SQL only
        // arrive with the spec. Until then the answer is 0.
        m_panel->search().LimitKeyBy([this](const QString &column) {
            return m_spec.query ? SearchKeyLimit(m_spec.query->connection(), m_designSql, column) : 0;
        });
        // This month's bills in every state.
        const QDate today = QDate::currentDate();
        setPeriod(QDate(today.year(), today.month(), 1), GetMonthEnd(today));
        FSearchObj.FLike = false;
        FSearchObj.FBs = bsAll;
        showPeriod();
        // Moving to another bill reloads its lines. The handler needs its own Guarded, since it is
        // not run as a command and an exception must not escape into Qt's event loop.
        connect(DBGridMain, &ui::DataGrid::currentRowChanged, this, [this] { Guarded([this] { LoadDetail(); }); });
    } else {
        // Without the search panel the head grid marks its current row.
        DBGridMain->setRowIndicator(true);
    }
}

// Resetting both parts here, rather than leaving them to member destruction, fixes the order:
// first the body, then the panel, both while the other members still exist.
TfrmBaseDataManager::~TfrmBaseDataManager()
{
    // The body closes the grid's dataset first, while everything the grid asks of the frame as
    // it empties (footer totals, row colours) is still there.
    m_body.reset();
    m_panel.reset();
}

// The boundary between the window's work and Qt. EAbort ends the work silently, as the bill editor
// does after it has shown its own message; any other standard exception is shown to the operator.
void TfrmBaseDataManager::Guarded(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const EAbort &) {
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

// Applies the description of the list. What the spec gives itself wins, and the bill kind fills
// only what was left empty, so a list can replace a single function or table and keep the rest.
// Without a kind, the spec has to bring its own query and functions, and deleting stays
// unavailable.
void TfrmBaseDataManager::SetBillListSpec(const TBillListSpec &spec)
{
    m_spec = spec;
    if (spec.kind) {
        const bills::BillKind &k = bills::KindOf(*spec.kind);
        const bills::BillKindId id = *spec.kind;
        // The list window's name and title are the kind's.
        setObjectName(k.listForm);
        setWindowTitle(k.listCaption);
        if (m_spec.table.isEmpty())
            m_spec.table = k.headTable;
        if (m_spec.lineTable.isEmpty())
            m_spec.lineTable = k.lineTable;
        if (m_spec.billType.isNull())
            m_spec.billType = k.billType;
        if (m_spec.captionFlag.isEmpty())
            m_spec.captionFlag = k.captionFlag;
        if (m_spec.rightsKey.isEmpty())
            m_spec.rightsKey = k.rightsKey;
        // The lambdas capture the kind's id by value, so they do not depend on the spec passed in,
        // which may be gone when a command runs.
        if (!m_spec.openEditor)
            m_spec.openEditor = [id](TOpType mode, const QString &code) { bills::OpenBillEditor(id, mode, code); };
        if (!m_spec.printBill)
            m_spec.printBill = [id](const QString &code) { bills::PrintBill(id, code); };
        if (!m_spec.postBill)
            m_spec.postBill = [id](const QString &code, bool audit) {
                bills::AuditStoredBill(id, code, audit, bills::AuditOrigin::List);
            };
        // The query is a member of the data module, not of this window; the spec only points to
        // it. Without a data module the pointer stays null, and searching does nothing.
        if (!m_spec.query && dm)
            m_spec.query = &(dm->*KindQueries(id).list);
    }
    if (m_spec.orderCompletion && m_spec.query) {
        const TOrderCompletion oc = *m_spec.orderCompletion;
        // The state text is computed for each row from the ordered and done columns. The column
        // names are captured by copy. If either column is missing from the data set, or the
        // progress text is empty, the cell is null rather than an empty text.
        m_spec.query->addCalcField(oc.stateField, db::FieldType::Text, [oc](const db::DataSet &ds, int row) {
            const int o = ds.fieldIndex(oc.ordered);
            const int d = ds.fieldIndex(oc.done);
            if (o < 0 || d < 0)
                return db::Value();
            const QString text = bills::OrderProgressText(ds.value(row, o), ds.value(row, d));
            return text.isEmpty() ? db::Value() : db::Value(text);
        });
    }
    if (m_spec.query) {
        // Read before any search rewrites the query's SQL. Each later search is built from this
        // text, so conditions never pile up from one search to the next.
        m_designSql = m_spec.query->sql();
        // Every bill of the search is listed; rows come from the server as the grid scrolls.
        m_spec.query->setFetchMode(db::FetchMode::OnDemand);
        DBGridMain->setDataSet(m_spec.query);
    }
    DesignGrid(DBGridMain, spec.columns, spec.sumFields);
    // The footer asks by field name, and totals are kept under upper-case names, hence toUpper. A
    // field without a total gives nullopt, which is different from a total of zero.
    DBGridMain->setTotalsSource([this](const QString &field) -> std::optional<db::Decimal4> {
        auto it = m_totals.constFind(field.toUpper());
        if (it == m_totals.constEnd())
            return std::nullopt;
        return *it;
    });
    if (m_panel) {
        m_panel->SpecApplied(m_spec);
        // The check on btnOver keeps a second pair of buttons from being added when a spec is
        // applied again.
        if (m_spec.orderCompletion && !btnOver)
            AddCompletionFilters();
    }
}

// Adds the finished and unfinished order filters. They share RadioGroup1 as parent with the state
// buttons, and Qt makes radio buttons exclusive among siblings, so the parent is what ties them
// into one set.
void TfrmBaseDataManager::AddCompletionFilters()
{
    // One exclusive set with the state buttons: choosing one of these starts this month's search
    // over every state, and their condition holds for every search while one is chosen.
    btnOver = new QRadioButton(QStringLiteral("已完成订单"), RadioGroup1);
    btnOver->setObjectName(QStringLiteral("btnOver"));
    btnNoOver = new QRadioButton(QStringLiteral("未完成订单"), RadioGroup1);
    btnNoOver->setObjectName(QStringLiteral("btnNoOver"));
    RadioGroup1->layout()->addWidget(btnOver);
    RadioGroup1->layout()->addWidget(btnNoOver);
    // clicked fires only for the button the operator presses. toggled would also fire on the
    // button being switched off and start a second search.
    connect(btnOver, &QRadioButton::clicked, this, [this] { Guarded([this] { RefreshRecord(); }); });
    connect(btnNoOver, &QRadioButton::clicked, this, [this] { Guarded([this] { RefreshRecord(); }); });
}

// A missing quantity column is no error: the row just falls through to the audit colour. An
// invalid QColor stands for no colour of its own.
QColor TfrmBaseDataManager::RowColor(const db::DataSet &ds, int row) const
{
    // A complete order is green whatever its state; otherwise, with the panel, bills not audited
    // are red.
    if (m_spec.orderCompletion) {
        const int o = ds.fieldIndex(m_spec.orderCompletion->ordered);
        const int d = ds.fieldIndex(m_spec.orderCompletion->done);
        if (o >= 0 && d >= 0 && bills::OrderComplete(ds.value(row, o), ds.value(row, d)))
            return QColor(0, 128, 0);
    }
    return m_panel ? UnauditedRowColor(ds, row) : QColor();
}

// Opens the list with a condition and starts the footer count for the same rows. AWhere has to
// begin with its own WHERE, because it is appended to the part of the design SQL that comes before
// the condition.
void TfrmBaseDataManager::OpenBillQuery(const QString &AWhere, const SqlParams &AParams)
{
    db::Query *q = m_spec.query;
    if (!q)
        return;
    const QString select = GetSQLBeforeWhere(m_designSql) + AWhere;
    q->close();
    q->setSql(select + QStringLiteral(" ORDER BY BILLCODE ASC"));
    for (const auto &p : AParams)
        q->setParam(p.first, p.second);

    q->open();
    // The masks are set after opening, when the fields of the result exist.
    ApplyMasks(*q, m_spec.priceFields, m_spec.countFields, m_spec.moneyFields);

    // Totals of the whole search for the footer, since the grid holds only the rows fetched. They
    // are counted on a connection of their own while the first rows already show.
    m_totals.clear();
    QStringList sums, exprs;
    for (const QString &f : m_spec.sumFields) {
        // The name is pasted into the SQL text, where a parameter cannot stand, so a field that is
        // not a plain identifier gets no total.
        if (!IsSqlIdentifier(f))
            continue;
        const QString name = f.toUpper();
        const QString expr = m_spec.sumExpressions.value(name);
        sums << name;
        // A field Amount with no expression becomes SUM(T.AMOUNT), T being the search itself as a
        // subquery. An entry in sumExpressions, looked up by the upper-case name, takes the place
        // of T.AMOUNT, so it must be written in terms of the columns of that subquery.
        exprs << (expr.isEmpty() ? QStringLiteral("SUM(T.%1)").arg(name) : QStringLiteral("SUM(%1)").arg(expr));
    }
    // The count of the previous search is cancelled and its pending start dropped, so that old
    // totals do not end up under the new rows.
    m_totalsJob->cancel();
    m_startTotals = nullptr;
    if (sums.isEmpty()) {
        DBGridMain->setFooterState(ui::DataGrid::FooterState::Ready);
    } else {
        DBGridMain->setFooterState(ui::DataGrid::FooterState::Pending);
        // The count scans every row of the search: it starts once the first rows are on screen, so
        // that it does not compete with them.
        m_startTotals = [this, where = q->connection().params(),
                         sql = QStringLiteral("SELECT ") + exprs.join(QLatin1Char(',')) + QStringLiteral(" FROM (") +
                               select + QStringLiteral(") T"),
                         AParams, sums] { m_totalsJob->start(where, sql, AParams, sums); };
        QTimer::singleShot(0, this, [this] { StartPendingTotals(); });
    }
    DBGridMain->viewport()->update();
}

// Starts the waiting count at most once. Both the timer and WaitForTotals come here, and whichever
// is second finds nothing to do. If two searches follow each other before the timers fire, the
// first timer starts the newer count and the second finds the slot empty.
void TfrmBaseDataManager::StartPendingTotals()
{
    if (!m_startTotals)
        return;
    const std::function<void()> start = std::move(m_startTotals);
    // A moved-from std::function is not guaranteed to be empty, so it is cleared explicitly, and
    // before the call.
    m_startTotals = nullptr;
    start();
}

// For callers that need the totals now: it does not wait for the event loop to fire the timer, but
// starts the count itself and then waits up to ms for it.
bool TfrmBaseDataManager::WaitForTotals(int ms)
{
    StartPendingTotals();
    return m_totalsJob->wait(ms);
}

// HasRows comes first, so the data set is only touched when there are rows. A negative record
// number means that no row is current.
bool TfrmBaseDataManager::HasCurrentBill() const
{
    return HasRows() && DBGridMain->dataSet()->recNo() >= 0;
}

QString TfrmBaseDataManager::CurrentBillCode() const
{
    if (!HasCurrentBill())
        return {};
    return DBGridMain->dataSet()->field(QStringLiteral("BILLCODE")).asString().trimmed();
}

// A list whose query has no ISSH column counts its bills as not audited.
bool TfrmBaseDataManager::CurrentBillAudited() const
{
    if (!HasCurrentBill())
        return false;
    db::DataSet *ds = DBGridMain->dataSet();
    return ds->hasField(QStringLiteral("ISSH")) && ds->field(QStringLiteral("ISSH")).asBool();
}

// Picks one text of the bill kind through a member pointer. A list without a kind falls back to
// the texts of a default-constructed BillKind.
QString TfrmBaseDataManager::KindText(QString bills::BillKind::*text) const
{
    static const bills::BillKind usual{};
    return (m_spec.kind ? bills::KindOf(*m_spec.kind) : usual).*text;
}

// Runs the list again and returns to the given bill. The bill may no longer match: with only
// unaudited bills listed, one that has just been audited drops out, locate fails, and the current
// row stays where the search left it. An empty code, as after a deletion, skips the lookup.
void TfrmBaseDataManager::ReloadKeeping(const QString &billCode)
{
    // With the panel, the search as last applied, not the default one.
    if (m_panel)
        DoSearch();
    else
        RefreshRecord();
    db::DataSet *ds = DBGridMain->dataSet();
    if (!billCode.isEmpty() && ds && ds->isOpen() && ds->locate(QStringLiteral("BILLCODE"), db::Value(billCode))) {
        DBGridMain->setCurrentRow(ds->recNo());
        if (m_panel)
            LoadDetail();
    }
}

void TfrmBaseDataManager::AddRecord()
{
    if (!m_spec.openEditor)
        return;
    const QString current = CurrentBillCode();
    // Cleared before the editor opens, so that a code left from an earlier entry is not taken for
    // this one. If it is still empty afterwards, the bill that was current before stays the
    // current one.
    m_savedCode.clear();
    try {
        m_spec.openEditor(otAdd, QString());
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("打开窗体失败。") + ExceptionText(e));
        return;
    }
    // The bill just stored becomes the current one, as an appended row does.
    ReloadKeeping(m_savedCode.isEmpty() ? current : m_savedCode);
}

// Audited bills are turned away before the editor opens. The code is taken before the editor opens
// too, so the reload afterwards returns to the same bill.
void TfrmBaseDataManager::EditRecord()
{
    if (!m_spec.openEditor)
        return;
    if (!HasCurrentBill()) {
        WarnMsg(QStringLiteral("当前没有记录。"));
        return;
    }
    if (CurrentBillAudited()) {
        WarnMsg(QStringLiteral("已审核的单据不能修改，请点击去审后再修改。"));
        return;
    }
    const QString code = CurrentBillCode();
    if (code.isEmpty()) {
        WarnMsg(QStringLiteral("请选择一张单据后点修改。"));
        return;
    }
    try {
        m_spec.openEditor(otEdit, code);
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("打开窗体失败。") + ExceptionText(e));
        return;
    }
    ReloadKeeping(code);
}

void TfrmBaseDataManager::ViewRecord()
{
    if (!m_spec.openEditor)
        return;
    if (!HasCurrentBill()) {
        WarnMsg(QStringLiteral("当前没有记录。"));
        return;
    }
    const QString code = CurrentBillCode();
    if (code.isEmpty()) {
        WarnMsg(KindText(&bills::BillKind::listViewNoCode));
        return;
    }
    try {
        m_spec.openEditor(otView, code);
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("打开窗体失败。") + ExceptionText(e));
    }
}

void TfrmBaseDataManager::DelRecord()
{
    DeleteCurrentDraft(KindText(&bills::BillKind::listDeleteAsk));
}

// The question is passed in, so a list can ask in its own words. The checks run before the
// question, so the operator is not asked about a bill that cannot be deleted. A refusal by a rule
// is shown as a warning, a real failure as an error, and in both cases the list is left as it was.
void TfrmBaseDataManager::DeleteCurrentDraft(const QString &question)
{
    if (!m_spec.kind || !m_spec.query)
        return;
    if (!HasCurrentBill()) {
        WarnMsg(QStringLiteral("当前没有记录。"));
        return;
    }
    if (CurrentBillAudited()) {
        WarnMsg(QStringLiteral("单据已审核不能删除，请点击去审后再删除。"));
        return;
    }
    if (!AskMsg(question))
        return;
    try {
        // The kind's guards may keep it (an order with deliveries against it ...).
        bills::DeleteDraft(m_spec.query->connection(), *m_spec.kind, CurrentBillCode());
    } catch (const bills::AuditRefusal &e) {
        WarnMsg(e.message());
        return;
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("单据删除失败。错误信息：") + ExceptionText(e));
        return;
    }
    ReloadKeeping(QString());
}

// Goes back to the default list, not to the last search: with the panel, the key, state and period
// are reset; without it, all bills of the list's type are shown, or all rows when the spec has no
// type.
void TfrmBaseDataManager::RefreshRecord()
{
    if (m_panel) {
        // This month's bills in every state.
        const QDate today = QDate::currentDate();
        setPeriod(QDate(today.year(), today.month(), 1), GetMonthEnd(today));
        FSearchObj.FFieldName.clear();
        FSearchObj.FFieldValue.clear();
        FSearchObj.FLike = false;
        FSearchObj.FBs = bsAll;
        DoSearch();
        return;
    }
    if (!m_spec.query)
        return;
    ProgressWindow progress(QStringLiteral("下载数据"));
    if (m_spec.billType.isNull())
        OpenBillQuery(QStringLiteral(" WHERE 1=1"), {});
    else
        OpenBillQuery(QStringLiteral(" WHERE BILLTYPE=:sBillType"), {{QStringLiteral("sBillType"), m_spec.billType}});
}

void TfrmBaseDataManager::PrintRecord()
{
    if (!m_spec.printBill)
        return;
    if (!HasCurrentBill()) {
        WarnMsg(QStringLiteral("没有数据可打印。"));
        return;
    }
    const QString code = CurrentBillCode();
    if (code.isEmpty())
        return;
    // The print window's preview, print and export follow this list's 打印.
    const OpeningCommand opening(m_spec.rightsKey, btnPrint->objectName());
    m_spec.printBill(code);
    // The printed mark shows at once, on the same bill.
    ReloadKeeping(code);
}

void TfrmBaseDataManager::ConfirRecord()
{
    if (!HasCurrentBill()) {
        TipMsg(KindText(&bills::BillKind::listNoBill));
        return;
    }
    if (CurrentBillAudited()) {
        WarnMsg(QStringLiteral("单据已经处于审核状态，不需执行此操作。"));
        return;
    }
    PostCurrent(true);
}

void TfrmBaseDataManager::CancelRecord()
{
    if (!HasCurrentBill()) {
        TipMsg(KindText(&bills::BillKind::listNoBill));
        return;
    }
    if (!CurrentBillAudited()) {
        WarnMsg(KindText(&bills::BillKind::listNotAudited));
        return;
    }
    PostCurrent(false);
}

// Shared by audit and its reversal. The list is reloaded on success and on failure alike, so the
// row shows the stored state, and the code is read beforehand because the reload changes the
// current row.
void TfrmBaseDataManager::PostCurrent(bool audit)
{
    const QString failed = audit ? QStringLiteral("单据审核失败。") : QStringLiteral("单据去审失败。");
    // A list nobody can audit says so; it never reports an audit that did not happen.
    if (!m_spec.postBill) {
        ErrMsg(failed + kAuditUnavailable);
        return;
    }
    const QString code = CurrentBillCode();
    try {
        m_spec.postBill(code, audit);
    } catch (const bills::AuditRefusal &e) {
        // A rule keeps the bill as it was (a receipt or payment names it, or the like).
        WarnMsg(e.message());
        ReloadKeeping(code);
        return;
    } catch (const std::exception &e) {
        ErrMsg(FailureText(failed, e));
        ReloadKeeping(code);
        return;
    }
    ReloadKeeping(code);
    TipMsg(audit ? QStringLiteral("审核成功") : QStringLiteral("去审成功。"));
}

void TfrmBaseDataManager::FormShow()
{
    if (!m_panel) {
        RefreshRecord();
        LoadGridSetup(DBGridMain, m_spec.table, m_spec.captionFlag, m_spec.rightsKey);
        return;
    }
    // A search already run before the first show keeps its result instead of being repeated.
    if (!m_searched)
        DoSearch();
    LoadGridSetup(DBGridMain, m_spec.table, m_spec.captionFlag, m_spec.rightsKey);
    m_panel->ShowLines(m_spec);
}

// Qt sends a show event each time the window reappears, but the first load runs once. m_shown is
// set before FormShow, so neither a nested show event nor a failing load starts it again.
void TfrmBaseDataManager::showEvent(QShowEvent *e)
{
    TfrmBaseManager::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    Guarded([this] { FormShow(); });
}

// Goes through the button rather than calling ViewRecord, so a double click does nothing where
// ButtonActs rejects the button.
void TfrmBaseDataManager::DBGridMainDblClick()
{
    if (ButtonActs(btnView, false))
        btnView->click();
}

void TfrmBaseDataManager::N9Click()
{
    TfrmSetCol dlg;
    dlg.ShowMe(DBGridMain, m_spec.table, true, objectName());
}

// ---- The search ------------------------------------------------------------------------------

void TfrmBaseDataManager::setPeriod(const QDate &begin, const QDate &end)
{
    FSearchObj.FBeginDate = fmt::FormatDate(begin);
    FSearchObj.FEndDate = fmt::FormatDate(end);
}

void TfrmBaseDataManager::showPeriod()
{
    dt1->setDate(fmt::ParseDate(FSearchObj.FBeginDate));
    dt2->setDate(fmt::ParseDate(FSearchObj.FEndDate));
}

// Offering a column here is not enough to search by it: SearchRecord accepts only columns that are
// also in the spec's searchFields.
void TfrmBaseDataManager::AddSearchField(const QString &caption, const QString &column)
{
    cbbField->addSearchField(caption, column);
}

void TfrmBaseDataManager::FillComboBoxField()
{
    for (const TFieldObj &f : m_spec.searchFields)
        AddSearchField(f.FChName, f.FEnName);
}

void TfrmBaseDataManager::cbbFieldDropDown()
{
    if (m_panel)
        m_panel->search().Refill();
}

// Extra SQL for the chosen completion filter, starting with AND because it follows the date
// condition. With columns DONE and ORDERED it gives " AND DONE>=ORDERED" for finished orders and "
// AND DONE<ORDERED" for unfinished ones. The names go straight into the statement, so both must be
// plain identifiers; otherwise no filter is added.
QString TfrmBaseDataManager::ExtraCondition(SqlParams &) const
{
    const std::optional<TOrderCompletion> &oc = m_spec.orderCompletion;
    if (!oc || !IsSqlIdentifier(oc->ordered) || !IsSqlIdentifier(oc->done))
        return {};
    if (btnOver && btnOver->isChecked())
        return QStringLiteral(" AND ") + oc->done + QStringLiteral(">=") + oc->ordered;
    if (btnNoOver && btnNoOver->isChecked())
        return QStringLiteral(" AND ") + oc->done + QStringLiteral("<") + oc->ordered;
    return {};
}

// Builds the condition and its parameters side by side. The date range is always there and BETWEEN
// includes both end days, so 1 to 31 May covers bills dated on the 31st. Type, key, audit state
// and completion are added only when they apply; bsAll adds no state condition.
void TfrmBaseDataManager::SearchRecord(const QString &ABeginDate, const QString &AEndDate, const QString &AFieldName,
                                       const QString &AFieldValue, bool ALike, TBillState ABs)
{
    if (!m_spec.query)
        return;
    SqlParams params;
    QString where = QStringLiteral(" WHERE ");
    if (!m_spec.billType.isNull()) {
        where += QStringLiteral("BILLTYPE=:sBillType AND ");
        params.push_back({QStringLiteral("sBillType"), m_spec.billType});
    }
    where += QStringLiteral("DDATE BETWEEN :sBegin AND :sEnd");
    params.push_back({QStringLiteral("sBegin"), db::Value(fmt::ParseDate(ABeginDate))});
    params.push_back({QStringLiteral("sEnd"), db::Value(fmt::ParseDate(AEndDate))});

    const QString field = AFieldName.trimmed();
    const QString value = AFieldValue.trimmed();
    if (!field.isEmpty() && !value.isEmpty()) {
        // Only a column of the list's own field list goes into the statement.
        const TFieldObj *known = SearchFieldNamed(m_spec.searchFields, field);
        // An unknown column is left out of the condition and the search still runs on the rest.
        if (known && IsSqlIdentifier(field)) {
            // A number or true/false column (the department id) is compared as its text.
            const SearchKind kind =
                SearchColumnKind(m_spec.query->connection(), GetSQLBeforeWhere(m_designSql), field, m_spec.query);
            const SearchTerm term = SearchColumnTerm(field, kind, value, !ALike, QStringLiteral("sKey"), known->FWords);
            where += QStringLiteral(" AND ") + term.condition;
            // Some terms need no parameter; sKey is bound only when the term carries a value.
            if (term.value)
                params.push_back({QStringLiteral("sKey"), *term.value});
        }
    }
    if (ABs == bsComfir)
        where += QStringLiteral(" AND IsSH=TRUE ");
    else if (ABs == bsCancel)
        where += QStringLiteral(" AND IsSH=FALSE ");
    where += ExtraCondition(params);
    OpenBillQuery(where, params);
}

// Runs the search held in FSearchObj and then loads the lines of the current bill. The inner block
// ends the wait cursor before the lines load, while the progress window stays up to the end.
// m_searched is set only if the search did not throw.
void TfrmBaseDataManager::DoSearch()
{
    ProgressWindow progress(QStringLiteral("下载数据"));
    {
        TWaitCursor wait;
        SearchRecord(FSearchObj.FBeginDate, FSearchObj.FEndDate, FSearchObj.FFieldName, FSearchObj.FFieldValue,
                     FSearchObj.FLike, FSearchObj.FBs);
    }
    m_searched = true;
    LoadDetail();
}

// With no current row the code is empty, and the panel is still called, with that empty code.
void TfrmBaseDataManager::LoadDetail()
{
    if (m_panel)
        m_panel->LoadLines(m_spec, CurrentBillCode());
}

// Takes the period and key from the panel's controls and keeps the state filter last chosen. If no
// field is selected, the earlier field name stays. FLike holds the opposite of the check box, and
// SearchRecord inverts it again when it builds the term.
void TfrmBaseDataManager::btnSearchClick()
{
    setPeriod(dt1->date(), dt2->date());
    if (m_panel->search().HasField())
        FSearchObj.FFieldName = m_panel->search().FieldName();
    FSearchObj.FFieldValue = edtKey->text().trimmed();
    FSearchObj.FLike = !cbxLike->isChecked();
    Guarded([this] { DoSearch(); });
}

// Changes only the state. The period and key are those last applied, not what may have been typed
// since, and the same goes for the other two state buttons.
void TfrmBaseDataManager::btnShedClick()
{
    FSearchObj.FBs = bsComfir;
    Guarded([this] { DoSearch(); });
}

void TfrmBaseDataManager::btnNotShClick()
{
    FSearchObj.FBs = bsCancel;
    Guarded([this] { DoSearch(); });
}

void TfrmBaseDataManager::btnAllClick()
{
    FSearchObj.FBs = bsAll;
    Guarded([this] { DoSearch(); });
}

void TfrmBaseDataManager::lsbYearClick()
{
    if (!lsbYear->currentItem())
        return;
    // Read before setPeriod overwrites it, because the chosen label is interpreted relative to the
    // period now in force.
    const QDate begin = fmt::ParseDate(FSearchObj.FBeginDate);
    const int y = BillListPanel::YearOf(lsbYear->currentItem()->text(), begin, QDate::currentDate());
    setPeriod(QDate(y, 1, 1), QDate(y, 12, 31));
    showPeriod();
    Guarded([this] { DoSearch(); });
}

// The month is taken within the year of the applied period: if that begins on 2023-05-01, the
// choice stays in 2023. If the begin date does not parse, the current year is used. A label that
// yields no period changes nothing and starts no search.
void TfrmBaseDataManager::lsbMonthClick()
{
    if (!lsbMonth->currentItem())
        return;
    const QDate begin = fmt::ParseDate(FSearchObj.FBeginDate);
    const auto period =
        BillListPanel::PeriodOf(lsbMonth->currentItem()->text(), begin.isValid() ? begin.year() : QDate::currentDate().year());
    if (!period)
        return;
    setPeriod(period->first, period->second);
    showPeriod();
    Guarded([this] { DoSearch(); });
}
