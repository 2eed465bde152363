// The stock bill line reports and the other receipt and issue statistics as windows, offscreen, on
// a real account set: their panels, grids, footers and red rows, the pickers that fill the filter
// boxes, "查看" opening the editor registered for each report's kind, printing hidden, captions,
// rights, failures and the registration under the main menu's class names.
#include "support/DmFixture.h"

#include "core/MainForm.h"
#include "core/PickerHooks.h"
#include "core/Rights.h"
#include "core/rules/BillKinds.h"
#include "core/rules/Formats.h"
#include "inventory/InventoryRegistry.h"
#include "inventory/Unit_CKDBDetail.h"
#include "inventory/Unit_KCPDDetail.h"
#include "inventory/Unit_OtherCount.h"
#include "inventory/Unit_SPCKDetail.h"
#include "inventory/Unit_SPRKDetail.h"
#include "platform/db/Query.h"
#include "support/rules/Values.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <memory>

using bills::BillKindId;
using inventory::linereports::LineReport;

namespace {

using lztest::D;

// The window comes back constructed but not yet run: its panel can be examined at once, while
// tests that need rows call FormCreate() first. The switch has no default, so a compiler that
// warns about unhandled enumerators points here when a report is added. The null return is reached
// only by a value outside the four.
std::unique_ptr<TfrmStockLineReport> makeReport(LineReport r)
{
    switch (r) {
    case LineReport::SPRK:
        return std::make_unique<TfrmSPRKDetail>();
    case LineReport::SPCK:
        return std::make_unique<TfrmSPCKDetail>();
    case LineReport::KCPD:
        return std::make_unique<TfrmKCPDDetail>();
    case LineReport::CKDB:
        return std::make_unique<TfrmCKDBDetail>();
    }
    return nullptr;
}

// The filter's index in the window's panel by its tick box.
int filterAt(const TfrmBaseQueryManager &w, const QString &checkName)
{
    // The position in this list is also the index that FilterCheck(), FilterBox() and
    // FilterDropDown() take, so tests find a filter by name instead of fixing its number.
    const QList<reports::ReportFilter> &f = w.ReportSpec().filters.filters;
    for (int i = 0; i < f.size(); ++i)
        if (f.at(i).checkName == checkName)
            return i;
    ADD_FAILURE() << "no filter " << checkName.toStdString();
    return -1;
}

// Gives each row as "bill/goods" in data set order, for example "RK1/G1", so one list comparison
// checks both the selection and the sorting. BILLCODE_1 is read from the data set; the grid does
// not show it.
QStringList rows(const TfrmBaseQueryManager &w)
{
    QStringList out;
    db::DataSet *ds = w.DBGrid->dataSet();
    // A report that has not run, or whose run failed, gives an empty list here.
    if (!ds->isOpen())
        return out;
    for (int r = 0; r < ds->recordCount(); ++r)
        out << ds->value(r, "BILLCODE_1").asString() + "/" + ds->value(r, "SPCODE").asString();
    return out;
}

// Each test starts from two warehouses, two nested categories and three goods. Bills are added by
// the test itself through someBills(), whose figures the expected sums below are worked out from.
class StockReportWindowsTest : public DmTest
{
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        connectForWindows();
        // Bills are dated the first day of the current month, which the windows' initial period
        // covers: tests see them without setting any dates.
        first = reports::MonthOf(QDate::currentDate()).begin;
        // The bill editor registry outlives a test, so it is emptied before and after each one.
        bills::ClearBillRegistries();
        exec("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('主仓', TRUE)");
        // This warehouse is out of use, which lets the picker test prove that the list is not
        // limited to those in use.
        exec("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('分仓', FALSE)");
        exec("INSERT INTO ZLSPCLASS (PARENTID, CLASSNAME) VALUES (0, '根')");
        // The id is read back as the highest one right after the insert, before another category
        // can take that place.
        root = int(scalar("SELECT MAX(ID) FROM ZLSPCLASS").asInt());
        exec("INSERT INTO ZLSPCLASS (PARENTID, CLASSNAME) VALUES (:p, '子类')", {{"p", root}});
        child = int(scalar("SELECT MAX(ID) FROM ZLSPCLASS").asInt());
        // One goods item in the parent category, one in the child and one in none: a filter on the
        // parent has to find G1 and G2 and leave out G3.
        goods("G1", root);
        goods("G2", child);
        goods("G3", 0);
    }
    void TearDown() override
    {
        bills::ClearBillRegistries();
        // The printer and the hooks set by the tests can hold lambdas that refer to local
        // variables of the test. They are reset here, since a call after the test has returned
        // would reach variables that no longer exist.
        RegisterReportPrinter(nullptr);
        SelectGoodsHook = nullptr;
        SelectEmpHook = nullptr;
        SelectClassHook = nullptr;
        ShowGroupHook = nullptr;
        DmTest::TearDown();
    }

