#include "UnitBaseDataManager.h"

#include "BackgroundTotals.h"
#include "BillListQueries.h"

#include "Common.h"
#include "core/rules/Formats.h"
#include "Globals.h"
#include "GridLayout.h"
#include "MsgBox.h"
#include "UnitBaseInput.h"
#include "UnitDm.h"
#include "Unit_ColSet.h"
#include "Unit_Process.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/rules/AuditFrame.h"
#include "core/rules/BillStore.h"
#include "core/rules/OrderProgress.h"

namespace {

const QString kAuditUnavailable = QStringLiteral("本窗口的单据暂不能审核。");

} // namespace

void ApplyLineFields(TBillListSpec &spec, const QList<fields::Column> &columns, fields::Footer footer)
{
    fields::Fill(fields::Lay(columns, footer), spec.lineColumns, spec.lineSumFields, spec.lineCountFields,
                 spec.linePriceFields, spec.lineMoneyFields);
}

// ---- TfrmBaseDataManager ---------------------------------------------------------------------

TfrmBaseDataManager::TfrmBaseDataManager(QWidget *parent) : TfrmBaseManager(parent)
{
    m_totalsJob = new BackgroundTotals(this);
    connect(m_totalsJob, &BackgroundTotals::ready, this, [this](const BackgroundTotals::Totals &t) {
        m_totals = t;
        DBGridMain->setFooterState(ui::DataGrid::FooterState::Ready);
    });
    connect(m_totalsJob, &BackgroundTotals::failed, this,
            [this](const QString &) { DBGridMain->setFooterState(ui::DataGrid::FooterState::Failed); });
    auto *outer = NewWindowColumn();
    ttBar = NewToolBar();
    btnAdd = AddToolButton(ttBar, QStringLiteral("btnAdd"), QStringLiteral("      新建      "));
    btnMod = AddToolButton(ttBar, QStringLiteral("btnMod"), QStringLiteral("修改"));
    btnDel = AddToolButton(ttBar, QStringLiteral("btnDel"), QStringLiteral("删除"));
    btnView = AddToolButton(ttBar, QStringLiteral("btnView"), QStringLiteral("查看"));
    btnRefresh = AddToolButton(ttBar, QStringLiteral("btnRefresh"), QStringLiteral("刷新"));
    btnExcel = AddToolButton(ttBar, QStringLiteral("btnExcel"), QStringLiteral("导出"));
    btnPrint = AddToolButton(ttBar, QStringLiteral("btnPrint"), QStringLiteral("打印"));
    btnSh = AddToolButton(ttBar, QStringLiteral("btnSh"), QStringLiteral("审核"));
    btnNoSh = AddToolButton(ttBar, QStringLiteral("btnNoSh"), QStringLiteral("去审"));
    btnSet = AddToolButton(ttBar, QStringLiteral("btnSet"), QStringLiteral("更多"));
    btnClose = AddToolButton(ttBar, QStringLiteral("btnClose"), QStringLiteral("退出"));
    EndToolBar(outer, ttBar);

    auto *body = new QWidget(this);
    BodyLayout = new QHBoxLayout(body);
    BodyLayout->setContentsMargins(0, 0, 0, 0);
    Panel22 = new QWidget(body);
    Panel22->setObjectName(QStringLiteral("Panel22"));
    auto *p22 = new QVBoxLayout(Panel22);
    p22->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QWidget(Panel22);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1Layout = new QVBoxLayout(Panel1);
    Panel1Layout->setContentsMargins(0, 0, 0, 0);
    DBGridMain = NewListGrid(Panel1, QStringLiteral("DBGridMain"));
    Panel1Layout->addWidget(DBGridMain, 1);
    p22->addWidget(Panel1);
    BodyLayout->addWidget(Panel22, 1);
    outer->addWidget(body, 1);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    auto ks = [](const char *s) { return QKeySequence(QString::fromLatin1(s)); };
    N1 = AddGatedAction(PopupMenu, QStringLiteral("N1"), QStringLiteral("新增单据"), ks("Ctrl+A"), btnAdd, false);
    N2 = AddGatedAction(PopupMenu, QStringLiteral("N2"), QStringLiteral("修改单据"), ks("Ctrl+M"), btnMod, false);
    N3 = AddGatedAction(PopupMenu, QStringLiteral("N3"), QStringLiteral("删除单据"), ks("Ctrl+D"), btnDel, false);
    N4 = AddGatedAction(PopupMenu, QStringLiteral("N4"), QStringLiteral("查看单据"), {}, btnView, false);
    N5 = AddGatedAction(PopupMenu, QStringLiteral("N5"), QStringLiteral("刷新单据"), {}, btnRefresh, false);
    PopupMenu->addSeparator();
    N7 = AddGatedAction(PopupMenu, QStringLiteral("N7"), QStringLiteral("导出EXCEL文件"), {}, btnExcel, false);
    N8 = AddGatedAction(PopupMenu, QStringLiteral("N8"), QStringLiteral("打印报表"), {}, btnPrint, false);
    PopupMenu->addSeparator();
    N15 = AddGatedAction(PopupMenu, QStringLiteral("N15"), QStringLiteral("审核当前单据"), ks("Ctrl+S"), btnSh, false);
    N16 = AddGatedAction(PopupMenu, QStringLiteral("N16"), QStringLiteral("去审当前单据"), ks("Ctrl+O"), btnNoSh, false);
    PopupMenu->addSeparator();
    N18 = AddGatedAction(PopupMenu, QStringLiteral("N18"), QStringLiteral("关闭当前窗口"), {}, btnClose, false);
    AttachPopupMenu(DBGridMain, PopupMenu);

    N9 = AddMoreMenu(btnSet, MoreMenu, QStringLiteral("N9"));
    connect(N9, &QAction::triggered, this, &TfrmBaseDataManager::N9Click);

    connect(btnAdd, &QToolButton::clicked, this, [this] { Guarded([this] { AddRecord(); }); });
    connect(btnMod, &QToolButton::clicked, this, [this] { Guarded([this] { EditRecord(); }); });
    connect(btnDel, &QToolButton::clicked, this, [this] { Guarded([this] { DelRecord(); }); });
    connect(btnView, &QToolButton::clicked, this, [this] { Guarded([this] { ViewRecord(); }); });
    connect(btnRefresh, &QToolButton::clicked, this, [this] { Guarded([this] { RefreshRecord(); }); });
    connect(btnExcel, &QToolButton::clicked, this, [this] {
        Guarded([this] { ToExcel(DBGridMain, DBGridMain->dataSet(), windowTitle().trimmed()); });
    });
    connect(btnPrint, &QToolButton::clicked, this, [this] { Guarded([this] { PrintRecord(); }); });
    connect(btnSh, &QToolButton::clicked, this, [this] { Guarded([this] { ConfirRecord(); }); });
    connect(btnNoSh, &QToolButton::clicked, this, [this] { Guarded([this] { CancelRecord(); }); });
    connect(btnClose, &QToolButton::clicked, this, [this] { close(); });
    connect(DBGridMain, &ui::DataGrid::rowDoubleClicked, this, &TfrmBaseDataManager::DBGridMainDblClick);
    DBGridMain->setRowColor([this](const db::DataSet &ds, int row) { return RowColor(ds, row); });
}

