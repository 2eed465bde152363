/*
 * Registers the warehouse, partner and employee windows and two of the pickers' editors, and
 * supplies the helpers and the list window that joins a category tree to a grid. Selecting a tree
 * node leads through tvClassChange to ClassCondition, which turns the node and its descendants
 * into a WHERE clause for RefreshRecord. Pickers are reached through hooks that may be unset, and
 * a picked employee comes back through the shared dataset dm->fdSelectEmp.
 */
#include "masterdata/PartyRegistry.h"

#include "core/IMCode.h"
#include "core/MainForm.h"
#include "core/PickerHooks.h"
#include "core/MsgBox.h"
#include "core/ClassTree.h"
#include "core/UnitBaseInput.h"
#include "core/UnitDm.h"
#include "masterdata/Unit_ZlCkInfo.h"
#include "masterdata/PickerHooks.h"
#include "masterdata/Unit_ZlCustom.h"
#include "masterdata/Unit_ZlCustomEdit.h"
#include "masterdata/Unit_ZlEmployee.h"
#include "masterdata/Unit_ZlEmployeeEdit.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

void RegisterPartyWindows()
{
    RegisterTabWindow(QStringLiteral("TfrmZlCkInfo"), QStringLiteral("仓库设置"),
                      [] { return static_cast<QWidget *>(new TfrmZlCkInfo); });
    RegisterTabWindow(QStringLiteral("TfrmZlCustom"), QStringLiteral("客户供应商资料管理"),
                      [] { return static_cast<QWidget *>(new TfrmZlCustom); });
    RegisterTabWindow(QStringLiteral("TfrmZlEmployee"), QStringLiteral("员工资料管理"),
                      [] { return static_cast<QWidget *>(new TfrmZlEmployee); });
    // The pickers' "新增" opens these editors in add mode.
    SetPickerAddEditor(PickerEditor::Custom, [] {
        TfrmEditCustom ed(MainForm() ? MainForm()->MainWidget() : nullptr);
        ed.AddRecord();
    });
    SetPickerAddEditor(PickerEditor::Employee, [] {
        TfrmEditEmployee ed(MainForm() ? MainForm()->MainWidget() : nullptr);
        ed.AddRecord();
    });
}

namespace party {

// Without an installed hook the result is nullopt, so a caller must be ready to get no choice at
// all.
std::optional<QString> PickClass(const QString &classTable)
{
    if (!SelectClassHook)
        return std::nullopt;
    return SelectClassHook(classTable);
}

// The picker answers yes or no and leaves its choice as the current row of dm->fdSelectEmp. An
// unset hook, a refusal or no current row gives nullopt; a row with a blank name gives an empty
// string instead.
std::optional<QString> PickEmployeeName()
{
    if (!SelectEmpHook)
        return std::nullopt;
    std::optional<QString> name;
    try {
        if (SelectEmpHook() && dm->fdSelectEmp.isOpen() && dm->fdSelectEmp.recNo() >= 0)
            name = dm->fdSelectEmp.field(QStringLiteral("EmpName")).asString().trimmed();
    } catch (...) {
        // The shared dataset is closed on the failing path as well, so an error does not leave it
        // open for the next pick. The name is copied out before either close.
        dm->fdSelectEmp.close();
        throw;
    }
    dm->fdSelectEmp.close();
    return name;
}

// Cancel and a confirmed empty box both return an empty string, so callers cannot tell them apart.
// The active modal dialog becomes the parent, which keeps the prompt in front of it.
QString AskText(const QString &title, const QString &prompt)
{
    QWidget *parent = QApplication::activeModalWidget();
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, QString(), &ok);
    return ok ? text : QString();
}

// A non-null result has an open dataset behind its grid, so callers can read DBGrid without
// checking again. An unsuitable window type also ends as null, through the cast.
TfrmBaseBaseInfoManager *OpenListWindow(const QString &className)
{
    auto *w = qobject_cast<TfrmBaseBaseInfoManager *>(TabWindow(className));
    if (!w || !w->DBGrid->dataSet() || !w->DBGrid->dataSet()->isOpen())
        return nullptr;
    return w;
}

void CopyGridCaptions(const QString &listClass, const QList<QPair<QString, QLabel *>> &labels)
{
    // Captions are a courtesy: a list that cannot be read leaves the designed ones.
    try {
        TfrmBaseBaseInfoManager *list = OpenListWindow(listClass);
        if (!list)
            return;
        for (const auto &l : labels)
            if (l.second && list->DBGrid->hasColumn(l.first))
                l.second->setText(list->DBGrid->columnTitle(l.first));
    } catch (...) {
    }
}

