// Category trees of goods (ZLSPCLASS), partners (ZLCUSTOMCLASS) and employees/departments
// (ZLEMPLOYEECLASS) in a tree view: loading, adding, renaming and deleting categories. The
// editing routines do not refresh the tree they were given; callers reload it right after.
// Every other tree of the same table that follows it (FollowClassTable) reloads by itself, so a
// category added in a picker shows at once in the open list windows.
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QTreeWidget;
class QTreeWidgetItem;

namespace db {
class DataSet;
}

namespace classtree {

// The data attached to every category node (the root "所有类别" carries none).
struct TNoteRecord
{
    int MainKey = 0;      // the category's ID
    QString ClassName;    // its CLASSNAME
};

// Asks a text (the input box): title, prompt and the preset in `text`; false when cancelled.
// Tests install their own; empty restores the real dialog.
using InputFn = std::function<bool(const QString &title, const QString &prompt, QString &text)>;
InputFn setInputFn(InputFn fn);

// The record of a category node; nothing for the root or a node without one.
std::optional<TNoteRecord> nodeRecord(const QTreeWidgetItem *item);

// Tells whoever shows a category tree that a category table changed (a category was added,
// renamed or deleted). The editing routines below announce their own changes.
class ClassTreeNotifier : public QObject
{
    Q_OBJECT
public:
    static ClassTreeNotifier *instance();
    // Announces a change of the table (any letter case).
    void notifyChanged(const QString &tableName);

Q_SIGNALS:
    // The table's name in upper case.
    void classesChanged(const QString &tableName);

private:
    ClassTreeNotifier() = default;
};

// Reloads the tree of the table with the same category selected as before, the tree's signals
// blocked; true when that category (or the root) is still there, false when the root had to
// be selected instead.
bool ReloadKeepingSelection(const QString &tableName, QTreeWidget *tv);

// Keeps a window's tree in step with its table: after every announced change the tree reloads
// keeping its selection; when the selected category is gone, the root is selected and
// `selectionLost` runs (the window shows the rows of the new selection). Ends with the tree.
void FollowClassTable(const QString &tableName, QTreeWidget *tv, std::function<void()> selectionLost = {});

} // namespace classtree

Q_DECLARE_METATYPE(classtree::TNoteRecord)

// Reads the category table (ordered by ID) and rebuilds the tree; an error is shown.
void LoadClassTree(const QString &tableName, QTreeWidget *tv);
// Rebuilds the tree from the rows of an open query of a category table, from its current row on.
// Throws when a row's parent was not loaded before it (the rows added so far stay).
void FillClassTree(db::DataSet &query, QTreeWidget *tv);
// "新增同级分类": a category beside the selected one. True when a row was added.
bool AddSameClass(const QString &tableName, QTreeWidget *tv);
// "新增下级分类": a category under the selected one (top level when the root is selected).
bool AddSubClass(const QString &tableName, QTreeWidget *tv);
// "修改当前分类": renames the selected category. True when it was renamed.
bool EditClass(const QString &tableName, QTreeWidget *tv);
// "删除当前分类": deletes the selected category unless it has subcategories or records of
// dataTableName use it. True when it was deleted.
bool DelClass(const QString &tableName, const QString &dataTableName, QTreeWidget *tv);
