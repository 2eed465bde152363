/*
 * Shows a category table as a tree and adds, renames and deletes its categories through the shared
 * query dm->fdCommon, so dm must exist. Nodes below the root carry a TNoteRecord in their user
 * data; the root carries none, which is how it is told apart. The edits do not change the tree
 * widget themselves: they write to the table and then raise classesChanged. Trees registered with
 * FollowClassTable answer by reloading and selecting the same category again by its ID.
 */
#include "core/ClassTree.h"

#include "core/AppTerminate.h"
#include "core/MsgBox.h"
#include "core/UnitBaseInput.h"
#include "core/UnitDm.h"
#include "platform/db/DataSet.h"
#include "platform/db/Transaction.h"

#include <QApplication>
#include <QHash>
#include <QInputDialog>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <initializer_list>
#include <optional>

namespace classtree {

namespace {

// Holds a replacement for the input dialog; while it is empty askText opens the real one. Being a
// function-local static, it is built at first use and does not depend on initialization order.
InputFn &inputHook()
{
    static InputFn fn;
    return fn;
}

// The dialog starts with the value of text and writes the answer back only on OK, so a cancelled
// question leaves text as it was.
bool askText(const QString &title, const QString &prompt, QString &text)
{
    if (inputHook())
        return inputHook()(title, prompt, text);
    // Once termination is requested no modal dialog is opened, and the question counts as
    // cancelled. An installed hook is asked before this test.
    if (TerminateRequested())
        return false;
    bool ok = false;
    const QString answer = QInputDialog::getText(QApplication::activeWindow(), title, prompt,
                                                 QLineEdit::Normal, text, &ok);
    if (ok)
        text = answer;
    return ok;
}

} // namespace

// Hands back the previous function so that the caller can put it back afterwards.
InputFn setInputFn(InputFn fn)
{
    InputFn old = inputHook();
    inputHook() = std::move(fn);
    return old;
}

// Gives nothing for a null item and for the root alike; the add functions turn that into parent 0.
std::optional<TNoteRecord> nodeRecord(const QTreeWidgetItem *item)
{
    if (!item)
        return std::nullopt;
    const QVariant v = item->data(0, Qt::UserRole);
    if (!v.canConvert<TNoteRecord>() || !v.isValid())
        return std::nullopt;
    return v.value<TNoteRecord>();
}

ClassTreeNotifier *ClassTreeNotifier::instance()
{
    static ClassTreeNotifier notifier;
    return &notifier;
}

void ClassTreeNotifier::notifyChanged(const QString &tableName)
{
    // FollowClassTable brings its own table name into the same form, so " goods " and "GOODS"
    // meet.
    Q_EMIT classesChanged(tableName.trimmed().toUpper());
}

// Returns false only when a category was selected before and is not in the tree afterwards.
bool ReloadKeepingSelection(const QString &tableName, QTreeWidget *tv)
{
    // A copy of the record, not the item: the reload deletes the items, so the category is found
    // again by MainKey.
    const auto before = nodeRecord(tv->currentItem());
    // Keeps the clearing and reselecting from being reported as selection changes by the operator.
    const QSignalBlocker block(tv);
    LoadClassTree(tableName, tv);
    if (!before)
        return true;   // the root was selected, and is again
    QTreeWidgetItemIterator it(tv);
    for (; *it; ++it)
        if (const auto rec = nodeRecord(*it); rec && rec->MainKey == before->MainKey) {
            tv->setCurrentItem(*it);
            return true;
        }
    return false;
}

// Each call adds a connection, so a second call for the same tree would reload it twice per
// change. An empty selectionLost is allowed.
void FollowClassTable(const QString &tableName, QTreeWidget *tv, std::function<void()> selectionLost)
{
    const QString table = tableName.trimmed().toUpper();
    // With tv as the context object the connection ends when the tree is destroyed, so the
    // captured pointer is not used after that.
    QObject::connect(ClassTreeNotifier::instance(), &ClassTreeNotifier::classesChanged, tv,
                     [table, tableName, tv, selectionLost](const QString &changed) {
                         if (changed != table)
                             return;
                         if (!ReloadKeepingSelection(tableName, tv) && selectionLost)
                             selectionLost();
                     });
}

} // namespace classtree

using classtree::nodeRecord;
using classtree::TNoteRecord;