// A closed query stays closed. If the key is gone after the reload, the cursor goes to the first
// row.
void ReloadAndLocate(db::Query &q, const QString &keyField, const QString &key)
{
    if (!q.isOpen())
        return;
    q.close();
    q.open();
    if (!q.locate(keyField, db::Value(key.trimmed())))
        q.first();
}

void Refuse(QWidget *form, const QString &message, const QString &control)
{
    WarnMsg(message, QStringLiteral("系统警告"));
    if (QWidget *w = control.isEmpty() ? nullptr : form->findChild<QWidget *>(control)) {
        // A disabled control cannot take the focus, but its text is still selected below.
        // Selecting it lets the next keystroke replace the refused entry.
        if (w->isEnabled())
            w->setFocus();
        if (auto *cb = qobject_cast<QComboBox *>(w)) {
            if (cb->isVisible())
                cb->showPopup();
        } else if (auto *le = qobject_cast<QLineEdit *>(w)) {
            le->selectAll();
        }
    }
    Abort();
}

namespace {

// Adds the node before its children and goes down the whole subtree. A node without a record adds
// no id, but its children are still visited.
void collectIds(const QTreeWidgetItem *node, QStringList &ids)
{
    if (const auto rec = classtree::nodeRecord(node))
        ids << QString::number(rec->MainKey);
    for (int i = 0; i < node->childCount(); ++i)
        collectIds(node->child(i), ids);
}

} // namespace

// No node, or one without a record, gives an empty condition and so the whole list. A node 3 with
// one child 7 gives " WHERE ClassID IN(3,7)".
QString ClassCondition(const QTreeWidgetItem *node)
{
    if (!node || !classtree::nodeRecord(node))
        return {};
    QStringList ids;
    collectIds(node, ids);
    // The ids come from the tree's own records (whole numbers), never from typed text.
    constexpr int kMaxIn = 1500;
    // Long id lists are split: 3200 ids become three IN lists of 1500, 1500 and 200 joined by OR.
    // The lists have no outer brackets, so an AND put behind them would bind to the last one
    // alone.
    QStringList parts;
    for (int i = 0; i < ids.size(); i += kMaxIn)
        parts << QStringLiteral("ClassID IN(") + ids.mid(i, kMaxIn).join(QLatin1Char(',')) + QLatin1Char(')');
    return QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" OR "));
}

void AddPickerButton(QLineEdit *edit, std::function<void()> onClick)
{
    QAction *a = edit->addAction(TfrmBase::buttonimg(0), QLineEdit::TrailingPosition);
    // The name is derived from the edit's, so "edtClass" gets "edtClassButton" and the action can
    // be found by name.
    a->setObjectName(edit->objectName() + QStringLiteral("Button"));
    QObject::connect(a, &QAction::triggered, edit, [onClick] { onClick(); });
}

} // namespace party

// ---- TfrmClassTreeList ---------------------------------------------------------------------

