/*
 * Holds what the master-data lists and editors share: picker access, refusals, automatic codes,
 * renames, deletes and the list window with a category tree. The helpers keep no state of their
 * own; callers pass in the controls, the query and callbacks for the step that differs by table,
 * and many helpers turn exceptions into messages. In the list window, a new tree selection or a
 * change to the category table runs tvClassChange, which reloads the grid for the selected node's
 * subtree.
 */
#include "masterdata/PartyWindows.h"

#include "core/MainForm.h"
#include "core/PickerHooks.h"
#include "core/Rights.h"
#include "core/MsgBox.h"
#include "core/ClassTree.h"
#include "core/UnitBaseInput.h"
#include "core/UnitDm.h"
#include "masterdata/PickerCommon.h"
#include "platform/db/Query.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace party {

std::optional<QString> PickClass(const QString &classTable)
{
    if (!SelectClassHook)
        return std::nullopt;
    return SelectClassHook(classTable);
}

// The hook's yes is not enough: the picker's dataset must also be open and stand on a row.
// Otherwise the result is nullopt, which differs from the empty string a blank name gives.
std::optional<QString> PickEmployeeName()
{
    if (!SelectEmpHook)
        return std::nullopt;
    std::optional<QString> name;
    try {
        if (SelectEmpHook() && dm->fdSelectEmp.isOpen() && dm->fdSelectEmp.recNo() >= 0)
            name = dm->fdSelectEmp.field(QStringLiteral("EmpName")).asString().trimmed();
    } catch (...) {
        dm->fdSelectEmp.close();
        throw;
    }
    // Closed after the name is copied, since the field is read from the open dataset.
    dm->fdSelectEmp.close();
    return name;
}

// Returns an empty string for Cancel too; RenameKeyFromBox relies on this and treats it as nothing
// to do.
QString AskText(const QString &title, const QString &prompt)
{
    QWidget *parent = QApplication::activeModalWidget();
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, QString(), &ok);
    return ok ? text : QString();
}

// Null also covers a window that exists but has no open dataset, so CopyGridCaptions needs one
// test before it reads columns.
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

// The key is trimmed before the search. A key no longer in the result puts the cursor on the first
// row, and a closed query is not opened.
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
    WarnMsg(message);
    // The control is looked up by object name; an empty or unknown name means the message appears
    // and no control is touched.
    if (QWidget *w = control.isEmpty() ? nullptr : form->findChild<QWidget *>(control)) {
        if (w->isEnabled())
            w->setFocus();
        // A combo box opens its list so that a choice can be made at once, but not while hidden.
        // An edit gets its text selected, ready to be overtyped.
        if (auto *cb = qobject_cast<QComboBox *>(w)) {
            if (cb->isVisible())
                cb->showPopup();
        } else if (auto *le = qobject_cast<QLineEdit *>(w)) {
            le->selectAll();
        }
    }
    Abort();
}

// An empty id list gives no WHERE at all and so the whole list, never an empty IN list, which
// would be invalid SQL.
QString ClassCondition(const QTreeWidgetItem *node)
{
    // The ids come from the tree's own records (whole numbers), never from typed text.
    const QList<int> ids = masterdata::ClassSubtreeIds(node);
    if (ids.isEmpty())
        return {};
    return QStringLiteral(" WHERE ") + masterdata::IdListCondition(QStringLiteral("ClassID IN("), ids);
}

// The field name is captured by value because the grid keeps the function after this call returns.
// A dataset without the field yields an invalid colour, and a null state counts as not stopped.
void GreyStoppedRows(ui::DataGrid *grid, const QString &stateField)
{
    grid->setRowColor([stateField](const db::DataSet &ds, int row) {
        if (!ds.hasField(stateField))
            return QColor();
        const db::Value v = ds.value(row, stateField);
        return !v.isNull() && !v.asBool() ? QColor(128, 128, 128) : QColor(Qt::black);
    });
}

void AddPickerButton(QLineEdit *edit, std::function<void()> onClick)
{
    QAction *a = edit->addAction(TfrmBase::buttonimg(0), QLineEdit::TrailingPosition);
    a->setObjectName(edit->objectName() + QStringLiteral("Button"));
    // The edit is the connection's context object, so the callback cannot run after the edit is
    // destroyed.
    QObject::connect(a, &QAction::triggered, edit, [onClick] { onClick(); });
}

QLineEdit *NewLineEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QComboBox *NewChoiceBox(QWidget *parent, const char *name, const QStringList &choices)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(choices);
    return c;
}

QPushButton *NewRenameButton(QWidget *parent, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QStringLiteral("btnEditCode"));
    // In a dialog, an auto-default button can be triggered by Enter; switching that off keeps
    // Enter in a field from starting a rename. The button starts hidden, so the form has to show
    // it where a rename makes sense.
    b->setAutoDefault(false);
    b->hide();
    return b;
}

