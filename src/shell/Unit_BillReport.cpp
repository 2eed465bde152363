/*
 * Lets the operator pick a print template for a bill and preview, print, redesign or manage it.
 * Loading a bill fills the template list for its kind and binds the master and detail data to one
 * report object; the chosen template is read from the database each time it is run. The grid shows
 * an in-memory copy of the list, which the management commands change only after the database call
 * has succeeded. Dialogs, printing and the printer list go through function members that can be
 * replaced. The import dialog only collects a checked name and file; the main window does the
 * import.
 */
#include "shell/Unit_BillReport.h"

#include "core/Globals.h"
#include "core/MsgBox.h"
#include "core/Rights.h"
#include "core/SysSet.h"
#include "core/UnitBaseInput.h"
#include "core/UnitDm.h"
#include "core/Unit_Process.h"
#include "platform/db/DataSetModel.h"
#include "platform/ini/IniFile.h"
#include "platform/report/DbSource.h"
#include "platform/report/Designer.h"
#include "platform/report/Preview.h"
#include "shell/EmptyTextGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <tuple>

namespace {

const QString kFilter = QStringLiteral("报表格式文件 (*.fr3)");
const QString kNoRecords = QStringLiteral("没有报表记录");
const QString kChooseReport = QStringLiteral("请选择报表");
// Also the text of the printer box while no printer is saved. It is not empty, so direct printing
// accepts it, finds no installed printer of that name and shows the print dialog.
const QString kChoosePrinter = QStringLiteral("请选择打印机");

QString reasonOf(const std::exception &e)
{
    // The pointer form of dynamic_cast gives null for other exception types instead of throwing,
    // so those fall through to the general text.
    if (auto *r = dynamic_cast<const report::Error *>(&e))
        return r->reason();
    return ExceptionText(e);
}

// The button is made without a parent; it becomes a child of the dialog when its layout is
// attached. The object name matters, because RunTemplate chooses its action by it.
QPushButton *button(const char *name, const QString &text)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// A printer box whose list is refilled each time it drops down; typing is ignored.
class PrinterBox : public QComboBox
{
public:
    using QComboBox::QComboBox;
    // May be left empty; the bill window sets it to refill the list.
    std::function<void()> beforePopup;
    void showPopup() override
    {
        // The refill comes first because the base class shows the items present at that moment,
        // and shows nothing for an empty box.
        if (beforePopup)
            beforePopup();
        QComboBox::showPopup();
    }
};

// Opens the settings file anew for each use, with the path worked out from strAppPath at the time
// of the call.
ini::IniFile settings()
{
    return ini::IniFile(sysSetPath(strAppPath));
}

} // namespace

// ---- TfrmImPortReport ------------------------------------------------------------------------

