// The print window "单据格式管理": lists the templates of one print kind, previews, prints or
// designs the chosen one over the data the calling window hands over, manages the templates of
// the kind and remembers the printer. Also the import dialog "导入报表格式".
//
// Every modal step (preview, print, designer, input boxes, file dialogs, the import dialog) goes
// through a replaceable function member, so the whole flow runs without exec() in tests.
//
// Rights, wherever the window is opened from: 打印预览 (and a double-click), 直接打印 and 导出格式
// follow the 打印 of the window that opened it (OpeningCommand); the template commands (修改格式,
// 删除格式, 更改序号, 导入格式, 更改名称, 显示该格式, 隐藏该格式) follow the row 打印格式管理 of 系统管理
// (kTemplateRightsKey). A command the operator may not use is disabled and does nothing if run.
#pragma once

#include "shell/PrintLogic.h"

#include "core/UnitBaseForm.h"
#include "platform/db/MemTable.h"
#include "platform/report/Report.h"

#include <QDateTime>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
namespace db {
class DataSet;
class DataSetModel;
} // namespace db

// The rights row the template commands follow.
inline const QString kTemplateRightsKey = QStringLiteral("mmPrintFormat");

class TfrmImPortReport : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmImPortReport(QWidget *parent = nullptr);

    // "导入": checks the entries; closes the dialog accepted when they pass.
    bool btnImportClick();
    // The button of edtFileName: the file dialog (replaceable).
    void ChooseFile();
    std::function<QString()> GetOpenFileName;

    bool FisSelect = false;
    QLineEdit *edtName, *edtFileName;
    QPushButton *btnImport, *btnClose;
};

class TfrmBillReport : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmBillReport(QWidget *parent = nullptr);
    ~TfrmBillReport() override;

    // From a list or report window: the kind's data-module query (current row = the bill), the
    // lines of the bill by its code. Shows the window modally. Errors of the line query reach the
    // caller.
    void ShowReport(TBillType BillType, const QString &sBillCode);
    // From a bill editor: its head query (one row) and its line query.
    void ShowReport(TBillType BillType, db::DataSet &fdMaster, db::DataSet &fdDetail);

    // The steps of ShowReport before the modal run; false when the window is not to be shown
    // (the message was given).
    bool LoadReport(TBillType BillType, const QString &sBillCode);
    bool LoadReport(TBillType BillType, db::DataSet &fdMaster, db::DataSet &fdDetail);

    // Reopens fdReports on the templates of MyBillType (hidden ones when "显示隐藏报表" is on).
    // Throws on a database error.
    void LoadTemplateList();

    // Preview, print or design the current template; sender is the component name of the button
    // ("btnYes", "btnPrint", "btnDes"; compared lower-cased).
    void RunTemplate(const QString &sender);

    // Template management.
    void btnDelClick();
    void btnRenameClick();
    void btnOrderNoClick();
    void btnShowClick() { setVisibleFlag(true); }
    void btnHideClick() { setVisibleFlag(false); }
    void btnExportClick();
    void btnImportClick();

    // Printer box and options.
    void ComboBox1DropDown();              // refills the list with the installed printers
    void ComboBox1Select(int index);       // stores the chosen printer
    void btnCloseFrmClick();
    void btnStateClick();

    // The grid's rows and the current one.
    int TemplateCount() const;
    int CurrentRow() const;
    void SelectRow(int row);
    QString CurrentName() const;
    QString RowName(int row) const;
    QString PrinterText() const;
    report::Report &ReportEngine() { return m_report; }
    const db::MemTable &TemplateRows() const { return fmList; }

    // Replaceable modal steps.
    std::function<QStringList()> InstalledPrinters;
    std::function<void(report::Report &)> ShowPreview;
    // Returns false when the print dialog was cancelled.
    std::function<bool(report::Report &, const QString &printer, bool showDialog)> PrintReport;
    std::function<void(report::Report &)> RunDesigner;
    // An input box; nothing when cancelled.
    std::function<std::optional<QString>(const QString &title, const QString &prompt, const QString &value)> InputBox;
    std::function<QString()> GetSaveFileName;
    std::function<void(TfrmImPortReport &)> RunImportDialog;

    TBillType MyBillType = btSXCH;
    int printfclosefrm = 0;
    QDateTime FBeginDate, FEndDate;

    QTableView *DBGrid;
    QPushButton *btnYes, *btnPrint, *btnDes, *btnDel, *btnOrderNo, *btnExport, *btnImport, *btnRename,
        *btnShow, *btnHide;
    QCheckBox *btnCloseFrm, *btnState;
    QLabel *Label1;
    QComboBox *ComboBox1;

protected:
    void done(int r) override;

private:
    // Decides once, when the window is made, which commands the operator may use.
    void applyRights();
    bool requireList();
    // The row of the named template a change applies to; nothing when the operator may not change
    // templates, or, after the tip, when the list is empty or no named template is chosen.
    std::optional<int> chosenTemplateRow();
    void setVisibleFlag(bool visible);
    void fillList();
    void refillPrinters();
    void bindData(db::DataSet &master, db::DataSet &detail);

    report::Report m_report;
    db::MemTable fmList;          // what the grid shows: ORDERNO, REPORTNAME, ISVISIBLE
    db::DataSetModel *m_model;
    db::DataSet *m_detail = nullptr;
    QString m_printCode;          // the bill printing marks printed
    bool m_mayPrint = false;    // preview, print and export
    bool m_mayManage = false;   // change the templates
};