TfrmBaseDataManager::~TfrmBaseDataManager()
{
    try {
        if (db::DataSet *ds = DBGridMain->dataSet())
            ds->close();
    } catch (...) {
    }
}

void TfrmBaseDataManager::Guarded(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const EAbort &) {
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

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
        if (!m_spec.openEditor)
            m_spec.openEditor = [id](TOpType mode, const QString &code) { bills::OpenBillEditor(id, mode, code); };
        if (!m_spec.printBill)
            m_spec.printBill = [id](const QString &code) { bills::PrintBill(id, code); };
        if (!m_spec.postBill)
            m_spec.postBill = [id](const QString &code, bool audit) {
                bills::AuditStoredBill(id, code, audit, bills::AuditOrigin::List);
            };
        if (!m_spec.query && dm)
            m_spec.query = &(dm->*BillListQuery(id));
    }
    if (m_spec.orderCompletion && m_spec.query) {
        const TOrderCompletion oc = *m_spec.orderCompletion;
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
        m_designSql = m_spec.query->sql();
        // Every bill of the search is listed; rows come from the server as the grid scrolls.
        m_spec.query->setFetchMode(db::FetchMode::OnDemand);
        DBGridMain->setDataSet(m_spec.query);
    }
    if (!spec.columns.isEmpty())
        DBGridMain->setColumns(spec.columns);
    for (const QString &f : spec.sumFields)
        DBGridMain->setFooterType(f, ui::FooterValueType::Sum);
    DBGridMain->setTotalsSource([this](const QString &field) -> std::optional<db::Decimal4> {
        auto it = m_totals.constFind(field.toUpper());
        if (it == m_totals.constEnd())
            return std::nullopt;
        return *it;
    });
    SpecApplied();
}