TfrmImPortReport::TfrmImPortReport(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmImPortReport"));
    setWindowTitle(QStringLiteral("导入报表格式"));
    edtName = new QLineEdit;
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setPlaceholderText(QStringLiteral("输入格式名称"));
    edtFileName = new QLineEdit;
    edtFileName->setObjectName(QStringLiteral("edtFileName"));
    // The path can only come from the file dialog, behind the action in the edit's right-hand
    // corner.
    edtFileName->setReadOnly(true);
    QAction *pick = edtFileName->addAction(buttonimg(0), QLineEdit::TrailingPosition);
    pick->setObjectName(QStringLiteral("actChooseFile"));
    btnImport = button("btnImport", QStringLiteral("导入"));
    btnClose = button("btnClose", QStringLiteral("关闭"));

    auto *form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("格式名称：")), 0, 0);
    form->addWidget(edtName, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("格式文件：")), 1, 0);
    form->addWidget(edtFileName, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnImport);
    buttons->addWidget(btnClose);
    auto *main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(buttons);
    resize(420, 120);

    // An empty string means the dialog was cancelled.
    GetOpenFileName = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("选择报表格式文件"), QString(), kFilter);
    };
    connect(pick, &QAction::triggered, this, &TfrmImPortReport::ChooseFile);
    connect(btnImport, &QPushButton::clicked, this, [this] {
        // Exceptions are stopped here because Qt does not support them passing out of a slot
        // through its event loop.
        try {
            btnImportClick();
        } catch (const std::exception &e) {
            ErrMsg(reasonOf(e));
        }
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmImPortReport::ChooseFile()
{
    // Cancelling keeps the file chosen earlier.
    const QString f = GetOpenFileName ? GetOpenFileName() : QString();
    if (!f.isEmpty())
        edtFileName->setText(f);
}

bool TfrmImPortReport::btnImportClick()
{
    // The checks run from the cheapest on, and each failure leaves the dialog open. The opener
    // trims the name in the same way, so it imports exactly the name tested here.
    const QString name = edtName->text().trimmed();
    if (name.isEmpty()) {
        TipMsg(QStringLiteral("请输入报表格式名称。"));
        edtName->setFocus();
        return false;
    }
    if (edtFileName->text().isEmpty()) {
        TipMsg(QStringLiteral("请选择格式文件。"));
        return false;
    }
    // Names are unique over all kinds.
    if (dm->HaveValue(QStringLiteral("REPORTS"), QStringLiteral("REPORTNAME"), name)) {
        TipMsg(QStringLiteral("已存在该格式名称，请重新输入另外一个名称。"));
        edtName->setFocus();
        return false;
    }
    // The file may have been moved or deleted since it was chosen.
    if (!QFileInfo(edtFileName->text()).isFile()) {
        TipMsg(QStringLiteral("选择的格式文件已不存在，请重新选择。"));
        return false;
    }
    // This flag, not the dialog's result code, tells the opener to go ahead, since the function
    // that runs the dialog returns nothing.
    FisSelect = true;
    accept();
    return true;
}

// ---- TfrmBillReport --------------------------------------------------------------------------

TfrmBillReport::TfrmBillReport(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmBillReport"));
    setWindowTitle(QStringLiteral("单据格式管理"));
    FBeginDate = FEndDate = printing::ZeroDate();

    auto *grid = new shell::EmptyTextGrid;
    DBGrid = grid;
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setProperty("emptyText", QStringLiteral("无格式数据"));
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid->horizontalHeader()->setStretchLastSection(true);
    fmList.setObjectName(QStringLiteral("fmList"));
    // The size must match the table below, as the loop takes its count from here. The rows
    // appended in fillList and btnImportClick follow the same order of columns.
    std::vector<db::FieldDef> fields(3);
    // The state column is text because it holds the word shown to the operator, not the database
    // flag.
    const std::tuple<const char *, db::FieldType, const char *> columns[] = {
        {"ORDERNO", db::FieldType::Integer, "序号"},
        {"REPORTNAME", db::FieldType::Text, "报表格式"},
        {"ISVISIBLE", db::FieldType::Text, "状态"},
    };
    for (size_t i = 0; i < fields.size(); ++i) {
        fields[i].name = QString::fromLatin1(std::get<0>(columns[i]));
        fields[i].type = std::get<1>(columns[i]);
        fields[i].displayLabel = QString::fromUtf8(std::get<2>(columns[i]));
    }
    fmList.define(fields);
    m_model = new db::DataSetModel(this);
    m_model->setDataSet(&fmList);
    DBGrid->setModel(m_model);

    btnYes = button("btnYes", QStringLiteral("打印预览"));
    btnPrint = button("btnPrint", QStringLiteral("直接打印"));
    btnDes = button("btnDes", QStringLiteral("修改格式"));
    btnDel = button("btnDel", QStringLiteral("删除格式"));
    btnOrderNo = button("btnOrderNo", QStringLiteral("更改序号"));
    btnExport = button("btnExport", QStringLiteral("导出格式"));
    btnImport = button("btnImport", QStringLiteral("导入格式"));
    btnRename = button("btnRename", QStringLiteral("更改名称"));
    btnShow = button("btnShow", QStringLiteral("显示该格式"));
    btnHide = button("btnHide", QStringLiteral("隐藏该格式"));
    btnCloseFrm = new QCheckBox(QStringLiteral("打印不关闭本窗口"));
    btnCloseFrm->setObjectName(QStringLiteral("btnCloseFrm"));
    btnState = new QCheckBox(QStringLiteral("显示隐藏报表"));
    btnState->setObjectName(QStringLiteral("btnState"));
    Label1 = new QLabel(QStringLiteral("当前打印机"));
    Label1->setObjectName(QStringLiteral("Label1"));
    // Kept under its own type as well, because beforePopup is not reachable through the QComboBox
    // pointer.
    auto *box = new PrinterBox;
    ComboBox1 = box;
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // An editable box can show a text that is not in its list, such as a saved printer before the
    // list is first filled. The read-only line edit keeps the operator from typing.
    ComboBox1->setEditable(true);
    ComboBox1->lineEdit()->setReadOnly(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setMinimumWidth(220);

    auto *side = new QVBoxLayout;
    for (QPushButton *b : {btnYes, btnPrint, btnDes, btnDel, btnOrderNo, btnExport, btnImport, btnRename, btnShow,
                           btnHide})
        side->addWidget(b);
    side->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(DBGrid, 1);
    top->addLayout(side);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btnCloseFrm);
    bottom->addWidget(btnState);
    bottom->addStretch();
    bottom->addWidget(Label1);
    bottom->addWidget(ComboBox1);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addLayout(bottom);
    resize(640, 420);

    // Settings that outlive the window.
    {
        // Ticking the boxes from code does not emit clicked, so loading the settings does not
        // write them back. btnState has to be set before a bill is loaded, because the list query
        // reads it.
        const ini::IniFile ini = settings();
        ComboBox1->setEditText(ini.readString(kSecSysSet, QStringLiteral("Printer"), kChoosePrinter));
        printfclosefrm = ini.readInteger(kSecSysSet, QStringLiteral("printfclosefrm"), 0);
        btnCloseFrm->setChecked(printfclosefrm == 1);
        btnState->setChecked(ini.readInteger(kSecSysSet, QStringLiteral("reportsstate"), 0) == 1);
    }

    // From here on come the defaults of the replaceable functions; the rest of the class calls
    // these instead of Qt's dialogs directly.
    InstalledPrinters = [] { return QPrinterInfo::availablePrinterNames(); };
    ShowPreview = [this](report::Report &r) {
        report::PreviewDialog dlg(r, this);
        dlg.exec();
    };
    PrintReport = [this](report::Report &r, const QString &printer, bool showDialog) {
        // A name that is no installed printer starts the dialog on the system's default.
        return r.print(showDialog ? QString() : printer, showDialog, this);
    };
    RunDesigner = [this](report::Report &r) {
        report::DesignerDialog dlg(r, this);
        dlg.setDocumentName(CurrentName());
        dlg.exec();
    };
    // No value means cancelled, which differs from an empty text that was confirmed;
    // btnOrderNoClick treats the two differently.
    InputBox = [this](const QString &title, const QString &prompt, const QString &value) -> std::optional<QString> {
        bool ok = false;
        const QString s = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, value, &ok);
        if (!ok)
            return std::nullopt;
        return s;
    };
    GetSaveFileName = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("导出格式"), QString(), kFilter);
    };
    RunImportDialog = [](TfrmImPortReport &dlg) { dlg.exec(); };

    // The bill that was printed is marked, whatever the list shows by then.
    connect(&m_report, &report::Report::afterPrint, this, [this] {
        try {
            // Kind and code are read when printing ends, not when this connection is made, so one
            // connection serves each bill loaded later.
            if (dm)
                printing::MarkPrinted(dm->fdCon, MyBillType, m_printCode);
        } catch (...) {
            // Marking is a courtesy: the pages are printed either way.
        }
    });

    // Wraps a handler so that its exceptions end in a message and do not reach Qt's event loop.
    // The handler is captured by value, because the wrapper lives on after the constructor
    // returns.
    auto guarded = [](auto fn) {
        return [fn] {
            try {
                fn();
            } catch (const std::exception &e) {
                ErrMsg(reasonOf(e));
            }
        };
    };
    auto run = [this, guarded](QPushButton *b) {
        // The button's object name is passed on as the command, so renaming the object would
        // change what the button does.
        connect(b, &QPushButton::clicked, this, guarded([this, b] { RunTemplate(b->objectName()); }));
    };
    run(btnYes);
    run(btnPrint);
    run(btnDes);
    // A double click previews the row. It does not depend on the preview button being enabled,
    // which is why RunTemplate checks the rights itself.
    connect(DBGrid, &QAbstractItemView::doubleClicked, this, guarded([this] { RunTemplate(QStringLiteral("btnYes")); }));
    connect(btnDel, &QPushButton::clicked, this, guarded([this] { btnDelClick(); }));
    connect(btnOrderNo, &QPushButton::clicked, this, guarded([this] { btnOrderNoClick(); }));
    connect(btnExport, &QPushButton::clicked, this, guarded([this] { btnExportClick(); }));
    connect(btnImport, &QPushButton::clicked, this, guarded([this] { btnImportClick(); }));
    connect(btnRename, &QPushButton::clicked, this, guarded([this] { btnRenameClick(); }));
    connect(btnShow, &QPushButton::clicked, this, guarded([this] { btnShowClick(); }));
    connect(btnHide, &QPushButton::clicked, this, guarded([this] { btnHideClick(); }));
    connect(btnCloseFrm, &QCheckBox::clicked, this, guarded([this] { btnCloseFrmClick(); }));
    connect(btnState, &QCheckBox::clicked, this, guarded([this] { btnStateClick(); }));
    // The popup hook is a direct call, not a signal, but it still runs inside Qt's event handling
    // and so needs the same guard.
    box->beforePopup = guarded([this] { ComboBox1DropDown(); });
    // The activated signal comes only from a choice by the operator, so refilling the list from
    // code does not overwrite the saved printer.
    connect(ComboBox1, qOverload<int>(&QComboBox::activated), this,
            guarded([this] { ComboBox1Select(ComboBox1->currentIndex()); }));
    // Has to come last: it needs all buttons to exist and to be children of the dialog.
    applyRights();
}

