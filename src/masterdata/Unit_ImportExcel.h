// The window that the three Excel imports share (goods TfrmExcelToSp, partners TfrmExcelToCustom,
// employees TfrmExceltoEmp): open a workbook, choose a worksheet, map its columns to the table's
// columns, pick one category and one state for all rows, import. The family description of
// ImportLogic.h gives each its captions, lists and messages; the import itself is
// masterdata::ImportSheet. The window is created without an owner by its list, shown modally and
// freed by the list, which reloads afterwards.
//
// Reading a workbook and importing a sheet run off the window's thread (RunInBackground) with a
// progress window whose "取消" stops them; an import cancelled stores nothing. A sheet is held
// whole for the grid: at most 2,000,000 cells, under about 700 MB at the readers' limits (see
// platform/sheet/Workbook.h; a million rows of a code and a name take 320 MB); the import adds
// no per-row memory to that (about 35 MB in all for a million rows).
#pragma once

#include "core/UnitBaseForm.h"
#include "masterdata/ImportLogic.h"

#include <QComboBox>
#include <QString>
#include <functional>
#include <map>
#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class QTableView;

namespace masterdata {
class SheetTableModel;
}

// A drop-down list that asks before it drops down: onDropDown may fill it, or act instead
// (returning false keeps the list closed).
class TImportComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TImportComboBox(QWidget *parent = nullptr);
    std::function<bool()> onDropDown;
    void showPopup() override;
};

class TfrmExcelImport : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmExcelImport(masterdata::ImportKind kind, QWidget *parent = nullptr);
    ~TfrmExcelImport() override;


    QString strExcel;   // the chosen workbook

    QGroupBox *Panel1;         // "EXCEL数据表格"
    QPushButton *btnExcel;     // "打开要导入的EXCEL文件"
    QComboBox *cbbSheet;
    QLabel *lblNote;
    QTableView *DBGrid1;       // the open worksheet
    QGroupBox *GroupBox1;      // "请选择与系统商品表对应的字段"
    QPushButton *btnMoudle, *btnYes, *btnClose, *btnHelp;

    // The mapping list of a field key ("SPCODE", "CLASSID", "STATE", "SEX").
    TImportComboBox *List(const QString &key) const;

    // "打开要导入的EXCEL文件": asks for the file, then OpenWorkbook.
    void btnExcelClick();
    // Opens the workbook, lists its worksheets and opens the first; errors show
    // "错误，" + reason. False when nothing was opened.
    bool OpenWorkbook(const QString &path);
    // Opens the worksheet chosen in cbbSheet.
    void cbbSheetChange();
    void btnMoudleClick();
    void btnHelpClick();
    // "开始导入"; true when the import passed the required choices (the window then closes).
    bool btnYesClick();
    void btnCloseClick();

    // The choices as the lists stand.
    masterdata::ImportChoices Choices() const;
    // Rows of the open worksheet shown in the grid (its first row gives the column titles).
    int GridRowCount() const;

    // Replaceable for tests: the open dialog (empty when cancelled), the category picker on a
    // category table ("<id>)<name>" or empty), and the desktop's "open" of a file.
    std::function<QString(QWidget *parent, const QString &filter)> GetOpenFileName;
    std::function<QString(const QString &classTable)> PickClass;
    std::function<bool(const QString &path)> OpenFile;

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    void buildMapping();
    void fillColumnLists();
    void showSheet(std::shared_ptr<const sheet::Sheet> s);
    bool cbbSpClassDropDown();

    const masterdata::ImportFamily &m_family;
    std::unique_ptr<sheet::Workbook> m_book;
    std::shared_ptr<const sheet::Sheet> m_sheet;
    masterdata::SheetTableModel *m_model = nullptr;
    std::map<QString, TImportComboBox *> m_lists;
};