QColor TfrmBaseDataManager::RowColor(const db::DataSet &ds, int row) const
{
    if (m_spec.orderCompletion) {
        const int o = ds.fieldIndex(m_spec.orderCompletion->ordered);
        const int d = ds.fieldIndex(m_spec.orderCompletion->done);
        if (o >= 0 && d >= 0 && bills::OrderComplete(ds.value(row, o), ds.value(row, d)))
            return QColor(0, 128, 0);
    }
    return {};
}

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
    for (const QString &f : m_spec.moneyFields)
        q->setDisplayFormat(f, MoneySet);
    for (const QString &f : m_spec.countFields)
        q->setDisplayFormat(f, CountSet);
    for (const QString &f : m_spec.priceFields)
        q->setDisplayFormat(f, PriceSet);

    // Totals of the whole search for the footer, since the grid holds only the rows fetched. They
    // are counted on a connection of their own while the first rows already show.
    m_totals.clear();
    QStringList sums, exprs;
    for (const QString &f : m_spec.sumFields) {
        if (!IsSqlIdentifier(f))
            continue;
        const QString name = f.toUpper();
        const QString expr = m_spec.sumExpressions.value(name);
        sums << name;
        exprs << (expr.isEmpty() ? QStringLiteral("SUM(T.%1)").arg(name) : QStringLiteral("SUM(%1)").arg(expr));
    }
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

void TfrmBaseDataManager::StartPendingTotals()
{
    if (!m_startTotals)
        return;
    const std::function<void()> start = std::move(m_startTotals);
    m_startTotals = nullptr;
    start();
}

bool TfrmBaseDataManager::WaitForTotals(int ms)
{
    StartPendingTotals();
    return m_totalsJob->wait(ms);
}

bool TfrmBaseDataManager::HasCurrentBill() const
{
    db::DataSet *ds = DBGridMain->dataSet();
    return ds && ds->isOpen() && !ds->isEmpty() && ds->recNo() >= 0;
}

QString TfrmBaseDataManager::CurrentBillCode() const
{
    if (!HasCurrentBill())
        return {};
    return DBGridMain->dataSet()->field(QStringLiteral("BILLCODE")).asString().trimmed();
}

bool TfrmBaseDataManager::CurrentBillAudited() const
{
    if (!HasCurrentBill())
        return false;
    db::DataSet *ds = DBGridMain->dataSet();
    return ds->hasField(QStringLiteral("ISSH")) && ds->field(QStringLiteral("ISSH")).asBool();
}

QString TfrmBaseDataManager::KindText(QString bills::BillKind::*text) const
{
    static const bills::BillKind usual{};
    return (m_spec.kind ? bills::KindOf(*m_spec.kind) : usual).*text;
}

void TfrmBaseDataManager::ReloadKeeping(const QString &billCode)
{
    RefreshRecord();
    db::DataSet *ds = DBGridMain->dataSet();
    if (!billCode.isEmpty() && ds && ds->isOpen() && ds->locate(QStringLiteral("BILLCODE"), db::Value(billCode)))
        DBGridMain->setCurrentRow(ds->recNo());
}

void TfrmBaseDataManager::AddRecord()
{
    if (!m_spec.openEditor)
        return;
    const QString current = CurrentBillCode();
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
    if (m_spec.table.isEmpty() || !m_spec.query)
        return;
    if (!HasCurrentBill()) {
        WarnMsg(QStringLiteral("当前没有记录。"));
        return;
    }
    if (CurrentBillAudited()) {
        WarnMsg(QStringLiteral("单据已审核不能删除，请点击去审后再删除。"));
        return;
    }
    if (!AskMsg(KindText(&bills::BillKind::listDeleteAsk)))
        return;
    const QString code = CurrentBillCode();
    db::Connection &conn = m_spec.query->connection();
    try {
        if (m_spec.kind) {
            // The kind's guards may keep it (an order with deliveries against it ...).
            bills::DeleteDraft(conn, *m_spec.kind, code);
        } else {
            // The head goes only while the database still holds it unaudited; its lines with it.
            bills::RunRetried(conn, [&] {
                const SqlParams p = {{QStringLiteral("sCode"), db::Value(code)}};
                const int64_t heads = conn.execute(QStringLiteral("DELETE FROM ") + CheckedIdentifier(m_spec.table) +
                                                       QStringLiteral(" WHERE BILLCODE=:sCode AND ISSH IS NOT TRUE"),
                                                   p);
                if (heads != 1)
                    throw std::runtime_error(
                        QStringLiteral("该单据已被其他用户审核或删除，请刷新后再试。").toStdString());
                if (!m_spec.lineTable.isEmpty())
                    conn.execute(QStringLiteral("DELETE FROM ") + CheckedIdentifier(m_spec.lineTable) +
                                     QStringLiteral(" WHERE BILLCODE=:sCode"),
                                 p);
            });
        }
    } catch (const bills::AuditRefusal &e) {
        WarnMsg(e.message());
        return;
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("单据删除失败。错误信息：") + ExceptionText(e));
        return;
    }
    ReloadKeeping(QString());
}