void TfrmBillReport::applyRights()
{
    // Without a data module no rights can be read: nothing that prints or writes (fail closed).
    if (!dm) {
        for (QPushButton *b : findChildren<QPushButton *>())
            b->setEnabled(false);
        return;
    }
    // Two groups of rights: using a template (preview, print, export) and changing templates. One
    // button of each group later stands for the whole group.
    for (QPushButton *b : {btnYes, btnPrint, btnExport})
        FollowOpeningCommand(*dm, b);
    for (QPushButton *b : {btnDes, btnDel, btnOrderNo, btnImport, btnRename, btnShow, btnHide})
        FollowListRow(*dm, b, kTemplateRightsKey);
    // The outcome is read back from the buttons and kept, so the handlers can refuse a call that
    // did not come through an enabled button.
    m_mayPrint = btnYes->isEnabled();
    m_mayManage = btnDes->isEnabled();
}

TfrmBillReport::~TfrmBillReport()
{
    // The list data is a member and is destroyed before the child widgets, which the base class
    // deletes. Taking the model off first keeps the grid from asking for rows that are gone.
    DBGrid->setModel(nullptr);
    if (dm)
        dm->fdReports.close();
}

void TfrmBillReport::done(int r)
{
    // Accepting, rejecting and closing the dialog all pass through done, so the template query is
    // closed on each of these ways out.
    if (dm)
        dm->fdReports.close();
    TfrmBase::done(r);
}

