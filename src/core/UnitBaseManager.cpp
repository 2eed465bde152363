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
#include <QFileDialog>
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

void TDropDownComboBox::showPopup()
{
    Q_EMIT dropDown();
    QComboBox::showPopup();
}

void TDropDownComboBox::addSearchField(const QString &caption, const QString &column)
{
    addItem(caption, QVariant::fromValue(TFieldObj{column, caption}));
}

void TDropDownComboBox::refill(const std::function<void()> &fill)
{
    const QString cur = currentText();
    QSignalBlocker block(this);
    clear();
    fill();
    setCurrentIndex(findText(cur));
}

TWaitCursor::TWaitCursor()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

TWaitCursor::~TWaitCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

// ---- TfrmBaseManager -------------------------------------------------------------------------

TfrmBaseManager::TfrmBaseManager(QWidget *parent) : TfrmBase(parent)
{
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmBaseManager::LoadGridSetup(ui::DataGrid *grid, const QString &table, const QString &captionFlag,
                                    const QString &rightsKey)
{
    GetDBGridCol(objectName(), grid);
    if (dm && !table.isEmpty()) {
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
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ttBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    return bar;
}

void TfrmBaseManager::EndToolBar(QVBoxLayout *column, QWidget *bar)
{
    static_cast<QHBoxLayout *>(bar->layout())->addStretch(1);
    column->addWidget(bar);
}

QToolButton *TfrmBaseManager::AddToolButton(QWidget *bar, const QString &name, const QString &caption)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    if (bar->layout())
        bar->layout()->addWidget(b);
    return b;
}

bool TfrmBaseManager::ButtonActs(const QToolButton *b, bool needVisible)
{
    return b && b->isEnabled() && (!needVisible || !b->isHidden());
}

ui::DataGrid *TfrmBaseManager::NewListGrid(QWidget *parent, const QString &name)
{
    auto *grid = new ui::DataGrid(parent);
    grid->setObjectName(name);
    grid->setFooterVisible(true);
    grid->setFontSize(FontSize);
    return grid;
}

void TfrmBaseManager::AttachPopupMenu(ui::DataGrid *grid, QMenu *menu)
{
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [grid, menu](const QPoint &p) { menu->popup(grid->viewport()->mapToGlobal(p)); });
}

QAction *TfrmBaseManager::AddMoreMenu(QToolButton *moreButton, QMenu *&moreMenu, const QString &actionName)
{
    moreMenu = new QMenu(this);
    moreMenu->setObjectName(QStringLiteral("MoreMenu"));
    QAction *a = moreMenu->addAction(QStringLiteral("表格列设置"));
    a->setObjectName(actionName);
    moreButton->setMenu(moreMenu);
    moreButton->setPopupMode(QToolButton::InstantPopup);
    return a;
}

QAction *TfrmBaseManager::AddGatedAction(QMenu *menu, const QString &name, const QString &text,
                                         const QKeySequence &shortcut, QToolButton *gate,
                                         bool needVisible)
{
    auto *a = new QAction(text, this);
    a->setObjectName(name);
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    menu->addAction(a);
    connect(a, &QAction::triggered, this, [gate, needVisible] {
        if (ButtonActs(gate, needVisible))
            gate->click();
    });
    return a;
}

void TfrmBaseManager::FormClose()
{
    try {
        if (IMainForm *mf = MainForm())
            mf->CloseMPISheet(this);
    } catch (...) {
    }
    setAttribute(Qt::WA_DeleteOnClose, true);
}