void TfrmBaseDataManager::RefreshRecord()
{
    if (!m_spec.query)
        return;
    ProgressWindow progress(QStringLiteral("下载数据"));
    if (m_spec.billType.isNull())
        OpenBillQuery(QStringLiteral(" WHERE 1=1"), {});
    else
        OpenBillQuery(QStringLiteral(" WHERE BILLTYPE=:sBillType"),
                      {{QStringLiteral("sBillType"), m_spec.billType}});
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
    m_spec.printBill(code);
    // The printed mark shows at once, on the same bill.
    ReloadKeeping(code);
}

void TfrmBaseDataManager::ConfirRecord()
{
    if (!HasCurrentBill()) {
        TipMsg(m_spec.noBillText);
        return;
    }
    if (CurrentBillAudited()) {
        WarnMsg(QStringLiteral("单据已经处于审核状态，不需执行此操作。"));
        return;
    }
    // A list nobody can audit says so; it never reports an audit that did not happen.
    if (!m_spec.postBill) {
        ErrMsg(QStringLiteral("单据审核失败。") + kAuditUnavailable);
        return;
    }
    const QString code = CurrentBillCode();
    try {
        m_spec.postBill(code, true);
    } catch (const bills::AuditRefusal &e) {
        WarnMsg(e.message());
        ReloadKeeping(code);
        return;
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("单据审核失败。") + ExceptionText(e));
        ReloadKeeping(code);
        return;
    }
    ReloadKeeping(code);
    TipMsg(QStringLiteral("审核成功"));
}

void TfrmBaseDataManager::CancelRecord()
{
    if (!HasCurrentBill()) {
        TipMsg(m_spec.noBillText);
        return;
    }
    if (!CurrentBillAudited()) {
        WarnMsg(KindText(&bills::BillKind::listNotAudited));
        return;
    }
    if (!m_spec.postBill) {
        ErrMsg(QStringLiteral("单据去审失败。") + kAuditUnavailable);
        return;
    }
    const QString code = CurrentBillCode();
    try {
        m_spec.postBill(code, false);
    } catch (const bills::AuditRefusal &e) {
        // A receipt or payment names the bill, or the like: nothing changed.
        WarnMsg(e.message());
        ReloadKeeping(code);
        return;
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("单据去审失败。") + ExceptionText(e));
        ReloadKeeping(code);
        return;
    }
    ReloadKeeping(code);
    TipMsg(QStringLiteral("去审成功。"));
}

bool TfrmBaseDataManager::CheckSXSKBill(const QString &sBillCode)
{
    if (!dm)
        return false;
    // A query of its own; the un-audit guard itself is finance's (finance/rules/FinanceAudit.h).
    db::Query q(dm->fdCon, QStringLiteral("SELECT FIRST 1 BUSBILLCODE FROM SKFKBILL_2 WHERE BUSBILLCODE=:sCode"));
    q.setParam(QStringLiteral("sCode"), sBillCode.trimmed());
    q.open();
    return !q.isEmpty();
}

bool TfrmBaseDataManager::CheckJHFKBill(const QString &sBillCode)
{
    return CheckSXSKBill(sBillCode);
}

void TfrmBaseDataManager::FormShow()
{
    RefreshRecord();
    LoadGridSetup(DBGridMain, m_spec.table, m_spec.captionFlag, m_spec.rightsKey);
}

void TfrmBaseDataManager::showEvent(QShowEvent *e)
{
    TfrmBaseManager::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    Guarded([this] { FormShow(); });
}

void TfrmBaseDataManager::FormClose()
{
    try {
        TfrmBaseManager::FormClose();
        SaveDBGridCol(objectName(), DBGridMain);
    } catch (...) {
    }
}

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

// ---- TfrmBaseDataLeftManager -----------------------------------------------------------------