    // The name is the same as the code, so a test that renames an item can tell the new name from
    // the one copied into the bill lines.
    void goods(const QString &code, int cls)
    {
        exec("INSERT INTO ZLSPINFO (SPCODE, SPNAME, CLASSID) VALUES (:c, :c, :k)", {{"c", code}, {"k", cls}});
    }
    void lines(const QString &table, const QString &bill,
               std::initializer_list<std::tuple<const char *, const char *, const char *>> ls)
    {
        // Line numbers start again at 1 on each call, so all lines of one bill belong in a single
        // call.
        int sh = 0;
        for (const auto &[sp, qty, money] : ls) {
            // Stocktaking lines have no amount. The system quantity is 0, so the counted quantity
            // and the difference are the same number, and the third element of the tuple is not
            // read.
            if (table == "PDBILL_2")
                exec("INSERT INTO PDBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPSYSQTY, SPPDQTY, SPQTY) "
                     "VALUES (:b, :h, :c, :c, 0, :q, :q)",
                     {{"b", bill}, {"h", ++sh}, {"c", QString(sp)}, {"q", D(qty)}});
            else
                exec("INSERT INTO " + table + " (BILLCODE, SH, SPCODE, SPNAME, SPQTY, SPMONEY) VALUES (:b, :h, :c, :c, :q, :m)",
                     {{"b", bill}, {"h", ++sh}, {"c", QString(sp)}, {"q", D(qty)}, {"m", D(money)}});
        }
    }
    // Partner, warehouse and date are the same for all these bills. Only the kind, the state, the
    // handler and the receipt or issue type vary, and these are what the tests filter on.
    void rk(const QString &code, const char *type, bool audited, const QString &man, const QString &inout,
            std::initializer_list<std::tuple<const char *, const char *, const char *>> ls)
    {
        exec("INSERT INTO RKBILL (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, BILLMAN, INOUTTYPE, CKNAME, ISSH) "
             "VALUES (:c, :t, :d, 'C1', '甲', :m, :io, '主仓', :s)",
             {{"c", code}, {"t", QString(type)}, {"d", first}, {"m", man}, {"io", inout}, {"s", audited}});
        lines("RKBILL_2", code, ls);
    }
    // Two receipts (one a draft), an issue, a transfer each way and a stocktaking sheet.
    void someBills()
    {
        // RK1 adds up to 1.5 + 2 = 3.5 pieces and 15.0001 + 20 = 35.0001 in money. The fourth
        // decimal shows up any sum that is rounded to cents.
        rk("RK1", "RK", true, "张三", "采购", {{"G1", "1.5", "15.0001"}, {"G2", "2", "20"}});
        // The draft takes the receipts to 3.5 + 7 = 10.5. It is also the only bill with the type
        // 赠品 and the only one of 李四.
        rk("RK2", "RK", false, "李四", "赠品", {{"G1", "7", "70"}});
        rk("CK1", "CK", true, "张三", "报损", {{"G3", "3", "30"}});
        exec("INSERT INTO DBBILL (BILLCODE, DDATE, OUTCK, INCK, ISSH) VALUES ('DB1', :d, '主仓', '分仓', TRUE)",
             {{"d", first}});
        lines("DBBILL_2", "DB1", {{"G1", "1", "10"}});
        // The same two warehouses the other way round, so a filter that confuses source and target
        // picks the wrong bill.
        exec("INSERT INTO DBBILL (BILLCODE, DDATE, OUTCK, INCK, ISSH) VALUES ('DB2', :d, '分仓', '主仓', TRUE)",
             {{"d", first}});
        lines("DBBILL_2", "DB2", {{"G2", "2", "20"}});
        exec("INSERT INTO PDBILL (BILLCODE, DDATE, CKNAME, ISSH) VALUES ('PD1', :d, '主仓', TRUE)", {{"d", first}});
        // The null amount is allowed because the stocktaking branch of lines() does not convert
        // it.
        lines("PDBILL_2", "PD1", {{"G3", "-1", nullptr}});
    }

    // The first day of the current month, the date of the seeded bills.
    QDate first;
    // Ids of the parent category and of the one below it, as the database gave them.
    int root = 0, child = 0;
};

