/*
 * Shows the operators from dm->fdUser in a grid and the selected operator's rights as a check
 * tree, and lets both be changed. A row change runs LoadRights, which reads the records and has
 * FillRightsTree build the nodes; saving walks the nodes back into key and value pairs. m_treeCode
 * names the operator whose rights the tree holds and is empty while it holds none, which is how
 * selecting and saving know when a reload is due. The constructor reads no data: FormShow opens
 * the list.
 */
#include "shell/Unit_UserManager.h"

#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "core/Unit_Process.h"
#include "platform/db/Error.h"
#include "platform/ui/CheckTree.h"
#include "platform/ui/DataGrid.h"
#include "shell/Unit_EditUser.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// The slot where FillRightsTree stores the whole record on its node and NodeRecord finds it again.
constexpr int kRecordRole = Qt::UserRole + 1;
} // namespace

TfrmUserManager::TfrmUserManager(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmUserManager"));
    setWindowTitle(QStringLiteral("操作员权限管理"));

    // The buttons are made without a parent; they pass to this window when the toolbar layout is
    // added to its main layout.
    auto button = [](const char *name, const QString &text) {
        auto *b = new QPushButton(text);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    btnAdd = button("btnAdd", QStringLiteral("      新建      "));
    btnEdit = button("btnEdit", QStringLiteral("修改"));
    btnDel = button("btnDel", QStringLiteral("删除"));
    btnRefresh = button("btnRefresh", QStringLiteral("刷新"));
    btnSaveRight = button("btnSaveRight", QStringLiteral("保存权限"));
    btnSelectAll = button("btnSelectAll", QStringLiteral("全选"));
    btnClearAll = button("btnClearAll", QStringLiteral("全清"));
    btnExit = button("btnExit", QStringLiteral("退出"));
    auto *toolbar = new QHBoxLayout;
    for (QPushButton *b : {btnAdd, btnEdit, btnDel, btnRefresh, btnSaveRight, btnSelectAll, btnClearAll, btnExit})
        toolbar->addWidget(b);
    toolbar->addStretch();

    // The list grid of the other lists: read only, whole rows, the state as a check box.
    DBGrid = new ui::DataGrid;
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setCheckBoxField(QStringLiteral("USESTATE"));

    tvQX = new CheckTree;
    tvQX->setObjectName(QStringLiteral("tvQX"));
    rbExpand = new QRadioButton(QStringLiteral("全部展开"));
    rbExpand->setObjectName(QStringLiteral("rbExpand"));
    rbCollapse = new QRadioButton(QStringLiteral("全部收缩"));
    rbCollapse->setObjectName(QStringLiteral("rbCollapse"));
    auto *treeBox = new QWidget;
    auto *treeLayout = new QVBoxLayout(treeBox);
    auto *radios = new QHBoxLayout;
    radios->addWidget(rbExpand);
    radios->addWidget(rbCollapse);
    radios->addStretch();
    treeLayout->addLayout(radios);
    treeLayout->addWidget(tvQX);

    auto *split = new QSplitter;
    split->addWidget(DBGrid);
    split->addWidget(treeBox);
    auto *main = new QVBoxLayout(this);
    main->addLayout(toolbar);
    main->addWidget(split, 1);

    // Every handler shows its own errors: nothing may cross the event loop.
    auto guarded = [](auto fn) {
        // The returned lambda takes no arguments, so whatever the signal passes is dropped. It
        // holds its own copy of fn, as it outlives the constructor.
        return [fn] {
            try {
                fn();
            } catch (const std::exception &e) {
                ErrMsg(QString::fromStdString(e.what()));
            }
        };
    };
    connect(btnAdd, &QPushButton::clicked, this, guarded([this] { btnAddClick(); }));
    connect(btnEdit, &QPushButton::clicked, this, guarded([this] { btnEditClick(); }));
    connect(btnDel, &QPushButton::clicked, this, guarded([this] { btnDelClick(); }));
    connect(btnRefresh, &QPushButton::clicked, this, guarded([this] { btnRefreshClick(); }));
    connect(btnSaveRight, &QPushButton::clicked, this, guarded([this] { btnSaveRightClick(); }));
    connect(btnSelectAll, &QPushButton::clicked, this, guarded([this] { btnSelectAllClick(); }));
    connect(btnClearAll, &QPushButton::clicked, this, guarded([this] { btnClearAllClick(); }));
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    // toggled also fires with false on the radio button that gives way, so only the one being
    // switched on may act.
    connect(rbExpand, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            tvQX->expandAll();
    });
    connect(rbCollapse, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            tvQX->collapseAll();
    });
    // The tree always shows the current operator: a keyboard move loads his rights like a click,
    // so saving can never write one operator's tree onto another.
    connect(DBGrid, &ui::DataGrid::currentRowChanged, this, guarded([this] { LoadRights(SelectedCode()); }));
}