TfrmBaseDataLeftManager::TfrmBaseDataLeftManager(QWidget *parent) : TfrmBaseDataManager(parent)
{
    // Left search panel.
    pgLeft = new QTabWidget(this);
    pgLeft->setObjectName(QStringLiteral("pgLeft"));
    stLeft = new QWidget(pgLeft);
    stLeft->setObjectName(QStringLiteral("stLeft"));
    pgLeft->addTab(stLeft, QStringLiteral("查询信息"));
    auto *left = new QVBoxLayout(stLeft);

    auto *panel2 = new QWidget(stLeft);
    panel2->setObjectName(QStringLiteral("Panel2"));
    auto *lists = new QHBoxLayout(panel2);
    lists->setContentsMargins(0, 0, 0, 0);
    lsbYear = new QListWidget(panel2);
    lsbYear->setObjectName(QStringLiteral("lsbYear"));
    lsbYear->addItems({QStringLiteral("上一年"), QStringLiteral("下一年"), QStringLiteral("前年"),
                       QStringLiteral("去年"), QStringLiteral("今年")});
    lsbMonth = new QListWidget(panel2);
    lsbMonth->setObjectName(QStringLiteral("lsbMonth"));
    for (int m = 1; m <= 12; ++m)
        lsbMonth->addItem(QStringLiteral("%1月份").arg(m));
    lsbMonth->addItems({QStringLiteral("全年"), QStringLiteral("上半年"), QStringLiteral("下半年")});
    lists->addWidget(lsbYear);
    lists->addWidget(lsbMonth);
    left->addWidget(panel2, 1);

    auto addRow = [&](const char *labelName, const QString &label, QWidget *w) {
        auto *l = new QLabel(label, stLeft);
        l->setObjectName(QString::fromLatin1(labelName));
        l->setBuddy(w);
        left->addWidget(l);
        left->addWidget(w);
    };
    dt1 = new QDateEdit(stLeft);
    dt1->setObjectName(QStringLiteral("dt1"));
    dt1->setDisplayFormat(fmt::kDateFormat);
    dt1->setCalendarPopup(true);
    addRow("Label2", QStringLiteral("开始日期 "), dt1);
    dt2 = new QDateEdit(stLeft);
    dt2->setObjectName(QStringLiteral("dt2"));
    dt2->setDisplayFormat(fmt::kDateFormat);
    dt2->setCalendarPopup(true);
    addRow("Label3", QStringLiteral("结束日期"), dt2);
    cbbField = new TDropDownComboBox(stLeft);
    cbbField->setObjectName(QStringLiteral("cbbField"));
    addRow("Label1", QStringLiteral("查询字段 "), cbbField);
    edtKey = new QLineEdit(stLeft);
    edtKey->setObjectName(QStringLiteral("edtKey"));
    addRow("edtKeyLabel", QStringLiteral("查询内容"), edtKey);
    cbxLike = new QCheckBox(QStringLiteral("确精查询"), stLeft);
    cbxLike->setObjectName(QStringLiteral("cbxLike"));
    left->addWidget(cbxLike);
    btnSearch = new QToolButton(stLeft);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setText(QStringLiteral("查询(&S)"));
    left->addWidget(btnSearch);
    RadioGroup1 = new QGroupBox(QStringLiteral("选项"), stLeft);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto *rg = new QVBoxLayout(RadioGroup1);
    btnShed = new QRadioButton(QStringLiteral("已审核单据"), RadioGroup1);
    btnShed->setObjectName(QStringLiteral("btnShed"));
    btnNotSh = new QRadioButton(QStringLiteral("未审核单据"), RadioGroup1);
    btnNotSh->setObjectName(QStringLiteral("btnNotSh"));
    btnAll = new QRadioButton(QStringLiteral("全部单据"), RadioGroup1);
    btnAll->setObjectName(QStringLiteral("btnAll"));
    btnAll->setChecked(true);
    rg->addWidget(btnShed);
    rg->addWidget(btnNotSh);
    rg->addWidget(btnAll);
    left->addWidget(RadioGroup1);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    BodyLayout->removeWidget(Panel22);
    Splitter1->addWidget(pgLeft);
    Splitter1->addWidget(Panel22);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    // The search panel keeps to what its lists and boxes need; the bills take the rest.
    Splitter1->setCollapsible(0, false);
    Splitter1->setSizes({230, 1000});
    BodyLayout->addWidget(Splitter1, 1);

    // Lines of the current bill under the heads.
    Panel1Layout->removeWidget(DBGridMain);
    Splitter2 = new QSplitter(Qt::Vertical, Panel1);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->addWidget(DBGridMain);
    DBGridDetail = NewListGrid(Splitter2, QStringLiteral("DBGridDetail"));
    DBGridDetail->setMinimumHeight(60);
    Splitter2->addWidget(DBGridDetail);
    Splitter2->setSizes({400, 214});
    Panel1Layout->addWidget(Splitter2, 1);

    if (dm) {
        fdQuery = std::make_unique<db::Query>(dm->fdCon);
        DBGridDetail->setDataSet(fdQuery.get());
    }

    const QDate today = QDate::currentDate();
    setPeriod(QDate(today.year(), today.month(), 1), GetMonthEnd(today));
    FSearchObj.FLike = false;
    FSearchObj.FBs = bsAll;
    showPeriod();
    lsbYear->setCurrentRow(4);
    lsbMonth->setCurrentRow(today.month() - 1);

    cbbField->installEventFilter(this);
    edtKey->installEventFilter(this);
    KeepEnterKey(edtKey);
    connect(cbbField, &TDropDownComboBox::dropDown, this, &TfrmBaseDataLeftManager::cbbFieldDropDown);
    connect(btnSearch, &QToolButton::clicked, this, &TfrmBaseDataLeftManager::btnSearchClick);
    connect(btnShed, &QRadioButton::clicked, this, &TfrmBaseDataLeftManager::btnShedClick);
    connect(btnNotSh, &QRadioButton::clicked, this, &TfrmBaseDataLeftManager::btnNotShClick);
    connect(btnAll, &QRadioButton::clicked, this, &TfrmBaseDataLeftManager::btnAllClick);
    connect(lsbYear, &QListWidget::itemClicked, this, &TfrmBaseDataLeftManager::lsbYearClick);
    connect(lsbMonth, &QListWidget::itemClicked, this, &TfrmBaseDataLeftManager::lsbMonthClick);
    connect(DBGridMain, &ui::DataGrid::currentRowChanged, this, [this] { Guarded([this] { LoadDetail(); }); });
}