// The first loop looks at windows that were only constructed, so panels, labels and titles must be
// there before any query runs. The second calls FormCreate() and checks which columns remain
// visible.
TEST_F(StockReportWindowsTest, LineReportsDeclareTheirPanelsAndGrids)
{
    const struct
    {
        LineReport report;
        const char *form, *caption;
        QStringList checks;
        QStringList someTitles;  // field=title
    } cases[] = {
        {LineReport::SPRK, "frmSPRKDetail", "其它入库明细表",
         {"btnUnit", "btnMan", "btnRkType", "btnSpCode", "btnSpName", "btnSpKg", "btnPinPai", "btnColor", "btnSn",
          "btnClass", "btnCK"},
         {"BILLCODE=单据编码", "INOUTTYPE=入库类型", "SPQTY=数量", "SPNOTE=备注说明"}},
        {LineReport::SPCK, "frmSPCKDetail", "其它出库明细表",
         {"btnUnit", "btnMan", "btnRkType", "btnSpCode", "btnSpName", "btnSpKg", "btnPinPai", "btnColor", "btnSn",
          "btnClass", "btnCK"},
         {"INOUTTYPE=出库类型", "CUSNAME=对方单位名称"}},
        {LineReport::KCPD, "frmKCPDDetail", "仓库盘点明细表",
         {"btnMan", "btnSpCode", "btnSpName", "btnSpKg", "btnPinPai", "btnColor", "btnSn", "btnClass", "btnCK"},
         {"BILLCODE=单据编号", "SPSYSQTY=系统库存", "SPPDQTY=实际盘点库存", "SPQTY=库存损溢"}},
        {LineReport::CKDB, "frmCKDBDetail", "仓库调货明细表",
         {"btnMan", "btnSpCode", "btnSpName", "btnSpKg", "btnPinPai", "btnColor", "btnSn", "btnClass", "btnInCK",
          "btnOutCK"},
         {"OUTCK=调出仓库", "INCK=调入仓库", "SPPRICE=单价"}},
    };
    for (const auto &c : cases) {
        auto w = makeReport(c.report);
        SCOPED_TRACE(c.form);
        EXPECT_EQ(w->objectName(), c.form);
        EXPECT_EQ(w->windowTitle(), c.caption);
        QStringList checks;
        // The children are listed in the order of the object tree, so comparing the lists pins the
        // order of the tick boxes as well as their names.
        for (QCheckBox *b : w->tsLeft->findChildren<QCheckBox *>())
            checks << b->objectName();
        EXPECT_EQ(checks, c.checks);
        // The position in the expected list serves as filter index, which holds because the
        // comparison above has fixed the order. Each filter starts unticked with its box disabled.
        for (int i = 0; i < c.checks.size(); ++i) {
            EXPECT_FALSE(w->FilterCheck(i)->isChecked());
            EXPECT_FALSE(w->FilterBox(i)->isEnabled());
        }
        // The category and warehouse boxes take no typing; the goods code box does.
        EXPECT_TRUE(w->FilterBox(filterAt(*w, "btnClass"))->lineEdit()->isReadOnly());
        // isHidden() is asked because these windows are never shown: isVisible() would be false
        // for every control, while isHidden() tells which ones were hidden on purpose.
        EXPECT_FALSE(w->FilterBox(filterAt(*w, "btnClass"))->isHidden());
        // The last tick box is a warehouse in each report, btnOutCK for transfers and btnCK for
        // the others. Its box is a plain list, and a QComboBox that is not editable has no line
        // edit to ask, hence isEditable() here.
        EXPECT_FALSE(w->FilterBox(filterAt(*w, c.checks.last()))->isEditable());
        EXPECT_FALSE(w->FilterBox(filterAt(*w, "btnSpCode"))->lineEdit()->isReadOnly());
        EXPECT_TRUE(w->RadioButton1->isChecked());
        EXPECT_FALSE(w->RadioGroup1->isHidden());
        EXPECT_FALSE(w->btnView->isHidden());
        EXPECT_TRUE(w->btnPrint->isHidden());
        // A long panel scrolls instead of being cut off.
        auto *scroll = w->findChild<QScrollArea *>("sbLeft");
        ASSERT_TRUE(scroll);
        EXPECT_EQ(scroll->widget(), w->tsLeft);
        EXPECT_EQ(w->pgLeft->tabText(0), "查询信息");
        // Each entry is split at the equals sign: "SPQTY=数量" looks up the column SPQTY and expects
        // the title 数量.
        for (const QString &t : c.someTitles)
            EXPECT_EQ(w->DBGrid->columnTitle(t.section('=', 0, 0)), t.section('=', 1)) << t.toStdString();
    }
    auto sprk = makeReport(LineReport::SPRK);
    EXPECT_EQ(sprk->FilterCheck(0)->text(), "对方单位");
    // The blanks inside the label are part of the expected text.
    EXPECT_EQ(sprk->FilterCheck(1)->text(), "经  手 人");
    // Only the designed columns show, in their order.
    const struct
    {
        LineReport report;
        int count;
        const char *firstField, *lastField;
    } grids[] = {{LineReport::SPRK, 32, "BILLCODE", "SPNOTE"},
                 {LineReport::SPCK, 32, "BILLCODE", "SPNOTE"},
                 {LineReport::KCPD, 24, "BILLCODE", "SPNOTE"},
                 {LineReport::CKDB, 27, "BILLCODE", "SPNOTE"}};
    for (const auto &g : grids) {
        auto w = makeReport(g.report);
        w->FormCreate();
        const QStringList shown = w->DBGrid->visibleFields();
        // An ASSERT, because first() and last() must not be called on an empty list.
        ASSERT_EQ(shown.size(), g.count);
        EXPECT_EQ(shown.first(), g.firstField);
        EXPECT_EQ(shown.last(), g.lastField);
        // BILLCODE_1 is in the data set, as rows() reads it, and must stay out of sight.
        EXPECT_FALSE(shown.contains("BILLCODE_1"));
        EXPECT_FALSE(shown.contains("CLASSID"));
    }
    EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
}

