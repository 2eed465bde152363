// The stock warning list "库存警报簿": the goods outside their stock limits as the data module's
// warning query fdShowWarning last found them (Tdm::IfShowStockWarning), in a modal window with
// a spreadsheet export. Shown once at start-up when the setting asks for it, and from the stock
// view's "库存明细提醒".
#pragma once

#include "core/UnitBaseForm.h"

#include <QString>
#include <functional>

class QLabel;
class QPushButton;

namespace ui {
class DataGrid;
}

class TfrmShowStockWarning : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmShowStockWarning(QWidget *parent = nullptr);
    ~TfrmShowStockWarning() override;

    // Restores the grid layout (at the first show).
    void FormShow();
    // Saves the grid layout (when the window closes).
    void FormClose();

    // The save dialog of the export (empty when cancelled) and the opening of the exported file;
    // tests replace them.
    std::function<QString()> ChooseExportFile;
    std::function<void(const QString &path)> OpenExportedFile;

    QLabel *Label1;
    ui::DataGrid *DBGrid;
    QPushButton *btnExcel;

public Q_SLOTS:
    // "导出EXCEL(&E)": the grid into a new .xlsx file, sheet "StockWarning".
    void btnExcelClick();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    bool m_shown = false;
    bool m_closed = false;
};
