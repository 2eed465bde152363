// Grid layouts and column captions of the list and report windows: the layout file of a window
// under GridDB (column order, width and visibility), the operator's own captions from
// SYSFIELDINFO, and footer sums switched on by caption.
#pragma once

#include "platform/ui/DataGrid.h"

#include <QString>

namespace db {
class DataSet;
}

// The layout file of a window: strAppPath + "GridDB/" + the window's name + ".db".
QString GridLayoutFile(const QString &formName);

// Writes the grid's layout into the window's layout file, section "DBGridParams" (its previous
// content replaced). Nothing is written while the grid's dataset is closed. Throws
// std::runtime_error when the file cannot be written; the closing windows ignore that.
void SaveDBGridCol(const QString &AFileName, ui::DataGrid *AGrid);

// Restores order, widths and visibility from the window's layout file while the grid's dataset
// is open; a column wider than 800 pixels then gets 100. With the dataset closed or no file,
// every column gets the width 100. Lines that cannot be read are skipped.
void GetDBGridCol(const QString &AFileName, ui::DataGrid *AGrid);

// Applies the captions of the caption rows (the columns FTABLENAME, FFIELDNAME, SHOWNAME, FLAG of
// SYSFIELDINFO, as the data module's cache holds them) selected by FilterStr to the grid's
// columns; the last matching row of a field wins. FilterStr is a conjunction of
// NAME='text' terms joined by AND, as the windows write it ("FTABLENAME='RKBILL' and FLAG='SPRK'");
// names and texts compare without regard to case. Without a grid the result is SHOWNAME of the
// first selected row (or empty). Errors are swallowed: captions stay as far as they got.
QString GetFieldInfo(const db::DataSet &captions, ui::DataGrid *dbGrid, const QString &FilterStr);

// Switches the footer on and gives the columns whose captions are listed (comma-separated,
// compared without regard to case) the footer type. Errors are swallowed.
void DBGridEhSum(ui::DataGrid *gdGrid, const QString &AstrFieldNameList, ui::FooterValueType FvtType);