// ---- Requests ----------------------------------------------------------------------------------

void TfrmBillReport::LoadTemplateList()
{
    // The progress window lasts until the function is left, also when the query throws.
    ProgressWindow progress(QStringLiteral("正在载入模版文件..."));
    // Needs MyBillType to be set already; the tick of btnState is passed along to say whether
    // hidden templates are wanted.
    printing::OpenTemplateList(dm->fdReports, MyBillType, btnState->isChecked());
    fillList();
}

void TfrmBillReport::fillList()
{
    // Copies the query into the grid's own data. Later edits change single rows of this copy, so
    // the order on screen stays as loaded until the next full load.
    fmList.clear();
    db::Query &q = dm->fdReports;
    // The columns are looked up once, before the loop.
    const int cOrder = q.requireField(QStringLiteral("ORDERNO"));
    const int cName = q.requireField(QStringLiteral("REPORTNAME"));
    const int cVisible = q.requireField(QStringLiteral("ISVISIBLE"));
    for (int r = 0; r < q.recordCount(); ++r)
        fmList.appendRow({q.value(r, cOrder), q.value(r, cName),
                          q.value(r, cVisible).asBool() ? QStringLiteral("显示") : QStringLiteral("隐藏")});
    // The model must know the new rows before SelectRow asks it for an index. With no rows, -1 is
    // passed and SelectRow does nothing.
    m_model->reload();
    SelectRow(fmList.recordCount() > 0 ? 0 : -1);
}