// The order of the clicks matters: the first run shows audited bills only, the third state button
// adds the draft, and the second leaves the draft alone. The footers are checked against the exact
// sums of the seeded lines.
TEST_F(StockReportWindowsTest, OtherReceiptsShowFootersRedDraftsAndMasks)
{
    someBills();
    TfrmSPRKDetail w;
    w.FormCreate();
    // RK2 is missing because it is a draft and the first state button is chosen at the start.
    EXPECT_EQ(rows(w), (QStringList{"RK1/G1", "RK1/G2"}));
    EXPECT_EQ(w.DBGrid->footerSum("SPQTY"), D("3.5"));
    EXPECT_EQ(w.DBGrid->footerSum("SPMONEY"), D("35.0001"));
    EXPECT_EQ(w.DBGrid->dataSet()->fieldDef(w.DBGrid->dataSet()->fieldIndex("SPQTY")).displayFormat, CountSet);
    EXPECT_EQ(w.DBGrid->dataSet()->fieldDef(w.DBGrid->dataSet()->fieldIndex("SPPRICE")).displayFormat, PriceSet);
    EXPECT_EQ(w.DBGrid->dataSet()->fieldDef(w.DBGrid->dataSet()->fieldIndex("BILLMONEY")).displayFormat, MoneySet);

    w.RadioButton3->click();  // runs at once
    EXPECT_EQ(rows(w), (QStringList{"RK1/G1", "RK1/G2", "RK2/G1"}));
    EXPECT_EQ(w.DBGrid->footerSum("SPQTY"), D("10.5"));
    // An invalid colour means that the row has none of its own. Rows 0 and 1 belong to the audited
    // RK1, row 2 to the draft RK2.
    EXPECT_FALSE(w.DBGrid->rowColor(0).isValid());
    EXPECT_EQ(w.DBGrid->rowColor(2), QColor(Qt::red));
    w.RadioButton2->click();
    EXPECT_EQ(rows(w), QStringList{"RK2/G1"});

    // The other three sum nothing in their footers.
    for (LineReport r : {LineReport::SPCK, LineReport::KCPD, LineReport::CKDB}) {
        auto other = makeReport(r);
        other->FormCreate();
        // The rows must be there first. Otherwise a report that found nothing could not be told
        // from one that shows data without summing it.
        EXPECT_FALSE(rows(*other).isEmpty());
        EXPECT_TRUE(other->DBGrid->sumFields().isEmpty());
    }
    auto pd = makeReport(LineReport::KCPD);
    pd->FormCreate();
    EXPECT_EQ(rows(*pd), QStringList{"PD1/G3"});
    EXPECT_EQ(pd->DBGrid->dataSet()->fieldDef(pd->DBGrid->dataSet()->fieldIndex("SPPDQTY")).displayFormat, CountSet);
    EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
}