void TfrmBaseManager::closeEvent(QCloseEvent *e)
{
    if (!m_closing) {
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
    QFileDialog dlg(this, QStringLiteral("导出EXCEL"), QString(), QStringLiteral("Excel文件类型 (*.xlsx)"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("xlsx"));
    // Existing names are refused by the export itself, not overwritten after a question.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().first();
}

void TfrmBaseManager::OpenExportedFile(const QString &path)
{
    sys::openUrlOrFile(path);
}

void TfrmBaseManager::ToExcel(ui::DataGrid *DBGrid, db::DataSet *ADataSet, const QString &ASheetName)
{
    if (!ADataSet || !ADataSet->isOpen() || ADataSet->isEmpty()) {
        WarnMsg(QStringLiteral("没有数据可导出。"));
        return;
    }
    QString path = ChooseExportFile().trimmed();
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    if (QFileInfo::exists(path)) {
        WarnMsg(QStringLiteral("该文件名已经存在了，请输入其它的文件名。"));
        return;
    }
    if (!DataToExcel(DBGrid, ADataSet, ASheetName, path)) {
        ErrMsg(QStringLiteral("导出文件失败，请您重新试一下次。"));
        return;
    }
    if (AskMsg(QStringLiteral("文件已经成功导出，是否现在打开该文件？")))
        OpenExportedFile(path);
}

// ---- TfrmBaseBaseInfoManager -----------------------------------------------------------------

TfrmBaseBaseInfoManager::TfrmBaseBaseInfoManager(QWidget *parent) : TfrmBaseManager(parent)
{
    MainLayout = NewWindowColumn();
    ttBar = NewToolBar();
    btnClass = AddToolButton(ttBar, QStringLiteral("btnClass"), QStringLiteral(" 分类操作 "));
    btnAdd = AddToolButton(ttBar, QStringLiteral("btnAdd"), QStringLiteral("       新增       "));
    btnMod = AddToolButton(ttBar, QStringLiteral("btnMod"), QStringLiteral("修改"));
    btnDel = AddToolButton(ttBar, QStringLiteral("btnDel"), QStringLiteral("删除"));
    btnView = AddToolButton(ttBar, QStringLiteral("btnView"), QStringLiteral("查看"));
    btnRefresh = AddToolButton(ttBar, QStringLiteral("btnRefresh"), QStringLiteral("刷新"));
    btnExcel = AddToolButton(ttBar, QStringLiteral("btnExcel"), QStringLiteral("导出"));
    btnPrint = AddToolButton(ttBar, QStringLiteral("btnPrint"), QStringLiteral("打印"));
    btnSet = AddToolButton(ttBar, QStringLiteral("btnSet"), QStringLiteral("更多"));
    btnClose = AddToolButton(ttBar, QStringLiteral("btnClose"), QStringLiteral("退出"));
    btnView->hide();
    btnPrint->setEnabled(false);
    btnPrint->hide();
    EndToolBar(MainLayout, ttBar);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *p1 = new QVBoxLayout(Panel1);
    p1->setContentsMargins(0, 0, 0, 0);
    DBGrid = NewListGrid(Panel1, QStringLiteral("DBGrid"));
    p1->addWidget(DBGrid);
    MainLayout->addWidget(Panel1, 1);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    N1 = AddGatedAction(PopupMenu, QStringLiteral("N1"), QStringLiteral("新增记录"), QKeySequence(QStringLiteral("Ctrl+A")), btnAdd, true);
    N2 = AddGatedAction(PopupMenu, QStringLiteral("N2"), QStringLiteral("修改记录"), QKeySequence(QStringLiteral("Ctrl+M")), btnMod, true);
    N3 = AddGatedAction(PopupMenu, QStringLiteral("N3"), QStringLiteral("删除记当"), QKeySequence(QStringLiteral("Ctrl+D")), btnDel, true);
    N4 = AddGatedAction(PopupMenu, QStringLiteral("N4"), QStringLiteral("查看记录"), {}, btnView, true);
    N5 = AddGatedAction(PopupMenu, QStringLiteral("N5"), QStringLiteral("刷新记录"), {}, btnRefresh, true);
    PopupMenu->addSeparator();
    N6 = AddGatedAction(PopupMenu, QStringLiteral("N6"), QStringLiteral("导出EXCEL文件"), QKeySequence(QStringLiteral("Ctrl+E")), btnExcel, true);
    N7 = AddGatedAction(PopupMenu, QStringLiteral("N7"), QStringLiteral("打印报表"), {}, btnPrint, true);
    N7->setVisible(false);
    PopupMenu->addSeparator();
    N12 = AddGatedAction(PopupMenu, QStringLiteral("N12"), QStringLiteral("关闭当前窗口"), {}, btnClose, true);
    AttachPopupMenu(DBGrid, PopupMenu);

    N8 = AddMoreMenu(btnSet, MoreMenu, QStringLiteral("N8"));
    connect(N8, &QAction::triggered, this, &TfrmBaseBaseInfoManager::N8Click);

    connect(btnAdd, &QToolButton::clicked, this, [this] { AddRecord(); });
    connect(btnMod, &QToolButton::clicked, this, [this] { EditRecord(); });
    connect(btnDel, &QToolButton::clicked, this, [this] { DelRecord(); });
    connect(btnView, &QToolButton::clicked, this, [this] { ViewRecord(); });
    connect(btnRefresh, &QToolButton::clicked, this, [this] { RefreshRecord(QString()); });
    connect(btnExcel, &QToolButton::clicked, this,
            [this] { ToExcel(DBGrid, DBGrid->dataSet(), windowTitle().trimmed()); });
    connect(btnPrint, &QToolButton::clicked, this, [this] { PrintRecord(); });
    connect(btnClose, &QToolButton::clicked, this, [this] { close(); });
    connect(DBGrid, &ui::DataGrid::rowDoubleClicked, this, &TfrmBaseBaseInfoManager::DBGridDblClick);
}

TfrmBaseBaseInfoManager::~TfrmBaseBaseInfoManager()
{
    // The query belongs to the data module and is only closed.
    try {
        if (db::DataSet *ds = DBGrid->dataSet())
            ds->close();
    } catch (...) {
    }
}

void TfrmBaseBaseInfoManager::SetListSpec(const TListSpec &spec)
{
    m_spec = spec;
    if (spec.query) {
        m_designSql = spec.query->sql();
        DBGrid->setDataSet(spec.query);
    }
    if (!spec.columns.isEmpty())
        DBGrid->setColumns(spec.columns);
    for (const QString &f : spec.sumFields)
        DBGrid->setFooterType(f, ui::FooterValueType::Sum);
}

void TfrmBaseBaseInfoManager::AddRecord() {}
void TfrmBaseBaseInfoManager::EditRecord() {}
void TfrmBaseBaseInfoManager::DelRecord() {}
void TfrmBaseBaseInfoManager::ViewRecord() {}
void TfrmBaseBaseInfoManager::PrintRecord() {}

void TfrmBaseBaseInfoManager::RefreshRecord(const QString &AWhere, const SqlParams &AParams)
{
    if (!m_spec.query)
        return;
    ProgressWindow progress(QStringLiteral("下载数据"));
    OpenListQuery(AWhere.trimmed().isEmpty() ? QStringLiteral(" WHERE 1=1") : AWhere, AParams);
}

void TfrmBaseBaseInfoManager::OpenListQuery(const QString &AWhere, const SqlParams &AParams)
{
    db::Query *q = m_spec.query;
    if (!q)
        return;
    {
        TWaitCursor wait;
        q->close();
        q->setSql(GetSQLBeforeWhere(m_designSql) + AWhere + m_spec.orderBy);
        for (const auto &p : AParams)
            q->setParam(p.first, p.second);
        q->open();
        for (const QString &f : m_spec.priceFields)
            q->setDisplayFormat(f, PriceSet);
        for (const QString &f : m_spec.countFields)
            q->setDisplayFormat(f, CountSet);
        for (const QString &f : m_spec.moneyFields)
            q->setDisplayFormat(f, MoneySet);
    }
    DBGrid->viewport()->update();
}

bool TfrmBaseBaseInfoManager::HasRows() const
{
    db::DataSet *ds = DBGrid->dataSet();
    return ds && ds->isOpen() && !ds->isEmpty();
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
    m_shown = true;
    try {
        FormShow();
    } catch (const std::exception &ex) {
        ErrMsg(ExceptionText(ex));
    }
}

void TfrmBaseBaseInfoManager::FormClose()
{
    try {
        TfrmBaseManager::FormClose();
        SaveDBGridCol(objectName(), DBGrid);
    } catch (...) {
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

// ---- TfrmBaseBaseInfoLeftManager -------------------------------------------------------------

TfrmBaseBaseInfoLeftManager::TfrmBaseBaseInfoLeftManager(QWidget *parent)
    : TfrmBaseBaseInfoManager(parent)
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
    cbbField = new TDropDownComboBox(Panel2);
    cbbField->setObjectName(QStringLiteral("cbbField"));
    cbbField->setMinimumWidth(120);
    auto *keyLabel = new QLabel(QStringLiteral("查询内容"), Panel2);
    keyLabel->setObjectName(QStringLiteral("edtKeyLabel"));
    edtKey = new QLineEdit(Panel2);
    edtKey->setObjectName(QStringLiteral("edtKey"));
    keyLabel->setBuddy(edtKey);
    cbxLike = new QCheckBox(QStringLiteral("精确查询"), Panel2);
    cbxLike->setObjectName(QStringLiteral("cbxLike"));
    btnSearch = new QToolButton(Panel2);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setText(QStringLiteral("查找(&S)"));
    for (QWidget *w : {static_cast<QWidget *>(Label1), static_cast<QWidget *>(cbbField),
                       static_cast<QWidget *>(keyLabel), static_cast<QWidget *>(edtKey),
                       static_cast<QWidget *>(cbxLike), static_cast<QWidget *>(btnSearch)})
        row->addWidget(w);
    row->addStretch(1);
    MainLayout->insertWidget(1, Panel2);

    cbbField->installEventFilter(this);
    edtKey->installEventFilter(this);
    KeepEnterKey(edtKey);
    connect(cbbField, &TDropDownComboBox::dropDown, this, &TfrmBaseBaseInfoLeftManager::cbbFieldDropDown);
    connect(btnSearch, &QToolButton::clicked, this, &TfrmBaseBaseInfoLeftManager::btnSearchClick);
}

void TfrmBaseBaseInfoLeftManager::AddSearchField(const QString &caption, const QString &column)
{
    cbbField->addSearchField(caption, column);
}

void TfrmBaseBaseInfoLeftManager::FillSearchField()
{
    for (const TFieldObj &f : ListSpec().searchFields)
        AddSearchField(f.FChName, f.FEnName);
}

void TfrmBaseBaseInfoLeftManager::cbbFieldDropDown()
{
    // Refilled on every drop-down; the chosen caption stays chosen.
    cbbField->refill([this] { FillSearchField(); });
}

QSplitter *TfrmBaseBaseInfoLeftManager::StartClassTree(QTreeWidget *&tree)
{
    static_cast<QVBoxLayout *>(Panel1->layout())->removeWidget(DBGrid);
    auto *split = new QSplitter(Qt::Horizontal, Panel1);
    split->setObjectName(QStringLiteral("Splitter1"));
    tree = new QTreeWidget(split);
    tree->setObjectName(QStringLiteral("tvClass"));
    tree->setHeaderHidden(true);
    return split;
}

void TfrmBaseBaseInfoLeftManager::EndClassTree(QSplitter *split, QTreeWidget *tree, QWidget *right)
{
    split->addWidget(tree);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({180, 800});
    static_cast<QVBoxLayout *>(Panel1->layout())->addWidget(split);
}

bool TfrmBaseBaseInfoLeftManager::eventFilter(QObject *obj, QEvent *ev)
{
    if (ev->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(ev);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (obj == cbbField) {
            if (enter)
                edtKey->setFocus();
            return true;  // the list cannot be typed into
        }
        if (obj == edtKey && enter) {
            btnSearchClick();
            return true;
        }
    }
    return TfrmBaseBaseInfoManager::eventFilter(obj, ev);
}

void TfrmBaseBaseInfoLeftManager::btnSearchClick()
{
    if (cbbField->currentText().trimmed().isEmpty() || cbbField->currentIndex() < 0) {
        TipMsg(QStringLiteral("请选择查询字段。"));
        if (cbbField->isVisible())
            cbbField->showPopup();
        return;
    }
    const TFieldObj f = cbbField->currentData().value<TFieldObj>();
    SearchByField(f.FEnName.trimmed(), edtKey->text().trimmed(), cbxLike->isChecked());
}

void TfrmBaseBaseInfoLeftManager::SearchByField(const QString &AFieldName, const QString &AValue, bool AExact)
{
    if (AValue.isEmpty()) {
        RefreshRecord(QString());
        return;
    }
    // The column comes from the list's own field list; anything else is refused.
    if (!IsSqlIdentifier(AFieldName))
        return;
    if (cbbField->currentText().contains(QStringLiteral("日期"))) {
        if (!IsDateStr(AValue)) {
            WarnMsg(QStringLiteral("日期非法，请重新输入。格式如：2011-01-01"));
            return;
        }
        RefreshRecord(QStringLiteral(" WHERE ") + AFieldName + QStringLiteral(" BETWEEN :sKey AND :sKey "),
                      {{QStringLiteral("sKey"), db::Value(AValue)}});
        return;
    }
    if (AExact)
        RefreshRecord(QStringLiteral(" WHERE ") + AFieldName + QStringLiteral(" = :sKey "),
                      {{QStringLiteral("sKey"), db::Value(AValue)}});
    else
        RefreshRecord(QStringLiteral(" WHERE ") + AFieldName + QStringLiteral(" LIKE :sKey ESCAPE '\\' "),
                      {{QStringLiteral("sKey"), db::Value(QLatin1Char('%') + EscapeLike(AValue) + QLatin1Char('%'))}});
}