void TfrmBillReport::bindData(db::DataSet &master, db::DataSet &detail)
{
    // Sources of the bill loaded before must not remain beside the new ones.
    m_report.clearDataSources();
    // The detail source runs over all rows, the master source stands on the current row only. Both
    // datasets belong to others and must stay alive while the window uses them.
    m_report.setDataSource(printing::DetailName, report::allRowsOf(detail));
    m_report.setDataSource(printing::MasterName, report::currentRowOf(master));
    // Remembered for the row count that RunTemplate hands to the template.
    m_detail = &detail;
}

bool TfrmBillReport::LoadReport(TBillType BillType, const QString &sBillCode)
{
    // Set first, because loading the list filters by it.
    MyBillType = BillType;
    try {
        LoadTemplateList();
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("载入报表数据出错：") + reasonOf(e));
        return false;
    }
    db::Query &lines = dm->fdReportSQL;
    lines.close();
    const printing::BillKindInfo &kind = printing::KindInfo(BillType);
    db::DataSet &master = kind.master(*dm);
    // Kept for the mark set after printing.
    m_printCode = sBillCode.trimmed();
    // Kinds with a line query get their lines by bill code. A kind without one has no separate
    // detail, so its master dataset serves as both.
    if (!kind.lineSql.isEmpty()) {
        lines.setSql(kind.lineSql);
        lines.setParam("sCode", sBillCode.trimmed());
        lines.open();
        bindData(master, lines);
    } else {
        bindData(master, master);
    }
    return true;
}

bool TfrmBillReport::LoadReport(TBillType BillType, db::DataSet &fdMaster, db::DataSet &fdDetail)
{
    MyBillType = BillType;
    try {
        LoadTemplateList();
        bindData(fdMaster, fdDetail);
        // Cleared first, so that a dataset without a bill code cannot leave the code of an earlier
        // bill to be marked as printed.
        m_printCode.clear();
        // The field is read only when the dataset is open, stands on a row and has such a column;
        // lists and reports may have none.
        if (fdMaster.isOpen() && fdMaster.recNo() >= 0 && fdMaster.hasField(QStringLiteral("BILLCODE")))
            m_printCode = fdMaster.field(QStringLiteral("BILLCODE")).asString().trimmed();
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("载入报表数据出错：") + reasonOf(e));
        return false;
    }
    return true;
}

void TfrmBillReport::ShowReport(TBillType BillType, const QString &sBillCode)
{
    // The window opens, modally, only when loading succeeded; otherwise the operator has already
    // seen the error.
    if (LoadReport(BillType, sBillCode))
        exec();
}

void TfrmBillReport::ShowReport(TBillType BillType, db::DataSet &fdMaster, db::DataSet &fdDetail)
{
    bool load = false;
    try {
        load = LoadReport(BillType, fdMaster, fdDetail);
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("载入报表数据出错：") + reasonOf(e));
    }
    if (load)
        exec();
}

// ---- Preview, print, design -------------------------------------------------------------------

