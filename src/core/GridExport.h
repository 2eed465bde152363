// Export of a list grid to a spreadsheet file (.xlsx): the visible columns in the order shown,
// their captions as the grid shows them, and every row's exact values (numbers as numbers, texts
// as texts, dates as dates).
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace db {
class DataSet;
}
namespace ui {
class DataGrid;
}

// Writes the rows of ADataSet as AGrid shows them into AFileName, the sheet named after the
// pinyin initials of ASheetName. False when the dataset is closed or empty, the name is blank,
// or the file could not be written; no message of its own.
bool DataToExcel(ui::DataGrid *AGrid, db::DataSet *ADataSet, const QString &ASheetName,
                 const QString &AFileName);

// The same for the grid's own dataset into AFileName with ".xlsx" appended unless it ends so.
// False without a message when there are no rows; "数据导出成功" on success; an error box
// ("错误：" + reason) and false on failure.
bool GridToXls(ui::DataGrid *AGrid, const QString &AFileName);

// The export to a new file the operator names: refused without rows ("没有数据可导出。"), nothing
// when choose gives no name, ".xlsx" added unless there, an existing name refused rather than
// overwritten, a failed write said; after a good one the operator is asked whether to open the
// file, and open opens it.
void ExportToNewFile(ui::DataGrid *AGrid, db::DataSet *ADataSet, const QString &ASheetName,
                     const std::function<QString()> &choose, const std::function<void(const QString &)> &open);
// The save dialog of such an export; empty when cancelled.
QString ChooseExportFileName(QWidget *parent);
