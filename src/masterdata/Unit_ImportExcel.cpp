/*
 * Turns one chosen worksheet into rows of a master-data table, with the wording, fields and table
 * set by the family description picked in the constructor. OpenWorkbook or cbbSheetChange reads a
 * sheet on a worker and hands it to showSheet, which gives the same shared sheet to the grid model
 * and refills the column lists. The operator then maps columns and picks a category and a state.
 * btnYesClick collects these through Choices and passes them with the sheet to ImportSheet on a
 * second worker. Widgets and members are changed on the window's thread; the workers fill locals,
 * which are taken over once RunInBackground returns.
 */
#include "masterdata/Unit_ImportExcel.h"

#include "core/Common.h"
#include "core/Globals.h"
#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "core/Unit_Process.h"
#include "masterdata/GoodsWindowLinks.h"
#include "masterdata/MasterDataCommon.h"
#include "platform/sys/OpenUrl.h"
#include "platform/sys/ProgramDir.h"
#include "platform/ui/PickOnly.h"

#include <QAbstractTableModel>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace masterdata;

namespace masterdata {

// The open worksheet for the grid: its first row gives the column titles, the rows after it are
// shown with their sheet row numbers, so a row named in a message is easy to find.
class SheetTableModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Row and column counts both change with the sheet, so the swap sits inside a model reset, and
    // the titles are worked out once here rather than on each header call. A null sheet empties
    // the grid.
    void setSheet(std::shared_ptr<const sheet::Sheet> s)
    {
        beginResetModel();
        m_sheet = std::move(s);
        m_titles = m_sheet ? SheetColumnNames(*m_sheet) : QStringList();
        endResetModel();
    }

    // The title row is not counted: a sheet with 5 stored rows shows 4. The test for an empty
    // sheet keeps the result from becoming -1.
    int rowCount(const QModelIndex &parent = {}) const override
    {
        if (parent.isValid() || !m_sheet || m_sheet->rows.empty())
            return 0;
        return int(m_sheet->rows.size()) - 1;
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_titles.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        // Grid row 0 is stored row 1, because stored row 0 holds the titles. The same shift by one
        // appears in rowCount and in the vertical header.
        return m_sheet->rows[size_t(index.row()) + 1].cell(index.column()).toString();
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (o == Qt::Horizontal)
            return section < m_titles.size() ? m_titles[section] : QVariant();
        // The label is the number kept in the row itself, not one computed from its position in
        // the grid.
        if (m_sheet && size_t(section) + 1 < m_sheet->rows.size())
            return m_sheet->rows[size_t(section) + 1].number;
        return {};
    }

private:
    std::shared_ptr<const sheet::Sheet> m_sheet;
    QStringList m_titles;
};

} // namespace masterdata

TImportComboBox::TImportComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
}

void TImportComboBox::showPopup()
{
    // A list without a callback opens like an ordinary combo box. A callback that returns false
    // has either refused or already done the work itself.
    if (onDropDown && !onDropDown())
        return;
    QComboBox::showPopup();
}

