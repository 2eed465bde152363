// The three import windows offscreen: their captions and lists, a workbook opened, mapped and
// imported with progress, the required choices that keep the window open, the messages of a
// refused import by kind, an unreadable file, help, the template and the built templates.
#include "ImportFixture.h"
#include "support/DmFixture.h"

#include "core/MainForm.h"
#include "masterdata/MasterDataRegistry.h"
#include "masterdata/Unit_ExcelToCustom.h"
#include "masterdata/Unit_ExcelToSp.h"
#include "masterdata/Unit_ExceltoEmp.h"
#include "support/rules/TestEnv.h"
#include "support/RecordingHosts.h"
#include "core/Unit_Process.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

using namespace masterdata;
using namespace importtest;

// Each test gets a fresh fixture, so the counters start at zero and the written workbooks go with
// the temporary directory when the test ends.
class ImportWindowTest : public DmTest
{
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        connectForWindows();
        strUserName = "管理员";
    }

    // A goods sheet: header and the rows given.
    QString goodsFile(const Table &rows, Format f = Format::Xlsx)
    {
        Table t{{"商品编码", "商品名称", "成本单价"}};
        t.insert(t.end(), rows.begin(), rows.end());
        // The counter gives each workbook of a test its own name: the first is g1.xls or g1.xlsx,
        // the next g2, so a later file never overwrites one that a window has already read.
        const QString path = dir.filePath(QStringLiteral("g%1.%2").arg(++files).arg(f == Format::Xls ? "xls" : "xlsx"));
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot
        // stand in a function that returns a QString.
        EXPECT_TRUE(f == Format::Xls ? writeXls(path, t) : writeXlsx(path, t));
        return path;
    }

    // Opens the file in the window through its button and maps code, name and price.
    void openAndMap(TfrmExcelImport &w, const QString &path)
    {
        // Takes the place of the file dialog, so the click goes straight on without waiting for a
        // user. The path is captured by value because the window keeps the function after this
        // helper has returned.
        w.GetOpenFileName = [path](QWidget *, const QString &) { return path; };
        w.btnExcelClick();
        // The indexes follow the header order that goodsFile writes: 0 code, 1 name, 2 price. They
        // can be set only after the click, since the lists take their entries from the opened
        // workbook.
        w.findChild<QComboBox *>("cbbSpCode")->setCurrentIndex(0);
        w.findChild<QComboBox *>("cbbSpName")->setCurrentIndex(1);
        w.findChild<QComboBox *>("cbbSpInPrice")->setCurrentIndex(2);
    }

    int picks = 0;
    int files = 0;
    QTemporaryDir dir;
};

