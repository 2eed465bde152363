// The two readers behind sheet::Workbook; only Workbook.cpp and the readers include this.
#pragma once

#include "platform/sheet/Workbook.h"

namespace sheet {

std::unique_ptr<Workbook> openXls(const QString &path, const Limits &limits);
std::unique_ptr<Workbook> openXlsx(const QString &path, const Limits &limits);

// Adds a cell to the rows being built, keeping the stored-cell count under the limit: rows must
// come in ascending order, columns within a row too (a repeated or earlier cell replaces).
class SheetBuilder
{
public:
    SheetBuilder(Sheet &sheet, qint64 maxCells) : m_sheet(sheet), m_maxCells(maxCells) {}
    // row and column from 0.
    void put(int row, int column, Cell cell);
    // Drops rows that ended without a value.
    void finish();

private:
    Sheet &m_sheet;
    qint64 m_maxCells;
    qint64 m_cells = 0;
};

// "文件已损坏或不是有效的EXCEL文件：<detail>"
Error damaged(const QString &detail);

} // namespace sheet