namespace {

// The name is put into the SQL text, where it cannot be bound as a parameter, so anything but a
// plain identifier throws before a statement is built.
QString checkedTable(const QString &name)
{
    const QString n = name.trimmed();
    if (!IsSqlIdentifier(n))
        throw std::invalid_argument(QStringLiteral("不是有效的表名：%1").arg(name).toStdString());
    return n;
}

bool isRoot(const QTreeWidgetItem *item)
{
    return item && !item->parent() && !nodeRecord(item);
}

// Runs a statement on the category table (its name stands for %1) with the values bound; a
// failure is shown as "保存失败：" with the reason. True when it ran: the table's other trees
// are told.
bool storeClass(const QString &tableName, const QString &sql,
                std::initializer_list<std::pair<const char *, db::Value>> values)
{
    db::Query &q = dm->fdCommon;
    try {
        const QString t = checkedTable(tableName);
        q.close();
        q.setSql(sql.arg(t));
        for (const auto &[name, value] : values)
            q.setParam(name, value);
        q.exec();
        // Closed before the notice below, because the listening trees reload through this same
        // query.
        q.close();
    } catch (const std::exception &e) {
        q.close();
        ErrMsg(FailureText(QStringLiteral("保存失败："), e));
        return false;
    }
    // Stands outside the try block, so trouble in a listening tree is not shown as a failed save
    // of a row that was stored.
    classtree::ClassTreeNotifier::instance()->notifyChanged(tableName);
    return true;
}

// Inserts a category under parentId after asking its name. True when a row was added.
bool insertClass(const QString &tableName, int parentId)
{
    QString name;
    if (!classtree::askText(QStringLiteral("增加分类"),
                            QStringLiteral("请输入该分类下的不同名称分类："), name))
        return false;
    name = name.trimmed();
    if (name.isEmpty())
        return false;
    // The ID is left to the database. A parentId of 0 makes a top category, which FillClassTree
    // hangs under the root.
    return storeClass(tableName, QStringLiteral("INSERT INTO %1 (PARENTID, CLASSNAME) VALUES (:pid, :name)"),
                      {{"pid", parentId}, {"name", name}});
}

// The selected node, or nothing after the message noneText when none (or an empty one) is
// selected.
QTreeWidgetItem *selectedNode(QTreeWidget *tv, const QString &noneText)
{
    QTreeWidgetItem *sel = tv->currentItem();
    if (!sel || sel->text(0).isEmpty()) {
        PlainMsg(noneText);
        return nullptr;
    }
    return sel;
}

// The selected category below the root, or nothing after the message noneText (none selected) or
// rootText (the root).
std::optional<TNoteRecord> selectedCategory(QTreeWidget *tv, const QString &noneText, const QString &rootText)
{
    QTreeWidgetItem *sel = selectedNode(tv, noneText);
    if (!sel)
        return std::nullopt;
    const auto rec = nodeRecord(sel);
    if (isRoot(sel) || !rec) {
        PlainMsg(rootText);
        return std::nullopt;
    }
    return rec;
}

} // namespace

// A failure is shown here and not thrown, so callers get no sign of it.
void LoadClassTree(const QString &tableName, QTreeWidget *tv)
{
    db::Query &q = dm->fdCommon;
    try {
        const QString t = checkedTable(tableName);
        q.close();
        q.setSql(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(t));
        q.open();
        FillClassTree(q, tv);
        q.close();
    } catch (const std::exception &e) {
        // FillClassTree may throw while the query is open, so it is closed on this path too.
        q.close();
        ErrMsg(ExceptionText(e));
    }
}

void FillClassTree(db::DataSet &query, QTreeWidget *tv)
{
    // Turns painting on again in its destructor, also when a missing column or parent makes the
    // function throw.
    struct UpdatesOff
    {
        QTreeWidget *tv;
        explicit UpdatesOff(QTreeWidget *t) : tv(t) { tv->setUpdatesEnabled(false); }
        ~UpdatesOff() { tv->setUpdatesEnabled(true); }
    } off(tv);

    tv->clear();
    auto *root = new QTreeWidgetItem(tv, QStringList{QStringLiteral("所有类别")});
    QHash<int, QTreeWidgetItem *> byId;

    const int idCol = query.requireField(QStringLiteral("ID"));
    const int parentCol = query.requireField(QStringLiteral("PARENTID"));
    const int nameCol = query.requireField(QStringLiteral("CLASSNAME"));
    // Filling starts at the query's current record, so rows before it are left out; a negative
    // recNo such as -1 becomes 0. It is read before fetchAll brings in the remaining rows.
    const int from = std::max(query.recNo(), 0);
    query.fetchAll();
    for (int row = from; row < query.recordCount(); ++row) {
        TNoteRecord rec;
        rec.MainKey = int(query.value(row, idCol).asInt());
        rec.ClassName = query.value(row, nameCol).asString();
        const int parentId = int(query.value(row, parentCol).asInt());
        QTreeWidgetItem *parent = root;
        if (parentId != 0) {
            // A parent must come before its children in the result. Rows (ID 1, parent 0), (2, 1),
            // (3, 2) nest three deep, while (2, 5) ahead of row 5 throws. LoadClassTree's ORDER BY
            // ID meets this when parents have the lower IDs.
            parent = byId.value(parentId, nullptr);
            if (!parent)
                throw std::runtime_error(
                    QStringLiteral("分类 %1 的上级分类 %2 不存在。")
                        .arg(rec.MainKey)
                        .arg(parentId)
                        .toStdString());
        }
        auto *node = new QTreeWidgetItem(parent, QStringList{rec.ClassName});
        node->setData(0, Qt::UserRole, QVariant::fromValue(rec));
        byId.insert(rec.MainKey, node);
    }
    tv->expandAll();
    // ReloadKeepingSelection relies on this when the root was selected before, or when the old
    // category is gone.
    tv->setCurrentItem(root);
}