TfrmClassTreeList::TfrmClassTreeList(const TClassTreeSpec &spec, QWidget *parent)
    : TfrmBaseBaseInfoLeftManager(parent), m_tree(spec)
{
    // The tree sits at the left of the grid.
    auto *p1 = static_cast<QVBoxLayout *>(Panel1->layout());
    // Taking the grid out of the layout does not delete it; it stays a child of Panel1 until the
    // splitter adopts it below.
    p1->removeWidget(DBGrid);
    auto *split = new QSplitter(Qt::Horizontal, Panel1);
    split->setObjectName(QStringLiteral("Splitter1"));
    tvClass = new QTreeWidget(split);
    tvClass->setObjectName(QStringLiteral("tvClass"));
    tvClass->setHeaderHidden(true);
    split->addWidget(tvClass);
    split->addWidget(DBGrid);
    // Index 1 is the grid, which takes the extra width when the window grows.
    split->setStretchFactor(1, 1);
    split->setSizes({180, 800});
    p1->addWidget(split);

    TreeMenu = new QMenu(this);
    TreeMenu->setObjectName(QStringLiteral("TreeMenu"));
    N16 = TreeMenu->addAction(QStringLiteral("刷新类别"));
    N16->setObjectName(QStringLiteral("N16"));
    tvClass->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tvClass, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { TreeMenu->popup(tvClass->viewport()->mapToGlobal(p)); });

    N9 = MoreMenu->addAction(QStringLiteral("生成拼音简码"));
    N9->setObjectName(QStringLiteral("N9"));

    // The print button is the import here.
    btnPrint->setText(QStringLiteral("导入"));
    btnPrint->setEnabled(true);
    btnPrint->show();
    // Removes all receivers of the click, including any the base connected; otherwise one click
    // would start both the old action and the import.
    disconnect(btnPrint, &QToolButton::clicked, nullptr, nullptr);
    connect(btnPrint, &QToolButton::clicked, this, [this] {
        PrintRecord();
        btnPrintClick();
    });

    // Copied because the colour function outlives the constructor's spec reference. A row turns
    // grey when its state is false; a null state stays black.
    const QString stateField = spec.stateField;
    DBGrid->setRowColor([stateField](const db::DataSet &ds, int row) {
        if (!ds.hasField(stateField))
            return QColor();
        const db::Value v = ds.value(row, stateField);
        return !v.isNull() && !v.asBool() ? QColor(128, 128, 128) : QColor(Qt::black);
    });

    // Errors are shown here because an exception must not leave a slot and run into Qt's event
    // loop.
    connect(tvClass, &QTreeWidget::currentItemChanged, this, [this] {
        try {
            tvClassChange();
        } catch (const std::exception &e) {
            ErrMsg(ExceptionText(e));
        }
    });
    connect(btnClass, &QToolButton::clicked, this, &TfrmClassTreeList::btnClassClick);
    connect(N16, &QAction::triggered, this, &TfrmClassTreeList::N16Click);
    connect(N9, &QAction::triggered, this, &TfrmClassTreeList::N9Click);
}

// Without the blocker, filling the tree would fire tvClassChange and load the list once more than
// needed. The inner braces lift the block before the base runs, so later selections work.
void TfrmClassTreeList::FormShow()
{
    {
        // The base's show steps load the whole list, as the root selection would.
        QSignalBlocker block(tvClass);
        LoadClassTree(m_tree.classTable, tvClass);
    }
    TfrmBaseBaseInfoLeftManager::FormShow();
}

// A tree without a current item passes null on, which gives an empty condition and loads all rows.
void TfrmClassTreeList::tvClassChange()
{
    RefreshRecord(party::ClassCondition(tvClass->currentItem()));
}

// The tree is read again even when nothing was picked, since categories may have changed in the
// manager.
void TfrmClassTreeList::btnClassClick()
{
    // The category manager is the picker's window; its choice is not wanted here.
    party::PickClass(m_tree.classTable);
    N16Click();
}

void TfrmClassTreeList::N16Click()
{
    // The reload selects the root, which reloads the whole list.
    LoadClassTree(m_tree.classTable, tvClass);
}

// The empty condition drops the tree's filter, so imported rows show up whichever category is
// selected.
void TfrmClassTreeList::btnPrintClick()
{
    RunImport();
    RefreshRecord(QString());
}

void TfrmClassTreeList::N9Click()
{
    db::DataSet *ds = DBGrid->dataSet();
    if (!HasRows()) {
        WarnMsg(m_tree.noRowsForPinyin, QStringLiteral("系统警告"));
        return;
    }
    try {
        // All rows must be loaded before recordCount bounds the loop. Just the rows of the current
        // list get new codes, so a category filter limits the run.
        ds->fetchAll();
        std::vector<std::pair<QString, QString>> rows;
        for (int r = 0; r < ds->recordCount(); ++r)
            rows.emplace_back(ds->value(r, m_tree.codeField).asString().trimmed(),
                              GetIMCode(ds->value(r, m_tree.nameField).asString()).trimmed());
        db::Connection &conn = dm->fdCon;
        // All rows or none: a failure part way leaves the stored codes as they were.
        db::Transaction tr(conn);
        // Table and column names cannot be bound as parameters, so they come from the window's
        // spec; the values are bound.
        const QString sql = QStringLiteral("UPDATE %1 SET IMCODE=:p1 WHERE %2=:p2")
                                .arg(m_tree.dataTable, m_tree.codeField);
        for (const auto &row : rows)
            conn.execute(sql, {{QStringLiteral("p1"), row.second}, {QStringLiteral("p2"), row.first}});
        tr.commit();
        TipMsg(m_tree.pinyinDone, QStringLiteral("友情提示"));
    } catch (const std::exception &e) {
        TipMsg(QStringLiteral("错误:") + masterdata::ErrorText(e), QStringLiteral("友情提示"));
    }
    // Runs after success and failure alike, so the list ends on its first row either way.
    if (ds->isOpen())
        ds->first();
}