// m_family is a reference, so the description must outlive the window. It has to be bound first,
// since the captions and buildMapping read it.
TfrmExcelImport::TfrmExcelImport(ImportKind kind, QWidget *parent)
    : TfrmBase(parent), m_family(ImportFamilyOf(kind))
{
    // Cuts the leading "Tfrm" from the class name and puts "frm" in its place: "TfrmExcelToSp"
    // becomes "frmExcelToSp".
    setObjectName(QStringLiteral("frm") + m_family.windowClass.mid(4));
    setWindowTitle(m_family.caption);
    resize(900, 640);

    auto *outer = new QVBoxLayout(this);

    Panel1 = new QGroupBox(QStringLiteral("EXCEL数据表格"), this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *top = new QHBoxLayout(Panel1);
    btnExcel = new QPushButton(QStringLiteral("打开要导入的EXCEL文件"), Panel1);
    btnExcel->setObjectName(QStringLiteral("btnExcel"));
    cbbSheet = new QComboBox(Panel1);
    cbbSheet->setObjectName(QStringLiteral("cbbSheet"));
    cbbSheet->setMinimumWidth(160);
    cbbSheet->installEventFilter(this);
    ui::SetPickOnly(cbbSheet);
    // This program reads the workbook itself: no spreadsheet program needs to be installed.
    lblNote = new QLabel(QStringLiteral("可导入.xls和.xlsx格式的EXCEL文件，无需安装OFFICE或WPS；"
                                        "第一行为列标题，从第二行起为数据。"),
                         Panel1);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setStyleSheet(QStringLiteral("color: red;"));
    top->addWidget(btnExcel);
    top->addWidget(new QLabel(QStringLiteral("工作表："), Panel1));
    top->addWidget(cbbSheet);
    top->addWidget(lblNote, 1);
    outer->addWidget(Panel1);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->verticalHeader()->setDefaultSectionSize(22);
    m_model = new SheetTableModel(this);
    DBGrid1->setModel(m_model);
    outer->addWidget(DBGrid1, 1);

    GroupBox1 = new QGroupBox(QStringLiteral("请选择与系统商品表对应的字段"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    outer->addWidget(GroupBox1);
    buildMapping();

    auto *bar = new QHBoxLayout;
    auto make = [&](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // Without this a dialog makes its buttons candidates for Enter, and a stray Enter could
        // start the import.
        b->setAutoDefault(false);
        return b;
    };
    btnMoudle = make("btnMoudle", "打开导入模板");
    btnYes = make("btnYes", "开始导入");
    btnClose = make("btnClose", "退出");
    btnHelp = make("btnHelp", "导入帮助");
    bar->addWidget(btnMoudle);
    bar->addStretch(1);
    bar->addWidget(btnYes);
    bar->addWidget(btnClose);
    bar->addWidget(btnHelp);
    outer->addLayout(bar);

    // The handlers call these three through the members at the time of the click, so a replacement
    // set after construction takes effect.
    GetOpenFileName = [](QWidget *p, const QString &filter) {
        return QFileDialog::getOpenFileName(p, QStringLiteral("打开"), QString(), filter);
    };
    PickClass = [](const QString &table) { return goodswin::PickCategory(table); };
    OpenFile = [](const QString &path) { return sys::openUrlOrFile(path); };

    connect(btnExcel, &QPushButton::clicked, this, &TfrmExcelImport::btnExcelClick);
    // activated fires on the operator's choice only, so filling cbbSheet in OpenWorkbook does not
    // start a second read. It also fires when the current entry is chosen again, which lets a
    // sheet that failed or was cancelled be read once more.
    connect(cbbSheet, qOverload<int>(&QComboBox::activated), this, [this] { cbbSheetChange(); });
    connect(btnMoudle, &QPushButton::clicked, this, &TfrmExcelImport::btnMoudleClick);
    connect(btnYes, &QPushButton::clicked, this, [this] { btnYesClick(); });
    connect(btnClose, &QPushButton::clicked, this, &TfrmExcelImport::btnCloseClick);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmExcelImport::btnHelpClick);
}

// The workbook is released with the window.
TfrmExcelImport::~TfrmExcelImport() = default;

// Makes one labelled list for each field of the family, in the family's order, and enters it in
// m_lists under the field's key. The other methods look fields up there with at(), which throws
// for a key that was not entered here.
void TfrmExcelImport::buildMapping()
{
    auto *grid = new QGridLayout(GroupBox1);
    constexpr int kPerLine = 4;
    int i = 0;
    for (const ImportField &f : m_family.fields) {
        auto *list = new TImportComboBox(GroupBox1);
        list->setObjectName(f.control);
        list->setMinimumWidth(120);
        list->installEventFilter(this);
        ui::SetPickOnly(list);
        switch (f.source) {
        case ImportField::Column:
            // Filled with the worksheet's column names; nothing drops down while none is open.
            list->onDropDown = [this] { return m_sheet != nullptr; };
            break;
        case ImportField::Category:
            // This callback returns false every time, so the category picker appears instead of
            // the drop-down.
            list->onDropDown = [this] { return cbbSpClassDropDown(); };
            break;
        case ImportField::State:
        case ImportField::Sex:
            list->addItems(f.items);
            list->setCurrentIndex(0);
            break;
        }
        auto *label = new QLabel(f.label + QStringLiteral("："), GroupBox1);
        label->setBuddy(list);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, i / kPerLine, (i % kPerLine) * 2);
        grid->addWidget(list, i / kPerLine, (i % kPerLine) * 2 + 1);
        m_lists[f.key] = list;
        ++i;
    }
    // Only the odd columns stretch, so spare width goes to the lists and the labels stay narrow.
    for (int c = 0; c < kPerLine; ++c)
        grid->setColumnStretch(c * 2 + 1, 1);
}

// Gives null for a key the family does not have, where the direct m_lists.at() calls of this class
// would throw.
TImportComboBox *TfrmExcelImport::List(const QString &key) const
{
    const auto it = m_lists.find(key);
    return it == m_lists.end() ? nullptr : it->second;
}

bool TfrmExcelImport::eventFilter(QObject *obj, QEvent *ev)
{
    // Typing into the lists is blocked (it would choose by the first letter): only choosing works.
    if (ev->type() == QEvent::KeyPress && qobject_cast<QComboBox *>(obj)) {
        const auto *k = static_cast<QKeyEvent *>(ev);
        // Only keys that produce a printable character are swallowed. Arrows, Tab, Enter and
        // Escape carry no such text and still reach the list.
        if (!k->text().isEmpty() && k->text().at(0).isPrint())
            return true;
    }
    return TfrmBase::eventFilter(obj, ev);
}

void TfrmExcelImport::btnExcelClick()
{
    const QString path = GetOpenFileName(this, m_family.fileFilter);
    strExcel = path;
    // An empty path means the dialog was cancelled; the workbook already open, its grid and its
    // mapping then stay as they are.
    if (path.trimmed().isEmpty())
        return;
    OpenWorkbook(path.trimmed());
}

namespace {

const QString kReading = QStringLiteral("正在读取EXCEL文件，请稍后...");

// The reading of a sheet as the progress window shows it.
sheet::ReadProgress readingProgress(TaskControl &task)
{
    // The callback holds a reference to the task, so it must not stay in use after that task has
    // ended; this is why the readers' progress is set back to empty after a read. check() leaves
    // by TaskCancelled when the operator cancels, which ends the read from inside. The test of
    // total avoids a division by zero; 50 of 200 shows 25%.
    return [&task](qint64 done, qint64 total) {
        task.check();
        if (total > 0)
            task.setText(kReading + QStringLiteral("（%1%）").arg(done * 100 / total));
    };
}

} // namespace

// Everything from the previous workbook is dropped before the new one is tried, so a failure never
// leaves old columns beside a new path. m_sheet must be reset before fillColumnLists, which reads
// it and then empties the column lists.
bool TfrmExcelImport::OpenWorkbook(const QString &path)
{
    strExcel = path;
    m_book.reset();
    m_sheet.reset();
    m_model->setSheet(nullptr);
    cbbSheet->clear();
    fillColumnLists();
    // The workbook and its first sheet are read off the window's thread: a large or hostile file
    // leaves the window painting, and "取消" stops the reading.
    std::unique_ptr<sheet::Workbook> book;
    // Both results are locals filled by the worker. The members take them over further down, back
    // on the window's thread.
    std::shared_ptr<const sheet::Sheet> first;
    try {
        RunInBackground(kReading, [&](TaskControl &task) {
            book = sheet::Workbook::open(path.trimmed());
            task.check();
            book->setProgress(readingProgress(task));
            if (!book->sheetNames().isEmpty())
                first = std::make_shared<const sheet::Sheet>(book->readSheet(0));
            book->setProgress({});
        });
    } catch (const TaskCancelled &) {
        // The local book goes away here even if it had already opened, so a cancel leaves the
        // window without a workbook.
        return false;
    } catch (const std::exception &e) {
        // The workbook opened but its first sheet did not: the sheets are still offered.
        if (book) {
            // With m_book kept, the operator can choose another sheet, or this one again, through
            // cbbSheetChange. m_sheet stays null, so the column lists remain empty and closed
            // until a read succeeds.
            m_book = std::move(book);
            cbbSheet->addItems(m_book->sheetNames());
            cbbSheet->setCurrentIndex(0);
        }
        ErrMsg(QStringLiteral("错误，") + ErrorText(e));
        return false;
    }
    m_book = std::move(book);
    cbbSheet->addItems(m_book->sheetNames());
    cbbSheet->setCurrentIndex(0);
    showSheet(first);
    // A workbook without sheets arrives here with first still null: the grid stays empty and the
    // result is false although no exception occurred.
    return m_sheet != nullptr;
}

void TfrmExcelImport::cbbSheetChange()
{
    if (!m_book || cbbSheet->currentIndex() < 0)
        return;
    // The model has its own reference to the old sheet, so the grid can go on painting it during
    // the read. It is replaced in showSheet at the end.
    m_sheet.reset();
    std::shared_ptr<const sheet::Sheet> read;
    const int index = cbbSheet->currentIndex();
    try {
        RunInBackground(kReading, [&](TaskControl &task) {
            m_book->setProgress(readingProgress(task));
            read = std::make_shared<const sheet::Sheet>(m_book->readSheet(index));
            m_book->setProgress({});
        });
    } catch (const TaskCancelled &) {
        // The exception skipped the reset inside the worker, and m_book lives on, so the callback
        // to the finished task is removed here.
        m_book->setProgress({});
    } catch (const std::exception &e) {
        m_book->setProgress({});
        ErrMsg(QStringLiteral("错误，") + ErrorText(e));
    }
    // After a cancel or an error read is null, and this call clears the grid and the column lists,
    // so they cannot show a sheet other than the one named in cbbSheet.
    showSheet(read);
}

// The one place where a sheet that has been read becomes the current one. m_sheet is set first
// because fillColumnLists takes the names from it.
void TfrmExcelImport::showSheet(std::shared_ptr<const sheet::Sheet> s)
{
    m_sheet = std::move(s);
    m_model->setSheet(m_sheet);
    fillColumnLists();
    if (m_sheet)
        AutoColWidth(DBGrid1);
}

// Rebuilds the lists of the Column fields only; category, state and sex keep their choice when the
// sheet changes. Earlier column choices are lost, as their positions belong to the previous sheet.
void TfrmExcelImport::fillColumnLists()
{
    const QStringList names = m_sheet ? SheetColumnNames(*m_sheet) : QStringList();
    for (const ImportField &f : m_family.fields) {
        if (f.source != ImportField::Column)
            continue;
        TImportComboBox *list = m_lists.at(f.key);
        list->clear();
        // The column position travels as item data and is what Choices reads back, so two columns
        // with the same title remain distinct.
        for (int c = 0; c < names.size(); ++c)
            list->addItem(names[c], c);
        // Adding the first item to an empty combo box selects it. Without this line every field
        // would start out mapped to the first column.
        list->setCurrentIndex(-1);
    }
}

// The list is cleared before the result is looked at, so leaving the picker without a category
// also removes the one chosen earlier. The false result keeps the list closed.
bool TfrmExcelImport::cbbSpClassDropDown()
{
    // The category picker takes the place of the list: the list shows its result only.
    const QString cls = PickClass(m_family.classTable);
    TImportComboBox *list = m_lists.at(QStringLiteral("CLASSID"));
    list->clear();
    if (!cls.isEmpty()) {
        list->addItem(cls);
        list->setCurrentIndex(0);
    }
    return false;
}

// A field without a chosen column gets no entry in columns, so absence means "not mapped".
// Choosing the third column for SPCODE stores 2 under that key.
ImportChoices TfrmExcelImport::Choices() const
{
    ImportChoices c;
    for (const ImportField &f : m_family.fields) {
        const TImportComboBox *list = m_lists.at(f.key);
        switch (f.source) {
        case ImportField::Column:
            if (list->currentIndex() >= 0)
                c.columns[f.key] = list->currentData().toInt();
            break;
        case ImportField::Category: c.classText = list->currentText(); break;
        case ImportField::State: c.stateText = list->currentText(); break;
        case ImportField::Sex: c.sexText = list->currentText(); break;
        }
    }
    return c;
}

int TfrmExcelImport::GridRowCount() const
{
    return m_model->rowCount();
}

void TfrmExcelImport::btnMoudleClick()
{
    // The directory in strAppPath comes first; the program's own directory serves when that is not
    // set.
    const QString dir = strAppPath.isEmpty() ? sys::programDir() : strAppPath;
    const QString path = QDir(dir).filePath(m_family.templateFile);
    if (!OpenFile(path))
        WarnMsg(QStringLiteral("无法打开导入模板：") + QDir::toNativeSeparators(path));
}

void TfrmExcelImport::btnHelpClick()
{
    PlainMsg(m_family.helpLines.join(QLatin1Char('\n')));
}

bool TfrmExcelImport::btnYesClick()
{
    const ImportChoices choices = Choices();
    QString message;
    const QString missing = MissingChoice(m_family, choices, &message);
    if (!missing.isEmpty()) {
        WarnMsg(message);
        // Leads the operator to the field that is missing: a column list drops down if a sheet is
        // open, and the category list starts its picker. The window stays open for another try.
        m_lists.at(missing)->showPopup();
        return false;
    }
    // From here on the window closes, whatever the outcome.
    //
    // The import runs off the window's thread on a connection of its own: checking and storing a
    // sheet of a million rows takes minutes, during which the window must paint and "取消" must
    // work, and a connection serves one thread at a time, so the window's own (dm->fdCon) stays
    // with the window. The worker's one transaction keeps the import all or nothing; a cancel
    // rolls it back. Its rows are committed before the list reloads on the window's connection.
    try {
        // Thrown inside the try so that it ends in the last handler below, which shows the
        // family's failure prefix and closes the window.
        if (!m_sheet)
            throw std::runtime_error(QStringLiteral("没有打开工作表。").toStdString());
        // The worker gets local copies of the connection parameters and the kind, and its own
        // share of the sheet, so it touches neither the window's members nor its connection.
        const db::ConnectParams params = dm->fdCon.params();
        const std::shared_ptr<const sheet::Sheet> sheet = m_sheet;
        const ImportKind kind = m_family.kind;
        RunInBackground(QStringLiteral("正在检查数据，请稍后..."), [&](TaskControl &task) {
            db::Connection own;
            own.open(params);
            // The first callback reports storing and the second reports checking. Either may throw
            // TaskCancelled out of ImportSheet through check(), which is how "取消" takes effect in
            // both phases.
            ImportSheet(
                own, kind, *sheet, choices,
                [&](int done, int total) {
                    task.check();
                    task.setText(QStringLiteral("正在存入数据，请稍后...（%1/%2）").arg(done).arg(total));
                },
                [&](int done, int total) {
                    task.check();
                    task.setText(QStringLiteral("正在检查数据，请稍后...（%1/%2）").arg(done).arg(total));
                });
        });
    } catch (const TaskCancelled &) {
        TipMsg(QStringLiteral("已取消导入，没有导入任何数据。"));
        close();
        return true;
    } catch (const ImportError &e) {
        // An empty code or name is shown with the error's own text alone, the first as a tip and
        // the second as a warning. Only a rejected row gets the family's failure prefix, like the
        // unexpected errors in the next handler.
        switch (e.kind()) {
        case ImportError::EmptyCode: TipMsg(e.text()); break;
        case ImportError::EmptyName: WarnMsg(e.text()); break;
        case ImportError::Rejected:
            ErrMsg(m_family.failurePrefix + e.text());
            break;
        }
        close();
        return true;
    } catch (const std::exception &e) {
        ErrMsg(m_family.failurePrefix + ErrorText(e));
        close();
        return true;
    }
    // Reached only when the worker ended without an exception.
    PlainMsg(kImportDone);
    close();
    return true;
}

void TfrmExcelImport::btnCloseClick()
{
    close();
}