bool AddSameClass(const QString &tableName, QTreeWidget *tv)
{
    QTreeWidgetItem *sel = selectedNode(tv, QStringLiteral("请选中一个类别再执行操作。"));
    if (!sel)
        return false;
    if (isRoot(sel)) {
        PlainMsg(QStringLiteral("当前选中的是根类别。。。请新增该类别的下级分类"));
        return false;
    }
    // A sibling shares the selected node's parent: beside a category under ID 7 the new row gets
    // 7, beside a top category 0, since the root has no record.
    const auto parentRec = nodeRecord(sel->parent());
    return insertClass(tableName, parentRec ? parentRec->MainKey : 0);
}

bool AddSubClass(const QString &tableName, QTreeWidget *tv)
{
    QTreeWidgetItem *sel = selectedNode(tv, QStringLiteral("请选中一个分类再执行操作。"));
    if (!sel)
        return false;
    // The root is allowed here: it has no record, so the new category goes to the top level.
    const auto rec = nodeRecord(sel);
    return insertClass(tableName, rec ? rec->MainKey : 0);
}

bool EditClass(const QString &tableName, QTreeWidget *tv)
{
    const auto rec = selectedCategory(tv, QStringLiteral("请选择一个要修改的分类"),
                                      QStringLiteral("顶级分类，不能再修改。。。"));
    if (!rec)
        return false;
    const QString shown = tv->currentItem()->text(0);
    QString name = shown;
    if (!classtree::askText(QStringLiteral("分类修改"), QStringLiteral("请输入新的分类名称："), name))
        return false;
    name = name.trimmed();
    // A blank or unchanged name ends without a write, a message or a reload of the trees.
    if (name.isEmpty() || name == shown.trimmed())
        return false;
    if (!storeClass(tableName, QStringLiteral("UPDATE %1 SET CLASSNAME=:name WHERE ID=:id"),
                    {{"name", name}, {"id", rec->MainKey}}))
        return false;
    // The notice sent by storeClass may have rebuilt this tree, so item pointers taken earlier
    // must not be used from here on; rec and shown are copies.
    PlainMsg(QStringLiteral("修改成功"));
    return true;
}

bool DelClass(const QString &tableName, const QString &dataTableName, QTreeWidget *tv)
{
    const auto rec = selectedCategory(tv, QStringLiteral("请选中一个待删除的分类。"), QStringLiteral("根类别不能再删除。"));
    if (!rec)
        return false;

    // The result is kept and reported after the try block, so that no message box holds the
    // transaction open while it waits for the operator.
    enum class Outcome { Deleted, HasChildren, InUse };
    Outcome outcome = Outcome::Deleted;
    db::Query &q = dm->fdCommon;
    try {
        const QString t = checkedTable(tableName);
        const QString data = checkedTable(dataTableName);
        // The checks and the delete see one state of the tables.
        db::Transaction tr(dm->fdCon);
        // One query serves both checks and the delete, so it is closed before each new statement
        // and again after each answer.
        auto exists = [&q](const QString &sql, int id) {
            q.close();
            q.setSql(sql);
            q.setParam(QStringLiteral("id"), id);
            q.open();
            const bool found = !q.isEmpty();
            q.close();
            return found;
        };
        // Children are looked for first, so a category with both children and data is reported as
        // having children.
        if (exists(QStringLiteral("SELECT FIRST 1 ID FROM %1 WHERE PARENTID=:id").arg(t), rec->MainKey)) {
            outcome = Outcome::HasChildren;
        } else if (exists(QStringLiteral("SELECT FIRST 1 CLASSID FROM %1 WHERE CLASSID=:id").arg(data),
                          rec->MainKey)) {
            outcome = Outcome::InUse;
        } else {
            q.close();
            q.setSql(QStringLiteral("DELETE FROM %1 WHERE ID=:id").arg(t));
            q.setParam(QStringLiteral("id"), rec->MainKey);
            q.exec();
            q.close();
        }
        // Also reached when a check forbade the delete; then it only ends the transaction in which
        // the checks ran.
        tr.commit();
    } catch (const std::exception &e) {
        q.close();
        ErrMsg(QStringLiteral("删除失败：") + ExceptionText(e));
        return false;
    }
    switch (outcome) {
    case Outcome::HasChildren:
        PlainMsg(QStringLiteral("删除失败：该分类下已含有子类，请删除该分类下的子类后再删除该类。"));
        return false;
    case Outcome::InUse:
        PlainMsg(QStringLiteral("该分类下已有基础资料不能删除。"));
        return false;
    case Outcome::Deleted:
        break;
    }
    // Only a delete that took place gets here, so a refused one reloads no tree.
    classtree::ClassTreeNotifier::instance()->notifyChanged(tableName);
    return true;
}
