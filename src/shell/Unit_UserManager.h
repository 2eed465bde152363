// The tab window that lists the operators and edits the rights of the selected one in a
// three-state check tree.
#pragma once

#include "shell/AdminLogic.h"

#include "core/UnitBaseForm.h"

#include <QMetaType>
#include <optional>

Q_DECLARE_METATYPE(admin::TNoteRecord)

class CheckTree;
class QPushButton;
class QRadioButton;
class QTreeWidgetItem;
namespace ui {
class DataGrid;
}

class TfrmUserManager : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmUserManager(QWidget *parent = nullptr);
    ~TfrmUserManager() override;

    // Tree state of a stored CANPOP and back: 0 unchecked, 1 checked, 2 partly checked; any
    // other stored value shows unchecked (a right that cannot be read is not granted).
    static Qt::CheckState CanPopToState(int canPop);
    static int StateToCanPop(Qt::CheckState state);
    // The record of a tree node; nothing for a node this window did not create.
    static std::optional<admin::TNoteRecord> NodeRecord(const QTreeWidgetItem *item);

    // Reloads the operators and the rights of the current one.
    void FormShow();
    // Makes the operator at grid row current (loading his rights).
    void SelectRow(int row);
    // The current operator's code and name (empty when none).
    QString SelectedCode() const;
    QString SelectedName() const;
    // The operator whose rights the tree shows.
    QString TreeCode() const { return m_treeCode; }

    // Toolbar actions.
    void btnAddClick();
    void btnEditClick();
    void btnDelClick();
    void btnRefreshClick();
    void btnSaveRightClick();
    void btnSelectAllClick();
    void btnClearAllClick();

    void LoadRights(const QString &code);

    QPushButton *btnAdd, *btnEdit, *btnDel, *btnRefresh, *btnSaveRight, *btnSelectAll, *btnClearAll,
        *btnExit;
    ui::DataGrid *DBGrid;   // rows are records of fdUser
    CheckTree *tvQX;
    QRadioButton *rbExpand, *rbCollapse;

Q_SIGNALS:
    // The window closed (the main window removes its tab).
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FillRightsTree(const std::vector<admin::TNoteRecord> &rows);
    bool SaveRights(const QString &code);
    bool DeleteOperator(const QString &code);
    void reopenUsers();
    bool loggedInIsAdmin() const;
    bool actsOnOther() const;   // a non-administrator with another operator selected
    QString m_treeCode;
};
