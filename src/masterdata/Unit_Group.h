// The lookup-list window: maintains one list of ZLTYPE (colours, brands, units, settlement
// methods ...) and picks a value from it. The caller creates it without an owner, calls ShowME
// with the list number, reads FClassName (empty: no pick) and frees it. 新增, 修改 and 删除 follow the
// row of the window that maintains the list (for the fee types, that window's rows of the same
// commands), whatever window opened it; picking is open to every operator.
#pragma once

#include "core/UnitBaseForm.h"
#include "platform/ui/DataGrid.h"

#include <QString>

class QPushButton;

class TfrmGroup : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmGroup(QWidget *parent = nullptr);

    int FTableType = 0;
    QString FClassName;   // the picked value, trimmed; empty until a pick

    ui::DataGrid *gdGrid;
    QPushButton *btnAdd;     // "新增(&A)"
    QPushButton *btnMod;     // "修改(&M)"
    QPushButton *btnDel;     // "删除(&D)"
    QPushButton *btnClose;   // "关闭(&C)"
    QPushButton *btnSelect;  // "选择(&S)"

    // Opens the list (OpenList) and shows the window modally.
    void ShowME(int TableType);
    // The steps of ShowME before the modal display: number, caption, the rights of the list's
    // window, dm->fdZlType opened on the list.
    void OpenList(int TableType);

    // The main-menu command of the list's own window ("mmColor" for 1); empty for a list without one.
    static QString MenuCommandOf(int TableType);
    // The rights key of the window that maintains the list: its own, or for the fee types (12),
    // which have none, the daily income and expense window whose bills hold them, whose 新增, 修改
    // and 删除 rows the commands of the same name follow. Empty: none.
    static QString ListKeyOf(int TableType);

    void btnSelectClick();
    void btnAddClick();
    void btnModClick();
    void btnDelClick();
    void btnCloseClick();

protected:
    void done(int r) override;

private:
    // Whether 修改 or 删除 may run: the command is open to the operator and the list has a row
    // (else says so).
    bool rowToChange(const QPushButton *command);
};
