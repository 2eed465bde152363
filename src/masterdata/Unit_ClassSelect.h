// The category picker "选择": picks one category of the goods, partner or employee tree and
// maintains the tree (add beside, add below, rename, delete). The caller creates it without an
// owner, calls ShowMe, reads GetClass and frees it. The maintenance buttons follow the 分类操作 row
// of the list whose categories the table holds, whatever window opened the picker; picking is
// open to every operator.
#pragma once

#include "core/UnitBaseForm.h"

#include <QString>
#include <functional>

class QPushButton;
class QTreeWidget;

class TfrmClassSelect : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmClassSelect(QWidget *parent = nullptr);

    QString FTableName;   // "ZlSpClass", "ZlCustomClass" or "ZlEmployeeClass"
    QString FClass;       // "<id>)<name>" after a choice, else empty

    QTreeWidget *TreeView1;
    QPushButton *btnSelect;     // "选择分类"
    // The maintenance buttons, set by the table (LoadTree).
    QPushButton *btnAddSame;    // "新增同级分类"
    QPushButton *btnAddSub;     // "新增下级分类"
    QPushButton *btnEdit;       // "修改当前分类"
    QPushButton *btnDel;        // "删除当前分类"

    // Loads the tree of the table (root selected) and shows the window modally.
    void ShowMe(const QString &ClassTableName);
    // The steps of ShowMe before the modal display: the table, its maintenance rights, the tree.
    void LoadTree(const QString &ClassTableName);
    QString GetClass() const { return FClass; }

    // The table whose records use the categories of a category table (case ignored); empty for
    // any other name.
    static QString DataTableOf(const QString &classTable);
    // The rights key of that list ("mmSpInfo" for "ZlSpClass"); empty for any other name.
    static QString ListKeyOf(const QString &classTable);

    void btnSelectClick();
    void btnAddSameClick();
    void btnAddSubClick();
    void btnEditClick();
    void btnDelClick();

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    // Runs the change of the tree when the command is open to the operator, then reloads the tree.
    void maintain(const QPushButton *command, const std::function<void()> &change);
};