TfrmBaseDataLeftManager::~TfrmBaseDataLeftManager()
{
    DBGridDetail->setDataSet(nullptr);
}

void TfrmBaseDataLeftManager::setPeriod(const QDate &begin, const QDate &end)
{
    FSearchObj.FBeginDate = fmt::FormatDate(begin);
    FSearchObj.FEndDate = fmt::FormatDate(end);
}

void TfrmBaseDataLeftManager::showPeriod()
{
    dt1->setDate(fmt::ParseDate(FSearchObj.FBeginDate));
    dt2->setDate(fmt::ParseDate(FSearchObj.FEndDate));
}

void TfrmBaseDataLeftManager::AddSearchField(const QString &caption, const QString &column)
{
    cbbField->addSearchField(caption, column);
}

void TfrmBaseDataLeftManager::FillComboBoxField()
{
    for (const TFieldObj &f : BillSpec().searchFields)
        AddSearchField(f.FChName, f.FEnName);
}

void TfrmBaseDataLeftManager::cbbFieldDropDown()
{
    cbbField->refill([this] { FillComboBoxField(); });
}

bool TfrmBaseDataLeftManager::eventFilter(QObject *obj, QEvent *ev)
{
    if (ev->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(ev)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (obj == cbbField) {
            if (enter)
                edtKey->setFocus();
            return true;  // the field list cannot be typed into
        }
        if (obj == edtKey && enter) {
            // Enter in the search text searches, as "查询(&S)" does.
            btnSearchClick();
            return true;
        }
    }
    return TfrmBaseDataManager::eventFilter(obj, ev);
}

QColor TfrmBaseDataLeftManager::RowColor(const db::DataSet &ds, int row) const
{
    // A complete order is green whatever its state; otherwise bills not audited are red.
    const QColor c = TfrmBaseDataManager::RowColor(ds, row);
    if (c.isValid())
        return c;
    const int f = ds.fieldIndex(QStringLiteral("ISSH"));
    if (f < 0 || ds.value(row, f).asBool())
        return {};
    return QColor(Qt::red);
}

void TfrmBaseDataLeftManager::SpecApplied()
{
    if (!BillSpec().lineSumFields.isEmpty()) {
        // The footer of the line grid sums every line of the bill.
        if (fdQuery)
            fdQuery->setFetchMode(db::FetchMode::All);
        for (const QString &f : BillSpec().lineSumFields)
            DBGridDetail->setFooterType(f, ui::FooterValueType::Sum);
    }
    if (!BillSpec().orderCompletion || btnOver)
        return;
    // One exclusive set with the state buttons: choosing one of these starts this month's search
    // over every state, and their condition holds for every search while one is chosen.
    btnOver = new QRadioButton(QStringLiteral("已完成订单"), RadioGroup1);
    btnOver->setObjectName(QStringLiteral("btnOver"));
    btnNoOver = new QRadioButton(QStringLiteral("未完成订单"), RadioGroup1);
    btnNoOver->setObjectName(QStringLiteral("btnNoOver"));
    RadioGroup1->layout()->addWidget(btnOver);
    RadioGroup1->layout()->addWidget(btnNoOver);
    connect(btnOver, &QRadioButton::clicked, this, [this] { Guarded([this] { RefreshRecord(); }); });
    connect(btnNoOver, &QRadioButton::clicked, this, [this] { Guarded([this] { RefreshRecord(); }); });
}

