// The column dialog of list and report grids ("表格列设置"): shows a grid's columns with check
// boxes for their visibility and, where allowed, lets the operator rename them; new captions are
// stored in SYSFIELDINFO and the data module's caption cache and show the next time the window
// opens.
#pragma once

#include "UnitBaseForm.h"

class QPushButton;
class QTreeWidget;

namespace ui {
class DataGrid;
}

class TfrmSetCol : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmSetCol(QWidget *parent = nullptr);

    // Fills the list from the grid and shows the dialog modally. sTName is the grid's source
    // table (captions are stored for it); fFormName the calling window's name (its list key).
    void ShowMe(ui::DataGrid *dbgrid, const QString &sTName, bool isEdit, const QString &fFormName);
    // ShowMe without the modal step (tests, and ShowMe itself).
    void Fill(ui::DataGrid *dbgrid, const QString &sTName, bool isEdit, const QString &fFormName);

    // The list key of a window name ("frmSXCH" -> "SXCH"), empty for other windows.
    static QString ListKeyOf(const QString &formName);

    QTreeWidget *lView;
    QPushButton *btnSave, *btnClose, *btnRename, *btnAll, *btnNone;

    ui::DataGrid *gGrid = nullptr;
    QString FFlag;
    bool FisEdit = false;

public Q_SLOTS:
    void btnSaveClick();
    void btnRenameClick();
    void btnAllClick();
    void btnNoneClick();

protected:
    // The rename input box; empty when cancelled. Tests replace it.
    virtual QString AskNewName(const QString &current);

private:
    QString m_table;
};