// The query belongs to dm and not to this window, so the grid lets go of it before being
// destroyed. This also covers a window that is deleted without a close event.
TfrmUserManager::~TfrmUserManager()
{
    DBGrid->setDataSet(nullptr);
}

// Pairs with StateToCanPop: 1 is checked, 2 partly checked, anything else unchecked. A stored
// value such as 5 therefore shows as unchecked and is saved back as 0.
Qt::CheckState TfrmUserManager::CanPopToState(int canPop)
{
    switch (canPop) {
    case 1:
        return Qt::Checked;
    case 2:
        return Qt::PartiallyChecked;
    default:
        return Qt::Unchecked;
    }
}

int TfrmUserManager::StateToCanPop(Qt::CheckState state)
{
    switch (state) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

// Gives nullopt for a null item and for a node without a stored record, so SaveRights can skip
// such nodes.
std::optional<admin::TNoteRecord> TfrmUserManager::NodeRecord(const QTreeWidgetItem *item)
{
    if (!item)
        return std::nullopt;
    const QVariant v = item->data(0, kRecordRole);
    if (!v.canConvert<admin::TNoteRecord>())
        return std::nullopt;
    return v.value<admin::TNoteRecord>();
}

bool TfrmUserManager::loggedInIsAdmin() const
{
    return admin::IsAdminCode(strUserCode);
}

// False for an administrator, whoever is selected. Otherwise the codes are compared without regard
// to case or outer blanks, so "A01" and "a01 " are the same operator. With no row selected the
// code is empty and differs from that of a logged-in operator.
bool TfrmUserManager::actsOnOther() const
{
    return !loggedInIsAdmin() &&
           SelectedCode().toLower() != strUserCode.trimmed().toLower();
}

void TfrmUserManager::reopenUsers()
{
    db::Query &q = dm->fdUser;
    // Must be read before the query closes, since SelectedCode returns an empty string for a
    // closed query.
    const QString keep = SelectedCode();
    q.close();
    q.open();
    q.setDisplayLabel(QStringLiteral("USERCODE"), QStringLiteral("操作员编码"));
    q.setDisplayLabel(QStringLiteral("USERNAME"), QStringLiteral("操作员名称"));
    q.setDisplayLabel(QStringLiteral("USESTATE"), QStringLiteral("状态"));
    q.setDisplayLabel(QStringLiteral("USERNOTE"), QStringLiteral("描述说明"));
    {
        // The reload alone selects no operator: SelectRow below does, loading his rights once.
        const QSignalBlocker quiet(DBGrid);
        DBGrid->setDataSet(&q);
        // Hashes and hint entries are never shown.
        DBGrid->setColumns({{QStringLiteral("USERCODE"), QStringLiteral("操作员编码")},
                            {QStringLiteral("USERNAME"), QStringLiteral("操作员名称")},
                            {QStringLiteral("USESTATE"), QStringLiteral("状态")},
                            {QStringLiteral("USERNOTE"), QStringLiteral("描述说明")}});
    }
    // Starts from the first row, or -1 for an empty list, and moves to the operator selected
    // before if he is still there. After a deletion his code is not found and the first row stays.
    int row = q.recordCount() > 0 ? 0 : -1;
    for (int r = 0; r < q.recordCount() && !keep.isEmpty(); ++r)
        if (q.value(r, QStringLiteral("USERCODE")).asString().trimmed() == keep)
            row = r;
    SelectRow(row);
}

void TfrmUserManager::FormShow()
{
    reopenUsers();
    // Loads even if the code is unchanged, because SelectRow skips a tree that already belongs to
    // the selected operator.
    LoadRights(SelectedCode());
}

// A row outside the grid, such as -1 from an empty list, clears the selection, the tree and
// m_treeCode together, so no rights stay on show without an owner.
void TfrmUserManager::SelectRow(int row)
{
    if (row < 0 || row >= DBGrid->rowCount()) {
        DBGrid->selectionModel()->clearCurrentIndex();
        DBGrid->clearSelection();
        tvQX->clear();
        m_treeCode.clear();
        return;
    }
    DBGrid->setCurrentRow(row);
    dm->fdUser.setRecNo(row);
    // If setting the row has already loaded the rights through currentRowChanged, the codes match
    // and they are not read twice.
    if (m_treeCode != SelectedCode())
        LoadRights(SelectedCode());
}

// Uses the grid's row number as the record number, so both must keep the same order. Returns an
// empty string when the query is closed or no valid row is current.
QString TfrmUserManager::SelectedCode() const
{
    const db::Query &q = dm->fdUser;
    const int row = DBGrid->currentRow();
    if (!q.isOpen() || row < 0 || row >= q.recordCount())
        return {};
    return q.value(row, QStringLiteral("USERCODE")).asString().trimmed();
}

QString TfrmUserManager::SelectedName() const
{
    const db::Query &q = dm->fdUser;
    const int row = DBGrid->currentRow();
    if (!q.isOpen() || row < 0 || row >= q.recordCount())
        return {};
    return q.value(row, QStringLiteral("USERNAME")).asString().trimmed();
}

void TfrmUserManager::LoadRights(const QString &code)
{
    if (code.trimmed().isEmpty())
        return;
    ProgressWindow progress(QString{}, false);
    tvQX->clear();
    // Cleared before the read and set only after the tree is filled: if the read throws, the empty
    // tree belongs to nobody and the next save loads it again.
    m_treeCode.clear();
    const std::vector<admin::TNoteRecord> rows = admin::LoadRights(dm->fdCon, code);
    FillRightsTree(rows);
    m_treeCode = code.trimmed();
}

// Needs parents before children, as a parent is looked up among the nodes added so far; UpKey 0
// marks a top node. If a row with UpKey 2 comes before the row with MainKey 2, it is left out.
void TfrmUserManager::FillRightsTree(const std::vector<admin::TNoteRecord> &rows)
{
    tvQX->setUpdatesEnabled(false);
    tvQX->clear();
    QHash<int, QTreeWidgetItem *> byKey;
    for (const admin::TNoteRecord &r : rows) {
        QTreeWidgetItem *parent = nullptr;
        if (r.UpKey != 0) {
            parent = byKey.value(r.UpKey, nullptr);
            if (!parent)
                continue;   // its parent was not added: the row and those below it are skipped
        }
        QTreeWidgetItem *item = tvQX->addNode(parent, r.ModuleChName, CanPopToState(r.IsPop));
        item->setData(0, kRecordRole, QVariant::fromValue(r));
        byKey.insert(r.MainKey, item);
    }
    tvQX->setUpdatesEnabled(true);
}

// Writes whatever the tree holds under the given code, so the caller must first make sure the tree
// is that operator's. Errors become false and the caller shows the message.
bool TfrmUserManager::SaveRights(const QString &code)
{
    std::vector<admin::RightValue> values;
    for (QTreeWidgetItem *item : tvQX->allNodes())
        if (const auto rec = NodeRecord(item))
            values.push_back({rec->MainKey, StateToCanPop(CheckTree::nodeState(item))});
    // An empty tree counts as a failure, so an empty set of rights is not written.
    if (values.empty())
        return false;
    try {
        admin::SaveRights(dm->fdCon, code, values);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Checks neither rights nor the built-in account; btnDelClick does both and asks for confirmation
// before calling it.
bool TfrmUserManager::DeleteOperator(const QString &code)
{
    try {
        admin::DeleteOperator(dm->fdCon, code);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TfrmUserManager::btnAddClick()
{
    {
        // The inner block destroys the dialog before the list is read again, which happens
        // whatever the dialog's outcome.
        TfrmEditUser dlg;
        dlg.AddUser();
    }
    reopenUsers();
}

void TfrmUserManager::btnEditClick()
{
    const QString code = SelectedCode();
    if (code.isEmpty()) {
        WarnMsg(QStringLiteral("请选中表格中的操作员。"));
        return;
    }
    // An operator who is not an administrator may still edit his own entry.
    if (actsOnOther()) {
        WarnMsg(QStringLiteral("您不是系统管理员，不能修改其它操作员信息。"));
        return;
    }
    {
        TfrmEditUser dlg;
        dlg.EditUser(code);
    }
    reopenUsers();
}

void TfrmUserManager::btnDelClick()
{
    const QString code = SelectedCode();
    if (code.isEmpty()) {
        WarnMsg(QStringLiteral("请选择一个操作员。"));
        return;
    }
    if (!loggedInIsAdmin()) {
        WarnMsg(QStringLiteral("不是系统管理员，不能删除操作员，请用系统管理员登陆再操作。"));
        return;
    }
    if (admin::IsAdminCode(code)) {
        WarnMsg(QStringLiteral("系统内置的管理员帐号不能删除。"));
        return;
    }
    if (!AskMsg(QStringLiteral("确定要从系统中删除操作员：") + SelectedName() + QStringLiteral(" 吗？")))
        return;
    if (DeleteOperator(code)) {
        PlainMsg(QStringLiteral("已成功删除该操作员。"));
        tvQX->clear();
        // With the owner cleared, the SelectRow call inside reopenUsers loads the rights of
        // whichever operator is selected next.
        m_treeCode.clear();
        reopenUsers();
    } else {
        ErrMsg(QStringLiteral("删除失败，请重试。"));
    }
}

// Catches database errors itself to show their operatorText(); other exceptions go on to the
// guarded wrapper, which shows what().
void TfrmUserManager::btnRefreshClick()
{
    try {
        reopenUsers();
    } catch (const db::Error &e) {
        ErrMsg(e.operatorText());
    }
}

void TfrmUserManager::btnSaveRightClick()
{
    const QString code = SelectedCode();
    if (code.isEmpty())
        return;
    // The built-in administrator's rights cannot be changed, not even by himself.
    if (admin::IsAdminCode(code)) {
        WarnMsg(QStringLiteral("当前选中的为系统管理员，不能更改权限。"));
        return;
    }
    if (actsOnOther()) {
        WarnMsg(QStringLiteral("您不是系统管理员，不能修改其它操作员信息，请联系管理员来操作。"));
        return;
    }
    // Only the administrator grants rights: an operator may not widen his own.
    if (!admin::IsAdminCode(strUserCode)) {
        WarnMsg(QStringLiteral("您不是系统管理员，不能修改操作员权限，请联系管理员来操作。"));
        return;
    }
    if (!AskMsg(QStringLiteral("确定要更改操作员：") + SelectedName() + QStringLiteral(" 的权限吗？")))
        return;
    // They differ when the last load failed. The stored rights are then read first, and if that
    // throws, nothing is saved.
    if (m_treeCode != code)
        LoadRights(code);   // never save one operator's marks onto another
    if (SaveRights(code))
        PlainMsg(QStringLiteral("操作员权限已分配成功，该操作员在下次登陆系统后设置方可生效。"));
    else
        ErrMsg(QStringLiteral("保存操作员权限失败，请重试。"));
}

void TfrmUserManager::btnSelectAllClick()
{
    if (actsOnOther()) {
        WarnMsg(QStringLiteral("您不是系统管理员，不能更改其它操作员信息，请联系管理员来操作。"));
        return;
    }
    if (admin::IsAdminCode(SelectedCode())) {
        WarnMsg(QStringLiteral("当前选中的为系统管理员，具有最高权限，不需再执行此操作。"));
        return;
    }
    // Changes only the marks on screen; nothing is stored until the rights are saved.
    tvQX->setAllStates(Qt::Checked);
}

void TfrmUserManager::btnClearAllClick()
{
    if (actsOnOther()) {
        WarnMsg(QStringLiteral("您不是管理员，不能更改其它操作员信息，请联系管理员来操作。"));
        return;
    }
    if (admin::IsAdminCode(SelectedCode())) {
        WarnMsg(QStringLiteral("系统管理员为内置账号，不能修改权限。"));
        return;
    }
    tvQX->setAllStates(Qt::Unchecked);
}

void TfrmUserManager::closeEvent(QCloseEvent *event)
{
    // The grid is detached first so that it does not keep showing a query that is being closed.
    DBGrid->setDataSet(nullptr);
    if (dm)
        dm->fdUser.close();
    TfrmBase::closeEvent(event);
    Q_EMIT closed();
    // As a tab of the main window: remove the tab and free the window.
    if (!TabWindowClass(this).isEmpty()) {
        if (IMainForm *mf = MainForm())
            mf->CloseMPISheet(this);
        // Deletion waits for the event loop, because this object is still inside its own close
        // handler.
        deleteLater();
    }
}
