// The column dialog of a bill editor's line grid ("表格列设置"): the grid's titled columns (the
// line-number column 0 is never listed) with a check box each; saving hides the unchecked ones
// (width -1) and shows checked hidden ones again at width 70. The editor keeps the widths in its
// size file when it closes.
#pragma once

#include "UnitBaseForm.h"

class QPushButton;
class QTreeWidget;

namespace ui {
class StringGrid;
}

class TfrmstrGridColSet : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmstrGridColSet(QWidget *parent = nullptr);

    // Fills the list from the grid and shows the dialog modally; nothing without a grid.
    void ShowME(ui::StringGrid *grid);
    // ShowME without the modal step.
    void Fill(ui::StringGrid *grid);

    QTreeWidget *lView;
    QPushButton *btnSave, *btnClose;
    ui::StringGrid *strGrid = nullptr;

public Q_SLOTS:
    void btnSaveClick();
};