QString TfrmBaseDataLeftManager::ExtraCondition(SqlParams &) const
{
    const std::optional<TOrderCompletion> &oc = BillSpec().orderCompletion;
    if (!oc || !IsSqlIdentifier(oc->ordered) || !IsSqlIdentifier(oc->done))
        return {};
    if (btnOver && btnOver->isChecked())
        return QStringLiteral(" AND ") + oc->done + QStringLiteral(">=") + oc->ordered;
    if (btnNoOver && btnNoOver->isChecked())
        return QStringLiteral(" AND ") + oc->done + QStringLiteral("<") + oc->ordered;
    return {};
}

void TfrmBaseDataLeftManager::SearchRecord(const QString &ABeginDate, const QString &AEndDate,
                                           const QString &AFieldName, const QString &AFieldValue,
                                           bool ALike, TBillState ABs)
{
    const TBillListSpec &spec = BillSpec();
    if (!spec.query)
        return;
    SqlParams params;
    QString where = QStringLiteral(" WHERE ");
    if (!spec.billType.isNull()) {
        where += QStringLiteral("BILLTYPE=:sBillType AND ");
        params.push_back({QStringLiteral("sBillType"), spec.billType});
    }
    where += QStringLiteral("DDATE BETWEEN :sBegin AND :sEnd");
    params.push_back({QStringLiteral("sBegin"), db::Value(fmt::ParseDate(ABeginDate))});
    params.push_back({QStringLiteral("sEnd"), db::Value(fmt::ParseDate(AEndDate))});

    const QString field = AFieldName.trimmed();
    const QString value = AFieldValue.trimmed();
    if (!field.isEmpty() && !value.isEmpty()) {
        // Only a column of the list's own field list goes into the statement.
        bool known = false;
        for (const TFieldObj &f : spec.searchFields)
            known = known || f.FEnName.compare(field, Qt::CaseInsensitive) == 0;
        if (known && IsSqlIdentifier(field)) {
            if (ALike) {
                where += QStringLiteral(" AND ") + field + QStringLiteral(" LIKE :sKey ESCAPE '\\'");
                params.push_back({QStringLiteral("sKey"), db::Value(QLatin1Char('%') + EscapeLike(value) + QLatin1Char('%'))});
            } else {
                where += QStringLiteral(" AND ") + field + QStringLiteral("=:sKey");
                params.push_back({QStringLiteral("sKey"), db::Value(value)});
            }
        }
    }
    if (ABs == bsComfir)
        where += QStringLiteral(" AND IsSH=TRUE ");
    else if (ABs == bsCancel)
        where += QStringLiteral(" AND IsSH=FALSE ");
    where += ExtraCondition(params);
    OpenBillQuery(where, params);
}

void TfrmBaseDataLeftManager::DoSearch()
{
    ProgressWindow progress(QStringLiteral("下载数据"));
    {
        TWaitCursor wait;
        SearchRecord(FSearchObj.FBeginDate, FSearchObj.FEndDate, FSearchObj.FFieldName,
                     FSearchObj.FFieldValue, FSearchObj.FLike, FSearchObj.FBs);
    }
    m_searched = true;
    LoadDetail();
}