// The hooks stand in for the picker dialogs. For each one the test ticks the filter, calls the
// drop-down handler, checks the text it put into the box and then runs the report to see the rows
// narrowed.
TEST_F(StockReportWindowsTest, PickersFillTheFilterBoxes)
{
    someBills();
    // Collects the list number of each lookup in the order asked, for the comparison further down.
    QList<int> lookups;
    ShowGroupHook = [&](int type) {
        lookups << type;
        return type == 10 ? QString("赠品") : QString();
    };
    // A picker leaves the chosen row in a data set of dm and returns true; the window takes the
    // name from there. RDB$DATABASE is Firebird's table of exactly one row, which makes it handy
    // for selecting a constant.
    SelectEmpHook = [] {
        dm->fdSelectEmp.setSql("SELECT '张三' AS EMPNAME FROM RDB$DATABASE");
        dm->fdSelectEmp.open();
        return true;
    };
    // The report has to ask for goods without limiting the warehouse or the kind, so both
    // arguments are expected to be empty.
    SelectGoodsHook = [](const QString &ck, const QString &kind, bool, QList<int> *) {
        EXPECT_TRUE(ck.isEmpty());
        EXPECT_TRUE(kind.isEmpty());
        dm->fdSelectSP.setSql("SELECT * FROM ZLSPINFO WHERE SPCODE='G2'");
        dm->fdSelectSP.open();
        return true;
    };
    QString classTable;
    // The category picker answers with the id, a closing bracket and the name, such as "1)根". The
    // failure test shows that the name alone is refused.
    SelectClassHook = [&](const QString &table) {
        classTable = table;
        return QString("%1)根").arg(root);
    };

    TfrmSPRKDetail w;
    w.FormCreate();
    // All states are needed here, because the only bill with the type 赠品 is the draft RK2.
    w.RadioButton3->click();
    const int type = filterAt(w, "btnRkType");
    w.FilterCheck(type)->click();
    w.FilterDropDown(type);
    EXPECT_EQ(w.FilterBox(type)->currentText(), "赠品");
    w.btnCount->click();
    EXPECT_EQ(rows(w), QStringList{"RK2/G1"});
    // The second click unticks the filter again, so that the next one is not combined with it.
    w.FilterCheck(type)->click();

    const int man = filterAt(w, "btnMan");
    w.FilterCheck(man)->click();
    w.FilterDropDown(man);
    EXPECT_EQ(w.FilterBox(man)->currentText(), "张三");
    // The window has to close the picker's data set once it has taken the name.
    EXPECT_FALSE(dm->fdSelectEmp.isOpen());
    const int code = filterAt(w, "btnSpCode");
    w.FilterCheck(code)->click();
    w.FilterDropDown(code);
    EXPECT_EQ(w.FilterBox(code)->currentText(), "G2");
    w.btnCount->click();
    // The handler filter is still ticked, so this is 张三 and G2 together.
    EXPECT_EQ(rows(w), QStringList{"RK1/G2"});
    w.FilterCheck(code)->click();

    const int cls = filterAt(w, "btnClass");
    w.FilterCheck(cls)->click();
    w.FilterDropDown(cls);
    EXPECT_EQ(classTable, "ZlSpClass");
    w.btnCount->click();
    // The parent category brings in G2 from the child. RK2/G1 is in the category too, but the
    // handler filter, still ticked, leaves out the bill of 李四.
    EXPECT_EQ(rows(w), (QStringList{"RK1/G1", "RK1/G2"}));  // 张三's lines of the category and below

    // The lookup lists by their numbers: models (规格), brands, colours, then the issue types.
    for (const char *check : {"btnSpKg", "btnPinPai", "btnColor"})
        w.FilterDropDown(filterAt(w, check));
    TfrmSPCKDetail ck;
    ck.FilterDropDown(filterAt(ck, "btnRkType"));
    // The 10 was asked by the receipt window at the start. The tick box btnRkType exists in both
    // windows but asks for list 11 in the issue window.
    EXPECT_EQ(lookups, (QList<int>{10, 3, 2, 1, 11}));
    EXPECT_EQ(ck.FilterCheck(filterAt(ck, "btnRkType"))->text(), "出库类型");

    // A transfer filtered on its target warehouse, whatever its source; the list holds every
    // warehouse, in use or not.
    TfrmCKDBDetail db;
    db.FormCreate();
    const int in = filterAt(db, "btnInCK");
    db.FilterCheck(in)->click();
    db.FilterDropDown(in);
    EXPECT_EQ(db.FilterBox(in)->count(), 2);
    // The entry is found by its text, so the order of the list does not matter.
    db.FilterBox(in)->setCurrentIndex(db.FilterBox(in)->findText("分仓"));
    db.btnCount->click();
    // DB1 goes into 分仓 and DB2 comes out of it; a filter on the wrong column would give DB2/G2.
    EXPECT_EQ(rows(db), QStringList{"DB1/G1"});
    EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
}

