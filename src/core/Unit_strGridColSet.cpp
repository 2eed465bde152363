/*
 * Lets the user hide and show the titled columns of a grid, with a column width of -1 as the mark
 * for hidden. Fill remembers the grid and lists its titles; btnSaveClick later finds the columns
 * again by title text, since the list rows carry no column number. The grid must therefore stay
 * alive and keep its titles between the two.
 */
#include "Unit_strGridColSet.h"

#include "MsgBox.h"

#include "platform/ui/StringGrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmstrGridColSet::TfrmstrGridColSet(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmstrGridColSet"));
    setWindowTitle(QStringLiteral("表格列设置"));
    setFixedSize(373, 524);
    auto *lay = new QVBoxLayout(this);
    lView = new QTreeWidget(this);
    lView->setObjectName(QStringLiteral("lView"));
    lView->setColumnCount(2);
    lView->setHeaderLabels({QStringLiteral("是否显示"), QStringLiteral("列名")});
    lView->setRootIsDecorated(false);
    lay->addWidget(lView);
    auto *bar = new QHBoxLayout;
    btnSave = new QPushButton(QStringLiteral("保存设置"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setStyleSheet(QStringLiteral("color: red;"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    bar->addStretch();
    bar->addWidget(btnSave);
    bar->addWidget(btnClose);
    lay->addLayout(bar);
    connect(btnSave, &QPushButton::clicked, this, &TfrmstrGridColSet::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmstrGridColSet::Fill(ui::StringGrid *grid)
{
    strGrid = grid;
    lView->clear();
    if (!grid)
        return;
    for (int c = 1; c < grid->colCount(); ++c) {
        const QString title = grid->cell(c, 0).trimmed();
        if (title.isEmpty())
            continue;
        auto *it = new QTreeWidgetItem(lView);
        it->setCheckState(0, grid->colWidth(c) == -1 ? Qt::Unchecked : Qt::Checked);
        it->setText(1, title);
    }
}

void TfrmstrGridColSet::ShowME(ui::StringGrid *grid)
{
    if (!grid)
        return;
    Fill(grid);
    exec();
}

void TfrmstrGridColSet::btnSaveClick()
{
    // Declining leaves the dialog open with its ticks as they are and the grid untouched.
    if (!AskMsg(QStringLiteral("确定要设置当前表格列参数吗？")))
        return;
    if (strGrid) {
        for (int i = 0; i < lView->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *it = lView->topLevelItem(i);
            const bool shown = it->checkState(0) == Qt::Checked;
            for (int c = 1; c < strGrid->colCount(); ++c) {
                // The search goes on after a match, so columns with the same title are set
                // together and the later list row decides: unchecked, then checked, ends with both
                // shown.
                if (strGrid->cell(c, 0).trimmed() != it->text(1))
                    continue;
                // Only a hidden column gets the width 70; a visible one that is 120 wide stays 120
                // after saving.
                if (!shown)
                    strGrid->setColWidth(c, -1);
                else if (strGrid->colWidth(c) == -1)
                    strGrid->setColWidth(c, 70);
            }
        }
    }
    TipMsg(QStringLiteral("设置成功。"));
    accept();
}
