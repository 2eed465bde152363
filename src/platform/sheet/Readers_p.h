// The two readers behind sheet::Workbook; only Workbook.cpp and the readers include this.
#pragma once

#include "platform/sheet/Workbook.h"

namespace sheet {

std::unique_ptr<Workbook> openXls(const QString &path, const Limits &limits);
std::unique_ptr<Workbook> openXlsx(const QString &path, const Limits &limits);

// Adds cells to the rows being built, keeping the stored-cell count and the sheet's own text under
// their limits. Rows may come in any order (a repeated or earlier cell replaces); rows that come
// in order are appended at once, the others are sorted and joined once at the end, so building
// is linear whatever the order.
class SheetBuilder
{
public:
    SheetBuilder(Sheet &sheet, const Limits &limits)
        : m_sheet(sheet), m_maxCells(limits.maxCells), m_maxText(limits.maxTextChars)
    {
    }
    // row and column from 0. ownText: the cell's text is new storage (not a shared string that
    // is held once for the workbook) and counts against the sheet's text budget.
    void put(int row, int column, Cell cell, bool ownText = true);
    // Sorts rows that came out of order, joins repeated rows, drops rows without a value.
    void finish();

private:
    Sheet &m_sheet;
    qint64 m_maxCells;
    qint64 m_maxText;
    qint64 m_cells = 0;
    qint64 m_text = 0;
    bool m_unordered = false;
};

// The longest text of one cell (or shared string) the readers take.
constexpr int kMaxCellChars = 32767;
Error textTooLong();

// "文件已损坏或不是有效的EXCEL文件：<detail>"
Error damaged(const QString &detail);

} // namespace sheet
