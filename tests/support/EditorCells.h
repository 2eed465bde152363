// Lines entered in a bill editor's grid as the editors' tests enter them: text typed into a cell
// through its in-cell editor, and a goods line left as an operator leaves it.
#pragma once

#include "support/rules/Values.h"

#include "core/UnitBaseBillForm.h"
#include "platform/ui/StringGrid.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace lztest {

// Types into a line cell through its in-cell editor, as the operator does, then lets the window
// finish the edit.
inline void TypeCell(TfrmBaseBillForm &e, int col, int row, const QString &text)
{
    e.strGrid->setCurrentCell(col, row);
    QLineEdit *ed = e.strGrid->cellEditor();
    ASSERT_NE(ed, nullptr) << "no editor in cell " << col << "," << row;
    ed->setText(text);
    e.strGrid->commitEditor();
    QCoreApplication::processEvents();
}

// A goods line of a stock bill as the operator leaves it: the goods code and a name made of it in
// columns 1 and 2, the price (a stocktaking's book quantity) in column 8 and the quantity (the
// counted one) in column 9, nullptr leaving the cell empty, the quantity's cell current; the
// editor works out the amount and the totals.
inline void EnterLine(TfrmBaseBillForm &e, int row, const QString &code, const char *price, const char *qty)
{
    e.strGrid->setCell(1, row, code);
    e.strGrid->setCell(2, row, QStringLiteral("品名") + code);
    if (price)
        e.strGrid->setNumber(8, row, D(price));
    if (qty)
        e.strGrid->setNumber(9, row, D(qty));
    e.strGrid->setCurrentCell(9, row);
    e.RecalcTotals();
}

} // namespace lztest