void PutBesideCode(TfrmBaseInput *form, std::initializer_list<QWidget *> widgets)
{
    // takeRow detaches label and edit without deleting them, whereas removeRow would destroy both.
    // The edit must still be a row of BodyLayout here, and the rebuilt row goes in at the top.
    form->BodyLayout->takeRow(form->edtCode);
    auto *codeRow = new QHBoxLayout;
    codeRow->addWidget(form->edtCode, 1);
    for (QWidget *w : widgets)
        codeRow->addWidget(w);
    form->BodyLayout->insertRow(0, form->lblCode, codeRow);
}

// Only the setting 1 turns automatic codes on; any other value clears the box and leaves the code
// field alone.
void StartAutoCode(int setting, QCheckBox *box, QLineEdit *code, QWidget *name,
                   const std::function<QString()> &draw, const std::function<void()> &switchOff)
{
    if (setting != 1) {
        box->setChecked(false);
        return;
    }
    box->setChecked(true);
    // The focus moves to the name first, because disabling a focused code field would send the
    // focus on by itself.
    name->setFocus();
    code->setEnabled(false);
    code->setText(draw());
    if (code->text().isEmpty()) {
        // No code can be drawn: the operator types one, and the setting goes off.
        code->setEnabled(true);
        box->setChecked(false);
        switchOff();
    }
}

// Switching on locks the field and fills in a drawn code; switching off empties it for typing. The
// draw stands outside the try, so its errors reach the caller.
void ToggleAutoCode(QCheckBox *box, QLineEdit *code, int &setting, const QString &key,
                    const std::function<QString()> &draw)
{
    const bool on = box->isChecked();
    setting = on ? 1 : 0;
    try {
        masterdata::WriteSysSetString(key, on ? QStringLiteral("1") : QStringLiteral("0"));
    } catch (const std::exception &e) {
        // A failed write is reported, yet the form goes on in the new mode, as the setting was
        // already changed in memory.
        ErrMsg(masterdata::ErrorText(e));
    }
    code->setEnabled(!on);
    code->setText(on ? draw() : QString());
}

// Returns true only after the key was renamed. A cancelled or blank prompt and a false from rename
// end without a message; an InputError shows its own text, other errors get a prefix.
bool RenameKeyFromBox(const std::function<QString(const QString &, const QString &)> &ask,
                      const QString &title, const QString &prompt, QLineEdit *code,
                      const std::function<bool(const QString &, const QString &)> &rename,
                      const QString &done)
{
    const QString newKey = ask(title, prompt).trimmed();
    if (newKey.isEmpty())
        return false;
    try {
        if (!rename(code->text(), newKey))
            return false;
    } catch (const masterdata::InputError &e) {
        WarnMsg(e.message());
        return false;
    } catch (const std::exception &e) {
        TipMsg(QStringLiteral("错误：") + masterdata::ErrorText(e));
        return false;
    }
    // The field takes the new key only once the rename went through, so after a failure the form
    // still names the stored record.
    code->setText(newKey);
    TipMsg(done);
    return true;
}

// Returns false so that a save can report and leave in one statement. The box may be null for a
// form without one.
bool SaveFailed(const QString &text, QCheckBox *defaultBox)
{
    if (defaultBox)
        defaultBox->setChecked(false);
    WarnMsg(text);
    return false;
}

bool HasCurrentRow(const TfrmBaseManager &list, const db::Query &q, const QString &noRows)
{
    // Both tests are needed: the list can hold rows while the query stands on none, which shows as
    // a negative recNo.
    if (list.HasRows() && q.recNo() >= 0)
        return true;
    WarnMsg(noRows);
    return false;
}

// The menu pointer is handed back through the reference parameter, and the menu belongs to the
// window. The caller still has to connect the returned action.
QAction *AttachClassTreeMenu(QWidget *window, QTreeWidget *tree, QMenu *&menu, const QString &menuName,
                             const QString &itemName, const QString &text)
{
    menu = new QMenu(window);
    menu->setObjectName(menuName);
    QAction *refresh = menu->addAction(text);
    refresh->setObjectName(itemName);
    MarkRightsFree(refresh, QStringLiteral("reads the categories again"));
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The lambda copies the pointer, not the caller's reference to it. Qt gives the position in
    // viewport coordinates for a scroll area, hence the mapping through the viewport.
    QObject::connect(tree, &QWidget::customContextMenuRequested, menu,
                     [tree, menu](const QPoint &p) { menu->popup(tree->viewport()->mapToGlobal(p)); });
    return refresh;
}

// Errors derived from std::exception become a message; anything else thrown passes through to the
// caller.
void OpenEditor(const std::function<void()> &open)
{
    try {
        open();
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("打开窗体失败。") + ExceptionText(e));
    }
}

void DeleteFailed(const std::exception &e)
{
    ErrMsg(QStringLiteral("删除失败。错误信息：") + masterdata::ErrorText(e));
}

// Row numbers start at 0 and the old one is read before closing. If the last of five rows was
// deleted, row 4 becomes min(4, 3) = 3; after deleting row 1, the cursor stays at 1, on the record
// that followed. An empty result leaves the cursor alone.
void ReopenNear(db::Query &q)
{
    const int row = q.recNo();
    q.close();
    q.open();
    if (!q.isEmpty())
        q.setRecNo(std::min(row, q.recordCount() - 1));
}