void TfrmBaseDataLeftManager::LoadDetail()
{
    const TBillListSpec &spec = BillSpec();
    db::DataSet *head = DBGridMain->dataSet();
    if (!fdQuery || spec.lineTable.isEmpty() || !head || !head->isOpen())
        return;
    try {
        fdQuery->close();
        fdQuery->setSql(QStringLiteral("SELECT * FROM ") + spec.lineTable + QStringLiteral(" WHERE billcode=:sCode ORDER BY SH"));
        fdQuery->setParam(QStringLiteral("sCode"), db::Value(CurrentBillCode()));
        fdQuery->open();
        for (const QString &f : spec.lineCountFields)
            fdQuery->setDisplayFormat(f, CountSet);
        for (const QString &f : spec.linePriceFields)
            fdQuery->setDisplayFormat(f, PriceSet);
        for (const QString &f : spec.lineMoneyFields)
            fdQuery->setDisplayFormat(f, MoneySet);
        AutoColWidth(DBGridDetail);
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

void TfrmBaseDataLeftManager::RefreshRecord()
{
    const QDate today = QDate::currentDate();
    setPeriod(QDate(today.year(), today.month(), 1), GetMonthEnd(today));
    FSearchObj.FFieldName.clear();
    FSearchObj.FFieldValue.clear();
    FSearchObj.FLike = false;
    FSearchObj.FBs = bsAll;
    DoSearch();
}

void TfrmBaseDataLeftManager::ReloadKeeping(const QString &billCode)
{
    // The search as last applied, not the default one.
    DoSearch();
    db::DataSet *ds = DBGridMain->dataSet();
    if (!billCode.isEmpty() && ds && ds->isOpen() && ds->locate(QStringLiteral("BILLCODE"), db::Value(billCode))) {
        DBGridMain->setCurrentRow(ds->recNo());
        LoadDetail();
    }
}

void TfrmBaseDataLeftManager::FormShow()
{
    if (!m_searched)
        DoSearch();
    const TBillListSpec &spec = BillSpec();
    LoadGridSetup(DBGridMain, spec.table, spec.captionFlag, spec.rightsKey);
    // The designed columns first, the operator's own captions over them.
    if (!spec.lineColumns.isEmpty())
        DBGridDetail->setColumns(spec.lineColumns);
    if (dm && !spec.lineCaptionTable.isEmpty())
        GetFieldInfo(dm->fdMemField, DBGridDetail, QStringLiteral("FTABLENAME='%1'").arg(spec.lineCaptionTable));
    LoadDetail();
}

void TfrmBaseDataLeftManager::btnSearchClick()
{
    setPeriod(dt1->date(), dt2->date());
    if (!cbbField->currentText().trimmed().isEmpty() && cbbField->currentIndex() >= 0)
        FSearchObj.FFieldName = cbbField->currentData().value<TFieldObj>().FEnName.trimmed();
    FSearchObj.FFieldValue = edtKey->text().trimmed();
    FSearchObj.FLike = !cbxLike->isChecked();
    Guarded([this] { DoSearch(); });
}

void TfrmBaseDataLeftManager::btnShedClick()
{
    FSearchObj.FBs = bsComfir;
    Guarded([this] { DoSearch(); });
}

void TfrmBaseDataLeftManager::btnNotShClick()
{
    FSearchObj.FBs = bsCancel;
    Guarded([this] { DoSearch(); });
}

void TfrmBaseDataLeftManager::btnAllClick()
{
    FSearchObj.FBs = bsAll;
    Guarded([this] { DoSearch(); });
}

void TfrmBaseDataLeftManager::lsbYearClick()
{
    if (!lsbYear->currentItem())
        return;
    const QString item = lsbYear->currentItem()->text().trimmed();
    const int thisYear = QDate::currentDate().year();
    const QDate begin = fmt::ParseDate(FSearchObj.FBeginDate);
    const int curYear = begin.isValid() ? begin.year() : thisYear;
    int y = thisYear;
    if (item == QStringLiteral("去年"))
        y = thisYear - 1;
    else if (item == QStringLiteral("前年"))
        y = thisYear - 2;
    else if (item == QStringLiteral("上一年"))
        y = curYear - 1;
    else if (item == QStringLiteral("下一年"))
        y = curYear + 1;
    setPeriod(QDate(y, 1, 1), QDate(y, 12, 31));
    showPeriod();
    Guarded([this] { DoSearch(); });
}

void TfrmBaseDataLeftManager::lsbMonthClick()
{
    if (!lsbMonth->currentItem())
        return;
    const QString item = lsbMonth->currentItem()->text().trimmed();
    const QDate begin = fmt::ParseDate(FSearchObj.FBeginDate);
    const int y = begin.isValid() ? begin.year() : QDate::currentDate().year();
    QDate b, e;
    if (item == QStringLiteral("全年")) {
        b = QDate(y, 1, 1);
        e = QDate(y, 12, 31);
    } else if (item == QStringLiteral("上半年")) {
        b = QDate(y, 1, 1);
        e = QDate(y, 6, 30);
    } else if (item == QStringLiteral("下半年")) {
        b = QDate(y, 7, 1);
        e = QDate(y, 12, 31);
    } else {
        const int m = item.left(item.indexOf(QStringLiteral("月"))).toInt();
        if (m < 1 || m > 12)
            return;
        b = QDate(y, m, 1);
        e = GetMonthEnd(b);
    }
    setPeriod(b, e);
    showPeriod();
    Guarded([this] { DoSearch(); });
}

// ---- TfrmBaseDataNotLeftManager --------------------------------------------------------------

TfrmBaseDataNotLeftManager::TfrmBaseDataNotLeftManager(QWidget *parent) : TfrmBaseDataManager(parent)
{
    // Without the search panel the head grid marks its current row.
    DBGridMain->setRowIndicator(true);
}
