/*
 * Builds the windows that list records in a grid, and carries them from opening to closing.
 * SetListSpec stores a list's description and its SQL. The first showEvent then runs FormShow,
 * which loads the rows and afterwards applies the saved layout, captions and rights. Loading,
 * refreshing and searching meet in RefreshRecord, which hands a WHERE clause and its parameters to
 * OpenListQuery. The stored description and design SQL are shared by these steps, so SetListSpec
 * has to run before the window is shown. Closing goes through closeEvent to FormClose, which saves
 * the layout under the window's object name.
 */
#include "UnitBaseManager.h"

#include "Common.h"
#include "Globals.h"
#include "GridExport.h"
#include "GridLayout.h"
#include "MainForm.h"
#include "MsgBox.h"
#include "Rights.h"
#include "UnitBaseInput.h"
#include "UnitDm.h"
#include "Unit_ColSet.h"
#include "Unit_Process.h"
#include "platform/db/Query.h"
#include "platform/sys/OpenUrl.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <initializer_list>

TWaitCursor::TWaitCursor()
{
    // Qt keeps override cursors on a stack, so each push here needs exactly one restore. The
    // destructor gives it, also when an exception leaves the scope.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

TWaitCursor::~TWaitCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

// ---- TfrmBaseManager -------------------------------------------------------------------------

TfrmBaseManager::TfrmBaseManager(QWidget *parent) : TfrmBase(parent)
{
    // The flag is added to the current state, so other window state bits stay as they were.
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmBaseManager::LoadGridSetup(ui::DataGrid *grid, const QString &table, const QString &captionFlag,
                                    const QString &rightsKey)
{
    // The layout is read under objectName(), the same key FormClose saves it under; a window whose
    // name changes in between would not find its layout again.
    GetDBGridCol(objectName(), grid);
    if (dm && !table.isEmpty()) {
        // For table T and flag F the filter reads FTABLENAME='T' and FLAG='F'; with an empty flag
        // only the first half remains.
        QString filter = QStringLiteral("FTABLENAME='%1'").arg(table);
        if (!captionFlag.isEmpty())
            filter += QStringLiteral(" and FLAG='%1'").arg(captionFlag);
        GetFieldInfo(dm->fdMemField, grid, filter);
    }
    if (dm && !rightsKey.isEmpty())
        ModuleIfTrue(*dm, rightsKey, this);
}

QVBoxLayout *TfrmBaseManager::NewWindowColumn()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

QWidget *TfrmBaseManager::NewToolBar()
{
    return ListCommands::NewBar(*this);
}

void TfrmBaseManager::EndToolBar(QVBoxLayout *column, QWidget *bar)
{
    ListCommands::CloseBar(column, bar);
}

QToolButton *TfrmBaseManager::AddToolButton(QWidget *bar, const QString &name, const QString &caption)
{
    return ListCommands::AddButton(bar, name, caption);
}

void TfrmBaseManager::FormClose()
{
    // Each step has its own try block, so a failure in giving up the tab still lets the window be
    // marked for deletion and its layout be saved.
    try {
        if (IMainForm *mf = MainForm())
            mf->CloseMPISheet(this);
    } catch (...) {
    }
    // Qt looks at this attribute once the close event has been accepted, so setting it during the
    // event is early enough to have the window freed.
    setAttribute(Qt::WA_DeleteOnClose, true);
    try {
        if (m_listGrid)
            SaveDBGridCol(objectName(), m_listGrid);
    } catch (...) {
    }
}

bool TfrmBaseManager::HasRows() const
{
    // A missing grid, a missing dataset and a closed dataset all count as having no rows; isEmpty
    // is asked only of an open one.
    db::DataSet *ds = m_listGrid ? m_listGrid->dataSet() : nullptr;
    return ds && ds->isOpen() && !ds->isEmpty();
}

void TfrmBaseManager::ExportList()
{
    ToExcel(m_listGrid, m_listGrid->dataSet(), windowTitle().trimmed());
}

void TfrmBaseManager::closeEvent(QCloseEvent *e)
{
    if (!m_closing) {
        // Set before FormClose runs, so a further close event, even one raised from inside
        // FormClose, does not repeat the steps.
        m_closing = true;
        try {
            FormClose();
        } catch (...) {
        }
    }
    e->accept();
    QWidget::closeEvent(e);
}

QString TfrmBaseManager::ChooseExportFile()
{
    return ChooseExportFileName(this);
}

void TfrmBaseManager::OpenExportedFile(const QString &path)
{
    sys::openUrlOrFile(path);
}

void TfrmBaseManager::ToExcel(ui::DataGrid *DBGrid, db::DataSet *ADataSet, const QString &ASheetName)
{
    // Both callbacks go through virtual methods, so a derived window can replace the file choice
    // or the opening without touching the export itself.
    ExportToNewFile(
        DBGrid, ADataSet, ASheetName, [this] { return ChooseExportFile(); },
        [this](const QString &path) { OpenExportedFile(path); });
}

// ---- TfrmBaseBaseInfoManager -----------------------------------------------------------------

TfrmBaseBaseInfoManager::TfrmBaseBaseInfoManager(QWidget *parent) : TfrmBaseManager(parent)
{
    // The order of construction is the order on screen: the toolbar enters the column first and
    // the body second. AddSearchStrip counts on this when it inserts at index 1.
    MainLayout = NewWindowColumn();
    ListCommands commands(*this, MainLayout);
    using F = TfrmBaseBaseInfoManager;
    // Each row ties a button, its method and its pop-up entry together. Pointers to virtual
    // methods still reach the override of a derived list. btnClose names no method here because
    // its click is connected further down.
    commands.Build<F>(*this,
                      {{&F::btnClass, "btnClass", " 分类操作 "},
                       {&F::btnAdd, "btnAdd", "       新增       ", &F::AddRecord, &F::N1, "N1", "新增记录", "Ctrl+A"},
                       {&F::btnMod, "btnMod", "修改", &F::EditRecord, &F::N2, "N2", "修改记录", "Ctrl+M"},
                       {&F::btnDel, "btnDel", "删除", &F::DelRecord, &F::N3, "N3", "删除记当", "Ctrl+D"},
                       {&F::btnView, "btnView", "查看", &F::ViewRecord, &F::N4, "N4", "查看记录"},
                       {&F::btnRefresh, "btnRefresh", "刷新", &F::btnRefreshClick, &F::N5, "N5", "刷新记录"},
                       {&F::btnExcel, "btnExcel", "导出", &F::ExportList, &F::N6, "N6", "导出EXCEL文件", "Ctrl+E", true},
                       {&F::btnPrint, "btnPrint", "打印", &F::PrintRecord, &F::N7, "N7", "打印报表"},
                       {&F::btnSet, "btnSet", "更多"},
                       {&F::btnClose, "btnClose", "退出", nullptr, &F::N12, "N12", "关闭当前窗口", nullptr, true}},
                      true);
    ttBar = commands.bar();
    PopupMenu = commands.popup();
    // Nothing to view or print in a list of records.
    btnView->hide();
    btnPrint->setEnabled(false);
    btnPrint->hide();
    N7->setVisible(false);

    m_body = std::make_unique<ListBody>(*this, MainLayout, QStringLiteral("DBGrid"), ListBody::Shape::Panel);
    Panel1 = m_body->Panel1;
    DBGrid = m_body->grid;
    // From here on ExportList, HasRows and the layout saving in FormClose work on this grid.
    SetListGrid(DBGrid);
    commands.AttachPopup(DBGrid);
    N8 = commands.AddMoreMenu(btnSet, MoreMenu, QStringLiteral("N8"));
    connect(N8, &QAction::triggered, this, &TfrmBaseBaseInfoManager::N8Click);
    // Uses close() so that leaving by the button passes through closeEvent and its closing steps.
    connect(btnClose, &QToolButton::clicked, this, [this] { close(); });
    connect(DBGrid, &ui::DataGrid::rowDoubleClicked, this, &TfrmBaseBaseInfoManager::DBGridDblClick);
}

TfrmBaseBaseInfoManager::~TfrmBaseBaseInfoManager()
{
    // The body closes the grid's dataset first, while everything the grid asks of the frame as
    // it empties (footer totals, row colours) is still there.
    m_body.reset();
}

void TfrmBaseBaseInfoManager::SetListSpec(const TListSpec &spec)
{
    // The m_search test keeps a repeated call from building a second strip. The strip's callbacks
    // look up m_spec and m_designSql when they run, so it can be built before these are filled.
    if (!spec.searchFields.isEmpty() && !m_search)
        AddSearchStrip();
    m_spec = spec;
    if (spec.query) {
        // Kept as a copy because OpenListQuery overwrites the query's text on each load. Every
        // load starts from this copy, so conditions of earlier searches do not pile up.
        m_designSql = spec.query->sql();
        DBGrid->setDataSet(spec.query);
    }
    DesignGrid(DBGrid, spec.columns, spec.sumFields);
}

// These empty bodies give the toolbar and menu something to call, so a list overrides only the
// operations it supports.
void TfrmBaseBaseInfoManager::AddRecord() {}
void TfrmBaseBaseInfoManager::EditRecord() {}
void TfrmBaseBaseInfoManager::DelRecord() {}
void TfrmBaseBaseInfoManager::ViewRecord() {}
void TfrmBaseBaseInfoManager::PrintRecord() {}

void TfrmBaseBaseInfoManager::btnRefreshClick()
{
    RefreshRecord(QString());
}

void TfrmBaseBaseInfoManager::RefreshRecord(const QString &AWhere, const SqlParams &AParams)
{
    if (!m_spec.query)
        return;
    ProgressWindow progress(QStringLiteral("下载数据"));
    // A blank condition becomes " WHERE 1=1", which matches all rows. Any other text is passed on
    // as it is, so it must bring its own leading space and the word WHERE.
    OpenListQuery(AWhere.trimmed().isEmpty() ? QStringLiteral(" WHERE 1=1") : AWhere, AParams);
}

void TfrmBaseBaseInfoManager::OpenListQuery(const QString &AWhere, const SqlParams &AParams)
{
    db::Query *q = m_spec.query;
    if (!q)
        return;
    {
        // The inner block ends the wait cursor before the grid is repainted, and also when opening
        // the query throws.
        TWaitCursor wait;
        q->close();
        // With design SQL "SELECT A FROM T WHERE B=1", condition " WHERE A=:sKey " and order "
        // ORDER BY A", the query runs "SELECT A FROM T WHERE A=:sKey  ORDER BY A". The design's
        // own WHERE is dropped, and the parts are joined without added spaces.
        q->setSql(GetSQLBeforeWhere(m_designSql) + AWhere + m_spec.orderBy);
        for (const auto &p : AParams)
            q->setParam(p.first, p.second);
        q->open();
        // Applied again after each open, since every load reopens the query.
        ApplyMasks(*q, m_spec.priceFields, m_spec.countFields, m_spec.moneyFields);
    }
    DBGrid->viewport()->update();
}

void TfrmBaseBaseInfoManager::FormShow()
{
    RefreshRecord(QString());
    LoadGridSetup(DBGrid, m_spec.table, m_spec.captionFlag, m_spec.rightsKey);
}

void TfrmBaseBaseInfoManager::showEvent(QShowEvent *e)
{
    TfrmBaseManager::showEvent(e);
    if (m_shown)
        return;
    // Qt sends a show event each time the window reappears. The flag is set before FormShow, so a
    // failed first load is reported once and not retried on the next show.
    m_shown = true;
    try {
        FormShow();
    } catch (const std::exception &ex) {
        ErrMsg(ExceptionText(ex));
    }
}

void TfrmBaseBaseInfoManager::DBGridDblClick()
{
    if (ButtonActs(btnMod, true))
        EditRecord();
}

void TfrmBaseBaseInfoManager::N8Click()
{
    TfrmSetCol dlg;
    dlg.ShowMe(DBGrid, m_spec.table, true, objectName());
}

void TfrmBaseBaseInfoManager::AddSearchStrip()
{
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(33);
    Panel2->setAutoFillBackground(true);
    QPalette pal = Panel2->palette();
    pal.setColor(QPalette::Window, Qt::white);
    Panel2->setPalette(pal);
    auto *row = new QHBoxLayout(Panel2);
    row->setContentsMargins(4, 2, 4, 2);
    Label1 = new QLabel(QStringLiteral("查询字段 "), Panel2);
    Label1->setObjectName(QStringLiteral("Label1"));
    m_search = new ListSearch(
        Panel2, QStringLiteral("精确查询"), QStringLiteral("查找(&S)"), [this] { FillSearchField(); },
        [this] { btnSearchClick(); });
    // The limit is worked out from the design SQL for the column asked about, and is 0 when the
    // list has no query.
    m_search->LimitKeyBy([this](const QString &column) {
        return m_spec.query ? SearchKeyLimit(m_spec.query->connection(), m_designSql, column) : 0;
    });
    // These members only point at controls that m_search made; they give the rest of the class and
    // derived lists direct access.
    cbbField = m_search->cbbField;
    edtKey = m_search->edtKey;
    cbxLike = m_search->cbxLike;
    btnSearch = m_search->btnSearch;
    cbbField->setMinimumWidth(120);
    auto *keyLabel = new QLabel(QStringLiteral("查询内容"), Panel2);
    keyLabel->setObjectName(QStringLiteral("edtKeyLabel"));
    keyLabel->setBuddy(edtKey);
    for (QWidget *w : std::initializer_list<QWidget *>{Label1, cbbField, keyLabel, edtKey, cbxLike, btnSearch})
        row->addWidget(w);
    row->addStretch(1);
    // Index 0 is the toolbar, so index 1 puts the strip between it and the grid's panel.
    MainLayout->insertWidget(1, Panel2);
}

void TfrmBaseBaseInfoManager::AddSearchField(const QString &caption, const QString &column)
{
    // Needs the strip, which exists only after SetListSpec received search fields.
    m_search->AddField(caption, column);
}

void TfrmBaseBaseInfoManager::FillSearchField()
{
    for (const TFieldObj &f : ListSpec().searchFields)
        AddSearchField(f.FChName, f.FEnName);
}

void TfrmBaseBaseInfoManager::cbbFieldDropDown()
{
    // Refilled on every drop-down; the chosen caption stays chosen.
    m_search->Refill();
}

QSplitter *TfrmBaseBaseInfoManager::StartClassTree(QTreeWidget *&tree)
{
    // Taking the grid out of the layout leaves it a child of Panel1. It has no place on screen
    // until the caller passes it, or a panel holding it, to EndClassTree.
    static_cast<QVBoxLayout *>(Panel1->layout())->removeWidget(DBGrid);
    auto *split = new QSplitter(Qt::Horizontal, Panel1);
    split->setObjectName(QStringLiteral("Splitter1"));
    tree = new QTreeWidget(split);
    tree->setObjectName(QStringLiteral("tvClass"));
    tree->setHeaderHidden(true);
    return split;
}

void TfrmBaseBaseInfoManager::EndClassTree(QSplitter *split, QTreeWidget *tree, QWidget *right)
{
    // The tree already belongs to the splitter; adding it again moves it to the end. Adding right
    // after it therefore fixes the order as tree, then grid.
    split->addWidget(tree);
    split->addWidget(right);
    // Index 1 is the right side, which takes the extra width when the window grows.
    split->setStretchFactor(1, 1);
    split->setSizes({180, 800});
    static_cast<QVBoxLayout *>(Panel1->layout())->addWidget(split);
}

void TfrmBaseBaseInfoManager::btnSearchClick()
{
    // Without a chosen field there is no column to compare, so the operator is told and the field
    // list is opened for them.
    if (!m_search->HasField()) {
        TipMsg(QStringLiteral("请选择查询字段。"));
        if (cbbField->isVisible())
            cbbField->showPopup();
        return;
    }
    SearchByField(m_search->FieldName(), edtKey->text().trimmed(), cbxLike->isChecked());
}

void TfrmBaseBaseInfoManager::SearchByField(const QString &AFieldName, const QString &AValue, bool AExact)
{
    // Searching for blank text means the whole list again, whatever field is chosen.
    if (AValue.isEmpty()) {
        RefreshRecord(QString());
        return;
    }
    // The column comes from the list's own field list; anything else is refused.
    if (!IsSqlIdentifier(AFieldName))
        return;
    // Date handling is chosen by the caption shown in the field list, not by the column's type, so
    // a date field needs "日期" in its caption to get the format check.
    if (cbbField->currentText().contains(QStringLiteral("日期"))) {
        if (!IsDateStr(AValue)) {
            WarnMsg(QStringLiteral("日期非法，请重新输入。格式如：2011-01-01"));
            return;
        }
        RefreshRecord(QStringLiteral(" WHERE ") + AFieldName + QStringLiteral(" BETWEEN :sKey AND :sKey "),
                      {{QStringLiteral("sKey"), db::Value(AValue)}});
        return;
    }
    // A number or true/false column is compared as its text, so no text makes the engine refuse.
    const SearchKind kind =
        m_spec.query ? SearchColumnKind(m_spec.query->connection(), GetSQLBeforeWhere(m_designSql), AFieldName,
                                        m_spec.query)
                     : SearchKind::Text;
    // A true/false column is named also by the words its editor offers, where the list declares them.
    const TFieldObj *field = SearchFieldNamed(m_spec.searchFields, AFieldName);
    const SearchTerm term = SearchColumnTerm(AFieldName, kind, AValue, AExact, QStringLiteral("sKey"),
                                             field ? field->FWords : db::TruthWords{});
    SqlParams params;
    // Some conditions are complete without a value; then nothing is bound.
    if (term.value)
        params.push_back({QStringLiteral("sKey"), *term.value});
    // The spaces around the condition keep it apart from the SELECT before it and the ORDER BY
    // that OpenListQuery appends.
    RefreshRecord(QStringLiteral(" WHERE ") + term.condition + QLatin1Char(' '), params);
}