// Editors that only record their call are registered for the four kinds. Each entry holds kind,
// mode and bill code, so a wrong editor, a wrong mode and a wrong bill all show up in the same
// comparison.
TEST_F(StockReportWindowsTest, ViewOpensTheRowsBillInItsKindsEditor)
{
    someBills();
    QStringList opened;
    // The kind is captured by value, because the loop variable is gone by the time an editor is
    // called. The list is captured by reference so that all editors write into the same one.
    for (BillKindId k : {BillKindId::RK, BillKindId::CK, BillKindId::PD, BillKindId::DB})
        bills::RegisterBillEditor(k, [&opened, k](TOpType mode, const QString &code) {
            opened << QString("%1:%2:%3").arg(bills::KindOf(k).code).arg(int(mode)).arg(code);
        });
    int printed = 0;
    RegisterReportPrinter([&](int, const QDate &, const QDate &) { ++printed; });

    const struct
    {
        LineReport report;
        int row;
        // Row 1 of the receipts is the second line of RK1, which must open the bill and not the
        // line. Row 1 of the transfers is DB2.
        QString expected;
    } cases[] = {{LineReport::SPRK, 1, QString("RK:%1:RK1").arg(int(otView))},
                 {LineReport::SPCK, 0, QString("CK:%1:CK1").arg(int(otView))},
                 {LineReport::KCPD, 0, QString("PD:%1:PD1").arg(int(otView))},
                 {LineReport::CKDB, 1, QString("DB:%1:DB2").arg(int(otView))}};
    for (const auto &c : cases) {
        opened.clear();
        auto w = makeReport(c.report);
        w->FormCreate();
        w->DBGrid->setCurrentRow(c.row);
        w->btnView->click();
        // The button and the double-click must do the same, so the expected entry appears twice.
        w->DBGridDblClick();
        EXPECT_EQ(opened, (QStringList{c.expected, c.expected}));
        // These reports print nothing.
        w->PrintRecord();
    }
    EXPECT_EQ(printed, 0);
    EXPECT_EQ(msgs->count(), 0);

    // An empty report opens nothing and says so.
    opened.clear();
    TfrmSPRKDetail w;
    w.FormCreate();
    // Both ends of the period are set to one day two years back, where there are no bills.
    w.dDate1->setDate(first.addYears(-2));
    w.dDate2->setDate(first.addYears(-2));
    w.btnCount->click();
    w.btnView->click();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(msgs->last().msg, "没有数据可查看。");
}

// Three separate subjects on the same bills: titles from the caption table, the right to view
// taken away for one report, and the message of a run that fails.
TEST_F(StockReportWindowsTest, CaptionsRightsAndFailures)
{
    someBills();
    exec("INSERT INTO SYSFIELDINFO (FTABLENAME, FFIELDNAME, SHOWNAME, FLAG) VALUES ('ZLSPINFO', 'SPCODE', '货号', '')");
    // The same field gets a different title in each report through FLAG. The third window below
    // has no entry of its own and keeps its designed title.
    exec("INSERT INTO SYSFIELDINFO (FTABLENAME, FFIELDNAME, SHOWNAME, FLAG) VALUES ('BUSBILL', 'BILLMAN', '业务员', 'SPRK')");
    exec("INSERT INTO SYSFIELDINFO (FTABLENAME, FFIELDNAME, SHOWNAME, FLAG) VALUES ('BUSBILL', 'BILLMAN', '盘点人', 'KCPD')");
    db::Query q(tdm->fdCon, "SELECT * FROM SYSFIELDINFO");
    q.open();
    // The captions have to be in memory before the first window is made.
    tdm->fdMemField.copyFrom(q);  // as the start-up loads the captions

    TfrmSPRKDetail rk;
    rk.FormCreate();
    EXPECT_EQ(rk.DBGrid->columnTitle("SPCODE"), "货号");
    EXPECT_EQ(rk.DBGrid->columnTitle("BILLMAN"), "业务员");
    TfrmKCPDDetail pd;
    pd.FormCreate();
    EXPECT_EQ(pd.DBGrid->columnTitle("BILLMAN"), "盘点人");
    TfrmSPCKDetail ck;
    ck.FormCreate();
    EXPECT_EQ(ck.DBGrid->columnTitle("BILLMAN"), "经手人");

    // An operator without "查看" of the stocktaking report: the button and the double-click are off.
    exec("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM, CANPOP)"
         " SELECT 'clerk', MAINKEY, UPKEY, TRIM(MODULEENNAME), TRIM(MODULECHNAME), IFFORM, 1 FROM ZLFUNMODULE");
    // All rights were granted just above, and now one is taken back. The button name occurs under
    // several reports, so the parent key narrows the update to the stocktaking report.
    exec("UPDATE ZLUSERMODULE SET CANPOP=0 WHERE USERCODE='clerk' AND MODULEENNAME='btnView'"
         " AND UPKEY=(SELECT MAINKEY FROM ZLFUNMODULE WHERE MODULEENNAME='mmKCPDDetail')");
    strUserCode = "clerk";
    // The rights are loaded for the new user before the windows are made; without them the checks
    // below would say nothing, hence the ASSERT.
    ASSERT_TRUE(LoadUserRights(*tdm, strUserCode));
    int opened = 0;
    bills::RegisterBillEditor(BillKindId::PD, [&](TOpType, const QString &) { ++opened; });
    TfrmKCPDDetail denied;
    denied.FormCreate();
    EXPECT_FALSE(denied.btnView->isEnabled());
    // A row is made current first, so that the editor's silence comes from the missing right and
    // not from an empty selection.
    denied.DBGrid->setCurrentRow(0);
    denied.DBGridDblClick();
    EXPECT_EQ(opened, 0);
    TfrmSPRKDetail allowed;
    allowed.FormCreate();
    EXPECT_TRUE(allowed.btnView->isEnabled());

    // A failing run shows the report's own message.
    msgs->clear();
    const int cls = filterAt(allowed, "btnClass");
    allowed.FilterCheck(cls)->click();
    // The category is given by name only, without the id and bracket that a pick would supply, so
    // the run is refused.
    allowed.FilterBox(cls)->SetValue("根");
    allowed.btnCount->click();
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_EQ(msgs->last().kind, MsgKind::Err);
    EXPECT_EQ(msgs->last().title, "错误提示");
    // The message is the report's own opening followed by the reason.
    EXPECT_EQ(msgs->last().msg, "生成其它入库单明细报表出错：类别选择无效，请重新选择：根");
    TfrmCKDBDetail db;
    const int dbCls = filterAt(db, "btnClass");
    db.FilterCheck(dbCls)->click();
    db.FilterBox(dbCls)->SetValue("根");
    // This window was never opened with FormCreate(); the count button runs the report by itself
    // and so reaches the failure.
    db.btnCount->click();
    EXPECT_TRUE(msgs->last().msg.startsWith("生成仓库调货单明细报表出错：")) << msgs->last().msg.toStdString();
}

