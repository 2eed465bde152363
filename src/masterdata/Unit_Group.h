// The lookup-list window: maintains one list of ZLTYPE (colours, brands, units, settlement
// methods ...) and picks a value from it. The caller creates it without an owner, calls ShowME
// with the list number, reads FClassName (empty: no pick) and frees it.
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
    // The steps of ShowME before the modal display: number, caption, dm->fdZlType opened on the list.
    void OpenList(int TableType);

    void btnSelectClick();
    void btnAddClick();
    void btnModClick();
    void btnDelClick();
    void btnCloseClick();

protected:
    void done(int r) override;
};
