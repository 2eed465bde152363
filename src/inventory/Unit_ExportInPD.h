// "盘点机数据导入": reads the files of a counting device into a preview of barcodes and counted
// quantities; "生成盘点" hands them to the stocktaking editor, which places them on its sheet.
//
// The file format and its reading are inventory/rules/DeviceFile.h. Each barcode has one row of
// the preview: a barcode read again, from the same file or a later one, adds its quantity to its
// row. A file that does not parse, or that would take the preview beyond its 1000 rows, is refused
// as a whole with a message; nothing of it is dropped silently. The window touches no table.
// A file is read off the window's thread, a line at a time, with a progress window that can
// cancel it; a file past the device file's bounds is refused while it is read.
#pragma once

#include "core/UnitBaseForm.h"
#include "inventory/rules/DeviceFile.h"

#include <QString>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TfrmExportInPD : public TfrmBase
{
    Q_OBJECT
public:
    // The rows the preview holds at most.
    static constexpr int kMaxRows = 1000;

    explicit TfrmExportInPD(QWidget *parent = nullptr);

    // Result: true only when "生成盘点" accepted the preview.
    bool iFlag = false;
    // The preview's rows, one per barcode, quantities exact.
    const std::vector<inventory::DeviceRow> &Rows() const { return m_rows; }

    // Reads one file with the chosen separator into the preview; false after telling the operator
    // why nothing was taken.
    bool ReadFile(const QString &path);

    // The file dialog; tests replace it.
    std::function<QString()> GetOpenFileName;

    QLabel *Label1, *Label2, *Label3, *Label4;
    QComboBox *ComboBox1;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3;
    QTableWidget *strGrid;
    QLineEdit *edtQty;

public Q_SLOTS:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    void showRows();

    std::vector<inventory::DeviceRow> m_rows;
};