TEST_F(ImportWindowTest, EachFamilyHasItsCaptionsAndLists)
{
    struct Case
    {
        // A factory and not a window, so that the loop builds one window at a time and destroys it
        // before the next.
        std::function<TfrmExcelImport *()> make;
        QString title;
        QStringList lists;
    };
    const std::vector<Case> cases = {
        {[] { return new TfrmExcelToSp; }, "商品资料导入",
         {"cbbSpCode", "cbbSpName", "cbbSpPinPai", "cbbSpColor", "cbbSpKg", "cbbSpSn", "cbbSpClass", "cbbSpDw",
          "cbbSpInPrice", "cbbSpOutPrice", "cbbSpNote", "cbbSpState", "cbbSpLow", "cbbSpHi"}},
        {[] { return new TfrmExcelToCustom; }, "往来单位EXCEL文件导入",
         {"cbbCode", "cbbName", "cbbMan", "cbbAddr", "cbbPhone", "cbbEmail", "cbbUrl", "cbbFax", "cbbBank",
          "cbbAccNo", "cbbTaxNo", "cbbNote", "cbbState", "cbbClass"}},
        {[] { return new TfrmExceltoEmp; }, "职员信息EXCEL文件导入",
         {"cbbCode", "cbbName", "cbbSex", "cbbPhone", "cbbAddr", "cbbInDate", "cbbNote", "cbbState", "cbbClass"}},
    };
    for (const Case &c : cases) {
        std::unique_ptr<TfrmExcelImport> w(c.make());
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(w->windowTitle(), c.title);
        for (const QString &name : c.lists)
            EXPECT_NE(w->findChild<QComboBox *>(name), nullptr) << name.toStdString();
        // Both group captions are the same in the three windows, so they are checked for each
        // family and not listed in the cases.
        EXPECT_EQ(w->findChild<QGroupBox *>("GroupBox1")->title(), "请选择与系统商品表对应的字段");
        EXPECT_EQ(w->findChild<QGroupBox *>("Panel1")->title(), "EXCEL数据表格");
        const std::vector<std::pair<const char *, const char *>> buttons = {
            {"btnExcel", "打开要导入的EXCEL文件"}, {"btnMoudle", "打开导入模板"}, {"btnYes", "开始导入"},
            {"btnClose", "退出"}, {"btnHelp", "导入帮助"}};
        for (const auto &b : buttons)
            EXPECT_EQ(w->findChild<QPushButton *>(b.first)->text(), QString::fromUtf8(b.second));
        EXPECT_NE(w->findChild<QComboBox *>("cbbSheet"), nullptr);
    }
    // Lists with fixed choices start on a default, so an import can run without the operator
    // touching them: the imports below never set the state, yet store their goods as in use.
    TfrmExceltoEmp emp;
    EXPECT_EQ(emp.List("SEX")->currentText(), "男性");
    EXPECT_EQ(emp.List("STATE")->currentText(), "在职");
    TfrmExcelToSp sp;
    EXPECT_EQ(sp.List("STATE")->currentText(), "启用");
}

TEST_F(ImportWindowTest, OpensMapsAndImportsWithProgress)
{
    for (Format f : {Format::Xls, Format::Xlsx}) {
        SCOPED_TRACE(formatName(f));
        // Both passes store the codes A1 to A3. Without emptying the table the second format would
        // be refused for codes that the first one stored.
        exec("DELETE FROM ZLSPINFO");
        TfrmExcelToSp w;
        w.show();
        // Stands in for the category picker. The number before the bracket is the category's ID:
        // "1)水果" ends up as CLASSID 1 in the query below.
        w.PickClass = [this](const QString &table) {
            ++picks;
            EXPECT_EQ(table, "ZlSpClass");
            return QStringLiteral("1)水果");
        };
        openAndMap(w, goodsFile({{"A1", "苹果", 3.5}, {"A2", "梨", none()}, {"A3", "桃", 1}}, f));
        // Four characters are compared for both formats, so the dot belongs to the expected text
        // of ".xls" but not to that of "xlsx".
        EXPECT_EQ(w.strExcel.right(4), f == Format::Xls ? ".xls" : "xlsx");
        EXPECT_EQ(w.cbbSheet->count(), 1);
        // The header row is not counted: four sheet rows give three grid rows.
        EXPECT_EQ(w.GridRowCount(), 3);
        auto *code = w.findChild<QComboBox *>("cbbSpCode");
        // One entry per header and no blank one in front, so a list index is also the column's
        // position. ASSERT, because the next line reads an entry.
        ASSERT_EQ(code->count(), 3);
        EXPECT_EQ(code->itemText(1), "商品名称");
        // The header is sheet row 1, so the first data row is numbered 2. Refusals name rows by
        // the same count, which lets the operator find them in the workbook.
        EXPECT_EQ(w.DBGrid1->model()->headerData(0, Qt::Vertical).toInt(), 2) << "rows keep their sheet numbers";

        w.List("CLASSID")->showPopup();   // the category picker instead of a list
        EXPECT_EQ(w.List("CLASSID")->currentText(), "1)水果");
        EXPECT_TRUE(w.btnYesClick());
        EXPECT_FALSE(w.isVisible()) << "the window closes after an import";
        EXPECT_EQ(msgs->last().kind, MsgKind::Plain);
        EXPECT_EQ(msgs->last().msg, "本次导入操作已完成。");
        // The category comes from the pick and the state from the list's default. The count of 3
        // includes A2, whose price cell is empty, so a missing price does not refuse a row.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZLSPINFO WHERE CLASSID=1 AND SPSTATE=TRUE").asInt(), 3);
        EXPECT_EQ(scalar("SELECT SPINPRICE FROM ZLSPINFO WHERE SPCODE='A1'").asDecimal(),
                  db::Decimal4::fromString(u"3.5"));
        // The text is looked for among those recorded, not compared with the whole list, since the
        // run shows other texts before it, such as the one for checking the data.
        EXPECT_TRUE(progress->texts().contains("正在存入数据，请稍后...（3/3）")) << progress->texts().join('|').toStdString();
        // Each progress window that was opened must have been closed again by the end of the
        // import.
        EXPECT_EQ(progress->open(), 0);
    }
}