// One window is taken through its three groupings, and the state chosen at each step stays in
// force for the next. The order of the steps therefore decides the expected counts and sums.
TEST_F(StockReportWindowsTest, StatisticsWindowGroupsSumsAndWarns)
{
    someBills();
    // The bill lines still hold the old name G1, so the new name in the result shows that names
    // come from the goods table.
    exec("UPDATE ZLSPINFO SET SPNAME='新名' WHERE SPCODE='G1'");
    TfrmOtherCount w;
    EXPECT_EQ(w.objectName(), "frmOtherCount");
    EXPECT_EQ(w.windowTitle(), "其它入库出库统计表");
    ASSERT_TRUE(w.cbbType);
    EXPECT_EQ(w.findChild<QLabel *>("lblType")->text(), "统计类型");
    EXPECT_EQ(w.cbbType->currentText(), "按往来单位统计");
    EXPECT_FALSE(w.cbbType->isEditable());
    EXPECT_TRUE(w.btnView->isHidden());
    EXPECT_TRUE(w.btnPrint->isHidden());
    EXPECT_FALSE(w.RadioGroup1->isHidden());
    EXPECT_TRUE(w.findChild<QScrollArea *>("sbLeft"));
    QStringList checks;
    for (QCheckBox *b : w.tsLeft->findChildren<QCheckBox *>())
        checks << b->text();
    EXPECT_EQ(checks, (QStringList{"对方单位", "经  手 人", "货品编码", "货品名称", "货品规格", "品牌名称",
                                   "颜色名称", "条形码", "商品类别", "仓库名称", "出库类型", "入库类型"}));

    w.FormCreate();
    ASSERT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
    db::DataSet *ds = w.DBGrid->dataSet();
    EXPECT_EQ(ds->fieldNames(), inventory::linereports::OtherCountColumns(
                                    inventory::linereports::OtherCountGrouping::ByPartner));
    // All bills have the partner C1, so there is one row for each of the three goods. G1 and G2
    // come from the receipt RK1, G3 from the issue CK1.
    ASSERT_EQ(ds->recordCount(), 3);  // C1 x G1, G2, G3
    EXPECT_EQ(ds->value(0, "货品名称").asString(), "新名");
    EXPECT_EQ(w.DBGrid->footerSum("出库数量"), D("3"));
    EXPECT_EQ(w.DBGrid->footerSum("入库金额"), D("35.0001"));
    EXPECT_EQ(ds->fieldDef(ds->fieldIndex("出库金额")).displayFormat, MoneySet);
    EXPECT_EQ(ds->fieldDef(ds->fieldIndex("入库数量")).displayFormat, CountSet);
    // The first opening sizes the columns to their content, as every later run does.
    QList<int> opened, rerun;
    for (int c = 0; c < ds->fieldCount(); ++c)
        opened << w.DBGrid->columnWidth(c);
    w.btnCount->click();
    for (int c = 0; c < ds->fieldCount(); ++c)
        rerun << w.DBGrid->columnWidth(c);
    EXPECT_EQ(opened, rerun);
    // Equal widths alone would also pass if neither run had sized anything and every column had
    // stayed at 100.
    EXPECT_NE(opened, QList<int>(opened.size(), 100));

    // Unaudited bills only: choosing the state runs at once.
    w.RadioButton2->click();
    // The draft RK2 is the only unaudited bill: one row, 7 pieces received.
    ASSERT_EQ(ds->recordCount(), 1);
    EXPECT_EQ(w.DBGrid->footerSum("入库数量"), D("7"));

    // By handler, over every bill; each grouping shows its columns in the statement's order, not
    // after those of the grouping shown before.
    using inventory::linereports::OtherCountColumns;
    using inventory::linereports::OtherCountGrouping;
    w.cbbType->setCurrentIndex(1);
    // All states from here on; the click also runs the report with the grouping set just before.
    w.RadioButton3->click();
    EXPECT_EQ(w.DBGrid->visibleFields(), OtherCountColumns(OtherCountGrouping::ByHandler));
    EXPECT_EQ(ds->recordCount(), 4);  // 张三 G1, G2, G3; 李四 G1
    w.cbbType->setCurrentIndex(2);
    w.btnCount->click();
    EXPECT_EQ(w.DBGrid->visibleFields(), OtherCountColumns(OtherCountGrouping::ByGoods));
    EXPECT_EQ(w.DBGrid->columnTitle("商品名称"), "商品名称");
    EXPECT_EQ(ds->recordCount(), 3);
    // By goods, both receipts count: 1.5 + 2 + 7 = 10.5.
    EXPECT_EQ(w.DBGrid->footerSum("入库数量"), D("10.5"));

    // The issue type filters the issue side only.
    const int outType = filterAt(w, "btnCkType");
    w.FilterCheck(outType)->click();
    // No seeded issue has this type, as CK1 is 报损. The issue sum falls to 0 while the receipts
    // keep their 10.5.
    w.FilterBox(outType)->SetValue("盘亏");
    w.btnCount->click();
    EXPECT_EQ(w.DBGrid->footerSum("出库数量"), D("0"));
    EXPECT_EQ(w.DBGrid->footerSum("入库数量"), D("10.5"));

    // A failure is a warning with the reason alone; the grid stays closed.
    const int cls = filterAt(w, "btnClass");
    w.FilterCheck(cls)->click();
    w.FilterBox(cls)->SetValue("子类");
    w.btnCount->click();
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_EQ(msgs->last().kind, MsgKind::Warn);
    EXPECT_EQ(msgs->last().title, "系统警告");
    // The same refusal as in the line reports, but without a report's opening text in front, and
    // as a warning instead of an error.
    EXPECT_EQ(msgs->last().msg, "类别选择无效，请重新选择：子类");
}