void TfrmBillReport::RunTemplate(const QString &sender)
{
    // The command is the sender's object name in lower case: "btnYes" becomes "btnyes" and means
    // preview.
    const QString mode = sender.toLower();
    // Designing needs the managing right, every other command the printing right. Refusal is
    // silent.
    if (!(mode == QLatin1String("btndes") ? m_mayManage : m_mayPrint))
        return;
    if (!dm->fdReports.isOpen() || fmList.recordCount() == 0) {
        TipMsg(kNoRecords);
        return;
    }
    // Taken once, so the template stored after designing is the one that was loaded, whatever row
    // is current by then.
    const QString name = CurrentName();
    if (name.trimmed().isEmpty()) {
        TipMsg(kChooseReport);
        return;
    }
    try {
        m_report.clear();
        // The template comes from the database on each run, so a changed design takes effect at
        // the next preview or print.
        m_report.loadFromBytes(printing::TemplateBytes(dm->fdCon, name));
        // The row count is 0 when there is no open detail. Variables and script functions are
        // handed over before the report is prepared.
        printing::SetReportVariables(m_report, m_detail && m_detail->isOpen() ? m_detail->recordCount() : 0,
                                     FBeginDate, FEndDate);
        printing::DeclareScriptFunctions(m_report);
        m_report.prepare();
        if (mode == QLatin1String("btnyes")) {
            ShowPreview(m_report);
        } else if (mode == QLatin1String("btnprint")) {
            const QString printer = ComboBox1->currentText().trimmed();
            if (printer.isEmpty()) {
                WarnMsg(QStringLiteral("请选择打印机。"));
                ComboBox1->showPopup();
                return;   // the operator is choosing a printer: the window stays
            }
            // The list stays empty until it is first dropped down, so without this refill a saved
            // printer would not be found below. It also drops printers removed since.
            refillPrinters();
            // The whole name must match, including case: with "Laser1" installed, "laser1" is not
            // found.
            const bool installed = ComboBox1->findText(printer, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
            m_report.prepare();
            // A printer that was not found turns the print dialog on; a known one prints without
            // asking.
            PrintReport(m_report, printer, !installed);
        } else if (mode == QLatin1String("btndes")) {
            // The design goes through a scratch file: the template is written there and loaded
            // back from it before the designer opens. Whatever that file holds once the designer
            // closes replaces the stored template.
            const QString scratch = strAppPath + QStringLiteral("Reports/temp.fr3");
            m_report.saveToFile(scratch);
            m_report.loadFromFile(scratch);
            RunDesigner(m_report);
            printing::ReplaceTemplate(dm->fdCon, name, printing::ReadTemplateFile(scratch));
        }
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("错误信息：") + reasonOf(e));
    }
    // Reached after preview, printing and designing, and also after an error message. Only the
    // value 1, the ticked box, keeps the window open; the early returns above keep it open in any
    // case.
    if (printfclosefrm != 1)
        accept();
}

// ---- Template management ---------------------------------------------------------------------

bool TfrmBillReport::requireList()
{
    // Both checks are needed: the copy in the grid keeps its rows after the query behind it has
    // been closed.
    if (!dm->fdReports.isOpen() || fmList.recordCount() == 0) {
        TipMsg(kNoRecords);
        return false;
    }
    return true;
}

std::optional<int> TfrmBillReport::chosenTemplateRow()
{
    // The right is tested first, so an operator without it gets no message, while an empty list is
    // reported.
    if (!m_mayManage || !requireList())
        return std::nullopt;
    const int row = CurrentRow();
    // Also covers row -1, for which RowName gives an empty string.
    if (RowName(row).trimmed().isEmpty()) {
        TipMsg(kChooseReport);
        return std::nullopt;
    }
    return row;
}

void TfrmBillReport::btnDelClick()
{
    const std::optional<int> chosen = chosenTemplateRow();
    if (!chosen)
        return;
    const int row = *chosen;
    // Read before the row is removed; the name is the key for the database call.
    const QString name = RowName(row);
    if (!AskMsg(QStringLiteral("是否要删除？")))
        return;
    try {
        // Database first: if it throws, the row stays in the list and matches what is stored.
        printing::DeleteTemplate(dm->fdCon, name);
        fmList.removeRow(row);
        m_model->reload();
        // The row that moves up is selected, or the new last one. Deleting row 2 of rows 0 to 2
        // gives min(2, 1) = 1; deleting the only row gives -1, which SelectRow ignores.
        SelectRow(std::min(row, fmList.recordCount() - 1));
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("删除失败：") + reasonOf(e));
    }
}