TEST_F(ImportWindowTest, MissingChoicesKeepTheWindowOpen)
{
    TfrmExcelToSp w;
    w.show();
    // An empty string is what the picker gives when the operator chooses nothing, so the category
    // stays missing.
    w.PickClass = [this](const QString &) {
        ++picks;
        return QString();
    };
    // Nothing open: the code column is missing first.
    EXPECT_FALSE(w.btnYesClick());
    EXPECT_EQ(msgs->last().kind, MsgKind::Warn);
    EXPECT_EQ(msgs->last().msg, "请选择商品编码对应的EXCEL列。");
    EXPECT_EQ(msgs->last().title, "系统警告");

    // With the columns mapped, the check gets past the code and stops at the category, the next
    // choice that is still open.
    openAndMap(w, goodsFile({{"A1", "苹果", 1}}));
    EXPECT_FALSE(w.btnYesClick());
    EXPECT_EQ(msgs->last().msg, "请选择本次导入的分类，如没有选择，请新建好对应的分类再导。");
    // The count covers both clicks, so it also shows that the first refusal, for the code column,
    // opened no picker.
    EXPECT_EQ(picks, 1) << "the category list drops down: its picker opens";
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZLSPINFO").asInt(), 0);
}

// Here the choices are complete and the data is at fault. Unlike a missing choice, this ends the
// run: btnYesClick returns true and the window closes, although nothing was imported.
TEST_F(ImportWindowTest, RefusedImportsShowTheirMessageAndClose)
{
    // This row gives the last case its duplicate. It also makes the final count meaningful:
    // exactly 1 must remain, so the good row A1 ahead of a bad one is not kept either.
    exec("INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES ('OLD', '旧')");
    struct Case
    {
        const char *what;
        Table rows;
        MsgKind kind;
        // The start holds the sheet and row number: a fault in the second data row is reported as
        // row 3, because the header is row 1.
        QString start;      // the message starts so
        QString contains;
    };
    // The kind of message depends on the fault: a tip for an empty code, a warning for an empty
    // name, an error for a stored code. Only the last has the failure text in front of the row
    // number.
    const std::vector<Case> cases = {
        {"empty code", {{"A1", "甲", 1}, {none(), "乙", 1}}, MsgKind::Tip, "工作表“Sheet1”第 3 行：",
         "编码列有空值，不能导入，请打开EXCEL文件填写好编码列的内容。"},
        {"empty name", {{"A1", none(), 1}}, MsgKind::Warn, "工作表“Sheet1”第 2 行：",
         "EXCEL文件中的商品名称字段为空，不能导入。请填好EXCEL列。"},
        {"code stored before", {{"A1", "甲", 1}, {"OLD", "乙", 1}}, MsgKind::Err, "导入商品资料失败：工作表“Sheet1”第 3 行：",
         "系统已存在了相同的商品资料编码"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TfrmExcelToSp w;
        w.show();
        w.PickClass = [](const QString &) { return QStringLiteral("1)水果"); };
        openAndMap(w, goodsFile(c.rows));
        w.List("CLASSID")->showPopup();
        EXPECT_TRUE(w.btnYesClick());
        EXPECT_EQ(msgs->last().kind, c.kind);
        EXPECT_TRUE(msgs->last().msg.startsWith(c.start)) << msgs->last().msg.toStdString();
        EXPECT_TRUE(msgs->last().msg.contains(c.contains)) << msgs->last().msg.toStdString();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZLSPINFO").asInt(), 1);
    }
}

TEST_F(ImportWindowTest, UnreadableFileShowsTheReason)
{
    const QString path = dir.filePath("list.xls");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Plain tab-separated text under an .xls name: the extension alone must not be enough, the
    // content decides.
    f.write("编码\t名称\n");
    // Closing flushes the buffered text to disk before the window reads the file.
    f.close();
    TfrmExceltoEmp w;
    EXPECT_FALSE(w.OpenWorkbook(path));
    EXPECT_EQ(msgs->last().kind, MsgKind::Err);
    EXPECT_TRUE(msgs->last().msg.startsWith("错误，不是EXCEL文件")) << msgs->last().msg.toStdString();
    // A failed opening leaves neither sheets nor column names behind, so there is nothing to map
    // by mistake.
    EXPECT_EQ(w.cbbSheet->count(), 0);
    EXPECT_EQ(w.findChild<QComboBox *>("cbbCode")->count(), 0);

    // A cancelled dialog opens nothing and says nothing.
    const int before = msgs->count();
    w.GetOpenFileName = [](QWidget *, const QString &) { return QString(); };
    w.btnExcelClick();
    EXPECT_EQ(msgs->count(), before);
}

TEST_F(ImportWindowTest, TypingIntoTheListsIsBlocked)
{
    TfrmExcelToCustom w;
    w.show();
    QComboBox *state = w.List("STATE");
    // ASSERT, because the last check proves something only if the list starts on this value.
    ASSERT_EQ(state->currentText(), "启用");
    // A combo box that is not editable normally jumps to an entry beginning with the typed text.
    // "停" is the start of "停用", the opposite state, so a key that got through could change the
    // choice unnoticed.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("停"));
    // sendEvent delivers the key before it returns, so the state can be checked at once.
    QApplication::sendEvent(state, &press);
    EXPECT_EQ(state->currentText(), "启用");
}

TEST_F(ImportWindowTest, HelpTemplateAndTheBuiltTemplates)
{
    TfrmExceltoEmp w;
    w.btnHelpClick();
    EXPECT_EQ(msgs->last().kind, MsgKind::Plain);
    // Split into lines so that a failure shows which line of the help differs. The wording must
    // name the required columns and say that the employee code is unique.
    EXPECT_EQ(msgs->last().msg.split('\n'),
              QStringList({"点打开要导入的EXCEL文件按钮选择要导入的商品文件，",
                           "格式必须按照模版中的格式设置，请选择“打开导入模板”按钮",
                           "查看模版，其中工号，姓名，性别，所属类别，使用状态为必填项。",
                           "请检查待导入的资料文件是否规范，工号具有唯一性，不能重复。"}));
    QString opened;
    // Records the path in place of starting a spreadsheet program.
    w.OpenFile = [&](const QString &p) {
        opened = p;
        return true;
    };
    w.btnMoudleClick();
    EXPECT_EQ(opened, app->path() + "Excel/职员模板.xls");

    // The build writes the three templates; each names every column its window maps.
    for (ImportKind k : {ImportKind::Goods, ImportKind::Partners, ImportKind::Employees}) {
        const ImportFamily &fam = ImportFamilyOf(k);
        const QString path = lztest::builtAppDir() + fam.templateFile;
        // ASSERT, because the next step opens the file.
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
        const QStringList names = SheetColumnNames(sheet::Workbook::open(path)->readSheet(0));
        for (const ImportField &field : fam.fields) {
            // Only fields read from a column need a heading in the template; the others have none
            // to look for. The check runs one way, so a template may hold further columns.
            if (field.source == ImportField::Column) {
                EXPECT_TRUE(names.contains(field.label)) << path.toStdString() << " " << field.label.toStdString();
            }
        }
    }
}

TEST_F(ImportWindowTest, ListsOpenTheirImportThroughTheRegisteredCommands)
{
    // The registry outlives a test. Clearing it first shows that the commands come from this
    // registration, and clearing it afterwards leaves nothing for later tests.
    ClearRegistry();
    RegisterMasterDataWindows();
    for (const char *cmd : {"TfrmExcelToSp", "TfrmExcelToCustom", "TfrmExceltoEmp"})
        EXPECT_TRUE(IsCommandRegistered(QString::fromLatin1(cmd))) << cmd;
    ClearRegistry();
}

namespace {

// A progress host whose operator presses "取消" as soon as it is offered.
class CancellingHost : public lztest::RecordingProgressHost
{
public:
    // The cancel function is called inside the offer itself, not from a later event, so the work
    // is asked to stop at a known point and the test depends on no timing.
    void setCancel(int, std::function<void()> cancel) override
    {
        ++offered;
        cancel();
    }
    int offered = 0;
};

} // namespace

// A cancel is tried in both phases. A cancelled reading leaves the window open and empty; a
// cancelled import closes it with one message and no rows.
TEST_F(ImportWindowTest, ReadingAndImportingRunOffTheWindowThreadAndCancelStoresNothing)
{
    Table rows;
    for (int i = 1; i <= 600; ++i)
        rows.push_back({QStringLiteral("C%1").arg(i), QStringLiteral("品%1").arg(i), i});
    const QString path = goodsFile(rows);

    TfrmExcelToSp w;
    w.show();
    w.PickClass = [](const QString &) { return QStringLiteral("1)水果"); };
    {
        // Each host is confined to its own block. The opening between the two blocks has to run to
        // its end, since the second block needs the 600 rows loaded.
        CancellingHost host;
        EXPECT_FALSE(w.OpenWorkbook(path));
        EXPECT_EQ(host.offered, 1);
        EXPECT_EQ(w.GridRowCount(), 0) << "a cancelled reading opens nothing";
    }
    openAndMap(w, path);
    ASSERT_EQ(w.GridRowCount(), 600);
    w.List("CLASSID")->showPopup();
    {
        CancellingHost host;
        // Emptied so that the whole list can be compared below: a cancel must give exactly one
        // message and no success or error beside it.
        msgs->clear();
        // True although nothing was stored: a cancelled run counts as finished, and only a missing
        // choice returns false.
        EXPECT_TRUE(w.btnYesClick());
        EXPECT_EQ(host.open(), 0);
        // value(0) gives an empty string when nothing was recorded, so the check fails instead of
        // reading past the end.
        EXPECT_EQ(host.texts().value(0), "正在检查数据，请稍后...");
    }
    EXPECT_EQ(msgs->texts(), QStringList{"已取消导入，没有导入任何数据。"});
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZLSPINFO").asInt(), 0);
}

TEST_F(ImportWindowTest, TheProgressWindowsCancelButtonAsksTheWorkToStop)
{
    // Returns the host that was set before, which is kept to be put back at the end; other tests
    // rely on the recording one.
    ProgressHost *recording = setProgressHost(nullptr);   // the real window
    {
        // The inner block destroys the progress window before the recording host is put back.
        ProgressWindow p(QStringLiteral("正在读取EXCEL文件，请稍后..."));
        TfrmProcess *win = nullptr;
        // The real window is not reachable through ProgressWindow, so it is searched for by object
        // name among the top-level widgets; the visibility test passes over a hidden one.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == "frmProcess" && top->isVisible())
                win = qobject_cast<TfrmProcess *>(top);
        ASSERT_NE(win, nullptr);
        EXPECT_FALSE(win->btnCancel->isVisible()) << "no cancel for work that cannot stop";
        int asked = 0;
        p.setCancel([&] { ++asked; });
        EXPECT_TRUE(win->btnCancel->isVisible());
        EXPECT_EQ(win->btnCancel->text(), "取消");
        EXPECT_EQ(win->windowModality(), Qt::ApplicationModal);
        win->btnCancel->click();
        EXPECT_EQ(asked, 1);
        // One click is enough: the button is disabled and the label changed, so the operator sees
        // the request was taken and cannot repeat it while the work winds down.
        EXPECT_FALSE(win->btnCancel->isEnabled());
        EXPECT_EQ(win->Label1->text(), "正在取消，请稍后...");
    }
    setProgressHost(recording);
}