// The use is checked before the question, so the operator is not asked about a record that cannot
// go. That check can be outdated by the time of the answer, so del should check again itself, as
// DeletePartner does. Refusal, cancel and failure all return without reloading.
void DeleteUnusedKey(db::Query &q, const QString &key, const std::function<QString(const QString &)> &findUse,
                     const QString &inUse, const QString &ask, const std::function<void(const QString &)> &del)
{
    try {
        if (!findUse(key).isEmpty()) {
            WarnMsg(inUse);
            return;
        }
        if (!AskMsg(ask))
            return;
        del(key);
    } catch (const masterdata::InputError &e) {
        WarnMsg(e.message());
        return;
    } catch (const std::exception &e) {
        DeleteFailed(e);
        return;
    }
    // The deleted row leaves the list; the cursor stays near where it was.
    ReopenNear(q);
}

} // namespace party

// ---- TfrmClassTreeList ---------------------------------------------------------------------

TfrmClassTreeList::TfrmClassTreeList(const TClassTreeSpec &spec, const TListSpec &list, QWidget *parent)
    : TfrmBaseBaseInfoManager(parent), m_tree(spec)
{
    SetListSpec(list);
    // The tree sits at the left of the grid.
    QSplitter *split = StartClassTree(tvClass);
    EndClassTree(split, tvClass, DBGrid);

    N16 = party::AttachClassTreeMenu(this, tvClass, TreeMenu, QStringLiteral("TreeMenu"), QStringLiteral("N16"),
                                     QStringLiteral("刷新类别"));

    N9 = MoreMenu->addAction(QStringLiteral("生成拼音简码"));
    N9->setObjectName(QStringLiteral("N9"));

    // The print button is the import here.
    btnPrint->setText(QStringLiteral("导入"));
    btnPrint->setEnabled(true);
    btnPrint->show();
    // Clears every receiver of the click, so the button no longer runs what the base may have
    // attached to it.
    disconnect(btnPrint, &QToolButton::clicked, nullptr, nullptr);
    connect(btnPrint, &QToolButton::clicked, this, [this] {
        // Runs ahead of the import, so an exception from it keeps the import from starting.
        PrintRecord();
        btnPrintClick();
    });

    party::GreyStoppedRows(DBGrid, spec.stateField);

    // The slot catches its own errors, as Qt's event loop is not meant to have exceptions thrown
    // through it.
    connect(tvClass, &QTreeWidget::currentItemChanged, this, [this] {
        try {
            tvClassChange();
        } catch (const std::exception &e) {
            ErrMsg(ExceptionText(e));
        }
    });
    // Categories added, renamed or deleted anywhere (the editors' pickers too) show here.
    classtree::FollowClassTable(m_tree.classTable, tvClass, [this] {
        // Takes the same path as a selection, so the grid follows the changed tree: a category
        // added under the current node brings its id into the condition.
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

// The signal block ends with the inner braces, before the base's show steps, so the list loads
// once and later selections are heard.
void TfrmClassTreeList::FormShow()
{
    {
        // The base's show steps load the whole list, as the root selection would.
        QSignalBlocker block(tvClass);
        LoadClassTree(m_tree.classTable, tvClass);
    }
    TfrmBaseBaseInfoManager::FormShow();
}

void TfrmClassTreeList::tvClassChange()
{
    RefreshRecord(party::ClassCondition(tvClass->currentItem()));
}

// The tree is reloaded whatever the picker returned, even without a choice, because categories can
// change while the manager is open.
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

// Reloads without a condition, so new rows are visible even if they belong to a category other
// than the selected one.
void TfrmClassTreeList::btnPrintClick()
{
    RunImport();
    RefreshRecord(QString());
}

void TfrmClassTreeList::N9Click()
{
    db::DataSet *ds = DBGrid->dataSet();
    if (!HasRows()) {
        WarnMsg(m_tree.noRowsForPinyin);
        return;
    }
    try {
        // Loads the remaining rows so that the loop covers the full list. Rows hidden by a
        // category filter are not in the dataset and keep their codes.
        ds->fetchAll();
        std::vector<std::pair<QString, QString>> rows;
        for (int r = 0; r < ds->recordCount(); ++r)
            rows.emplace_back(ds->value(r, m_tree.codeField).asString(),
                              ds->value(r, m_tree.nameField).asString());
        // All rows or none: a failure part way leaves the stored codes as they were.
        masterdata::RewriteIMCodes(dm->fdCon, m_tree.dataTable, m_tree.codeField, rows);
        TipMsg(m_tree.pinyinDone);
    } catch (const std::exception &e) {
        TipMsg(QStringLiteral("错误:") + masterdata::ErrorText(e));
    }
    // Reached after an error as well; the check avoids moving the cursor of a dataset that is no
    // longer open.
    if (ds->isOpen())
        ds->first();
}