void TfrmBillReport::btnRenameClick()
{
    const std::optional<int> chosen = chosenTemplateRow();
    if (!chosen)
        return;
    const int row = *chosen;
    const QString name = RowName(row);
    const std::optional<QString> answer = InputBox(QStringLiteral("更改名称"), QStringLiteral("请输入报表名称："), name);
    // Cancelling and a blank answer both become an empty string and end the command without a
    // message.
    const QString newName = answer ? answer->trimmed() : QString();
    if (newName.isEmpty() || newName == name.trimmed())
        return;
    try {
        // The old name is passed as read from the list, not trimmed, because it has to match the
        // stored one.
        printing::RenameTemplate(dm->fdCon, name, newName);
        fmList.setValue(row, QStringLiteral("REPORTNAME"), newName);
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("更改失败：") + reasonOf(e));
    }
}

void TfrmBillReport::btnOrderNoClick()
{
    if (!m_mayManage || !requireList())
        return;
    const int row = CurrentRow();
    const std::optional<QString> answer = InputBox(QStringLiteral("更改序号"), QStringLiteral("请输入序号数字："), QString());
    if (!answer)
        return;
    // Without a row, or with no number stored, the parser is told that there is no current value
    // to compare with.
    const db::Value cur = row >= 0 ? fmList.value(row, QStringLiteral("ORDERNO")) : db::Value();
    const printing::OrderAnswer a =
        printing::ParseOrderAnswer(*answer, cur.isNull() ? std::nullopt : std::optional<int>(cur.asInt32()));
    // Tested before the row check below, so a bad number is reported even when no row is current.
    if (a.kind == printing::OrderAnswer::Invalid) {
        TipMsg(QStringLiteral("不是合法的数字，请输入数字。"));
        return;
    }
    if (a.kind == printing::OrderAnswer::Unchanged || row < 0)
        return;
    try {
        printing::SetTemplateOrder(dm->fdCon, RowName(row), a.value);
        // Only the number changes; the row keeps its place until the list is loaded again.
        fmList.setValue(row, QStringLiteral("ORDERNO"), a.value);
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("修改失败：") + reasonOf(e));
    }
}

void TfrmBillReport::setVisibleFlag(bool visible)
{
    if (!m_mayManage || !requireList())
        return;
    const int row = CurrentRow();
    if (row < 0)
        return;
    try {
        printing::SetTemplateVisible(dm->fdCon, RowName(row), visible);
        // A template just hidden stays in the list with its new state, even when hidden ones are
        // not being shown, until the next load.
        fmList.setValue(row, QStringLiteral("ISVISIBLE"), visible ? QStringLiteral("显示") : QStringLiteral("隐藏"));
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("修改失败：") + reasonOf(e));
    }
}

void TfrmBillReport::btnExportClick()
{
    // Exporting changes nothing in the database, so it goes with the printing right, not the
    // managing one.
    if (!m_mayPrint || !requireList())
        return;
    // An empty result, as when no file name could be had, ends the command silently.
    const QString path = printing::ExportFileName(GetSaveFileName ? GetSaveFileName() : QString());
    if (path.isEmpty())
        return;
    try {
        // The bytes come from the database, not from the report object, which may hold another
        // template or none.
        printing::WriteTemplateFile(path, printing::TemplateBytes(dm->fdCon, CurrentName()));
        TipMsg(QStringLiteral("已成功导出到：") + path);
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("导出失败：") + reasonOf(e));
    }
}

