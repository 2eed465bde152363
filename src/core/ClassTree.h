// Category trees of goods (ZLSPCLASS), partners (ZLCUSTOMCLASS) and employees/departments
// (ZLEMPLOYEECLASS) in a tree view: loading, adding, renaming and deleting categories. The
// editing routines do not refresh the tree; callers call LoadClassTree right after.
#pragma once

#include <QMetaType>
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