// The registry is emptied first, so that what is found can only come from
// RegisterInventoryWindows(), and emptied again at the end.
TEST_F(StockReportWindowsTest, MainMenuClassesOpenTheReports)
{
    ClearRegistry();
    RegisterInventoryWindows();
    const struct
    {
        const char *cls, *caption;
    } cases[] = {{"TfrmSPRKDetail", "其它入库明细表"},
                 {"TfrmSPCKDetail", "其它出库明细表"},
                 {"TfrmKCPDDetail", "仓库盘点明细表"},
                 {"TfrmCKDBDetail", "仓库调货明细表"},
                 {"TfrmOtherCount", "其它入库出库统计表"}};
    for (const auto &c : cases) {
        ASSERT_TRUE(IsTabWindowRegistered(c.cls)) << c.cls;
        EXPECT_EQ(TabWindowCaption(c.cls), c.caption);
        // The factory returns a bare pointer that the caller owns, so it is put into a unique_ptr
        // at once.
        std::unique_ptr<QWidget> form(TabWindowFactory(c.cls)());
        EXPECT_EQ(form->windowTitle(), c.caption);
        // The name is taken from the object itself, so an entry whose factory builds a different
        // window is caught even if the captions agree.
        EXPECT_EQ(QString(form->metaObject()->className()), c.cls);
    }
    ClearRegistry();
}

} // namespace