void TfrmBillReport::btnImportClick()
{
    if (!m_mayManage)
        return;
    // Only an open query is required here, not a filled list as in requireList; otherwise the
    // first template of a kind could not be imported.
    if (!dm->fdReports.isOpen()) {
        TipMsg(QStringLiteral("当前数据集不可用，请重新打开软件重试"));
        return;
    }
    TfrmImPortReport dlg(this);
    RunImportDialog(dlg);
    // Set only after all checks of the dialog have passed.
    if (!dlg.FisSelect)
        return;
    // The dialog is a local object, so its fields can still be read after it has closed.
    const QString name = dlg.edtName->text().trimmed();
    try {
        // The template is filed under the kind of bill now loaded.
        printing::ImportTemplate(dm->fdCon, name, MyBillType, printing::ReadTemplateFile(dlg.edtFileName->text()));
        // Appended directly instead of loading the list again, so it stands last for now although
        // its number is shown as 1.
        fmList.appendRow({1, name, QStringLiteral("显示")});
        SelectRow(fmList.recordCount() - 1);
        TipMsg(QStringLiteral("导入成功，如需更改显示顺序，可点击更改序号进行排序"));
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("导入失败：") + reasonOf(e));
    }
}

// ---- Printer and options -------------------------------------------------------------------------

void TfrmBillReport::refillPrinters()
{
    // Clearing and filling an editable box changes its text, so the chosen name is saved first and
    // put back afterwards, even when it is not among the printers.
    const QString text = ComboBox1->currentText();
    const QStringList printers = InstalledPrinters ? InstalledPrinters() : QStringList();
    ComboBox1->clear();
    ComboBox1->addItems(printers);
    ComboBox1->setEditText(text);
}

void TfrmBillReport::ComboBox1DropDown()
{
    try {
        refillPrinters();
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("获取打印机失败：") + reasonOf(e));
    }
}

void TfrmBillReport::ComboBox1Select(int index)
{
    // The index may be -1 when nothing in the list is current.
    if (index < 0 || index >= ComboBox1->count())
        return;
    const QString name = ComboBox1->itemText(index).trimmed();
    // The box shows the name as listed, while the trimmed name is what gets saved.
    ComboBox1->setEditText(ComboBox1->itemText(index));
    if (!name.isEmpty())
        settings().writeString(kSecSysSet, QStringLiteral("Printer"), name);
}

void TfrmBillReport::btnCloseFrmClick()
{
    // RunTemplate reads this field, so the change counts from the next command on.
    printfclosefrm = btnCloseFrm->isChecked() ? 1 : 0;
    settings().writeInteger(kSecSysSet, QStringLiteral("printfClosefrm"), printfclosefrm);
}

void TfrmBillReport::btnStateClick()
{
    // Saved before the reload, so the choice is kept even if loading fails. The reload reads the
    // tick itself and moves the selection back to the first row.
    settings().writeInteger(kSecSysSet, QStringLiteral("reportsstate"), btnState->isChecked() ? 1 : 0);
    try {
        LoadTemplateList();
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("载入报表数据出错：") + reasonOf(e));
    }
}

// ---- Grid ------------------------------------------------------------------------------------------

int TfrmBillReport::TemplateCount() const
{
    return fmList.recordCount();
}

int TfrmBillReport::CurrentRow() const
{
    // With rows but no current one, the first row counts as chosen: three rows and no selection
    // give 0. Only an empty list gives -1.
    const QModelIndex i = DBGrid->currentIndex();
    if (i.isValid() && i.row() < fmList.recordCount())
        return i.row();
    return fmList.recordCount() > 0 ? 0 : -1;
}

void TfrmBillReport::SelectRow(int row)
{
    // Rows out of range are ignored, so callers may pass -1 for an empty list.
    if (row < 0 || row >= fmList.recordCount())
        return;
    DBGrid->setCurrentIndex(m_model->index(row, 0));
    DBGrid->selectRow(row);
}

QString TfrmBillReport::RowName(int row) const
{
    // The empty string stands for no such row; callers test for it instead of checking the row
    // again.
    if (row < 0 || row >= fmList.recordCount())
        return QString();
    return fmList.value(row, QStringLiteral("REPORTNAME")).asString();
}

QString TfrmBillReport::CurrentName() const
{
    return RowName(CurrentRow());
}

QString TfrmBillReport::PrinterText() const
{
    return ComboBox1->currentText();
}
