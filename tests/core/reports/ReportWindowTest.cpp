// A test report built from one description on the report frame, over other receipts and issues
// this file inserts: the period, the audit-state choice, a warehouse, a goods, a partner and a
// category filter (over more than 1,500 categories with sub-categories), exact footers, red rows,
// the empty-data warnings, "查看" opening the editor registered for each row's kind, printing and
// a failing run.
#include "core/rules/PrintKinds.h"
#include "support/DmFixture.h"

#include "core/PickerHooks.h"
#include "core/UnitBaseQueryManager.h"
#include "core/Unit_ColSet.h"
#include "core/rules/BillKinds.h"
#include "platform/db/Query.h"
#include "support/rules/Values.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

using bills::BillKindId;

namespace {

using lztest::D;

enum { fCK, fSpCode, fClass, fUnit };

// Lines of other receipts and issues, each with its bill head; the kind of each row's bill is
// found from the row's BILLTYPE.
TReportSpec testReport()
{
    using namespace reports;
    TReportSpec s;
    s.formName = "frmTestInOutDetail";
    s.caption = "其它出入库明细表";
    s.query = &dm->fdSPRKDetail;
    s.select = "select a.*, b.*, c.ClassID from rkbill a, rkbill_2 b, ZLSPINFO c";
    s.where = "a.billcode=b.billcode and b.spcode=c.spcode";
    s.tail = " ORDER BY a.BILLCODE, b.SH";
    s.filters.periodColumn = "a.dDate";
    s.filters.auditColumn = "a.ISSH";
    ReportFilter ck{"btnCK", "cbbCK", "仓库名称", FilterSource::Warehouses};
    ck.column = "a.CKNAME";
    ck.typing = false;
    ReportFilter code{"btnSpCode", "cbbSpCode", "货品编码", FilterSource::Goods, "SPCODE"};
    code.column = "b.SpCode";
    ReportFilter cls{"btnClass", "cbbClass", "商品类别", FilterSource::Category, "ZlSpClass"};
    cls.column = "c.ClassID";
    cls.match = FilterMatch::CategoryTree;
    cls.typing = false;
    ReportFilter unit{"btnUnit", "cbbUnit", "对方单位", FilterSource::Partner, "CUSNAME"};
    unit.column = "a.CUSNAME";
    unit.trimmed = false;
    s.filters.filters = {ck, code, cls, unit};
    s.columns = {{"BILLCODE", "单据编码"}, {"DDATE", "业务日期"}, {"BILLTYPE", "单据类型"}, {"CKNAME", "仓库名称"},
                 {"CUSNAME", "对方单位名称"}, {"ISSH", "审核状态"}, {"SPCODE", "商品编码"}, {"SPQTY", "数量"},
                 {"SPMONEY", "金额"}};
    s.sumFields = {"SPQTY", "SPMONEY"};
    s.countFields = {"SPQTY"};
    s.moneyFields = {"SPMONEY"};
    s.table = "RKBILL";
    s.captionTables = {{"ZLSPINFO", ""}, {"BUSBILL", "SPRK"}};
    s.rightsKey = "mmSPRKDetail";
    s.errorPrefix = "生成其它出入库明细报表出错：";
    s.printKind = btSPRK;
    s.view = ViewByStored("RKBILL", "BILLTYPE");
    return s;
}

class TestReport : public TfrmBaseQueryManager
{
public:
    explicit TestReport(const TReportSpec &spec = testReport()) { SetReportSpec(spec); }

    QStringList rows()
    {
        QStringList out;
        db::DataSet *ds = DBGrid->dataSet();
        if (!ds->isOpen() || !ds->hasField("BILLCODE"))
            return out;
        for (int r = 0; r < ds->recordCount(); ++r)
            out << ds->value(r, "BILLCODE").asString() + "/" + ds->value(r, "SPCODE").asString();
        return out;
    }
    void tick(int filter, const QString &text)
    {
        FilterCheck(filter)->setChecked(true);
        FilterBox(filter)->SetValue(text);
    }
};

class ReportWindowTest : public DmTest
{
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        connectForWindows();
        first = reports::MonthOf(QDate::currentDate()).begin;
        exec("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('主仓', TRUE)");
        exec("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('分仓', FALSE)");
        root = category(0, "根");
        child = category(root, "子类");
        grandChild = category(child, "孙类");
        other = category(0, "其它");
        goods("G1", root);
        goods("G2", grandChild);
        goods("G4", other);
    }
    void TearDown() override
    {
        bills::ClearBillRegistries();
        RegisterReportPrinter(nullptr);
        SelectGoodsHook = nullptr;
        SelectClassHook = nullptr;
        SelectCustomHook = nullptr;
        DmTest::TearDown();
    }

    int category(int parent, const QString &name)
    {
        exec("INSERT INTO ZLSPCLASS (PARENTID, CLASSNAME) VALUES (:p, :n)", {{"p", parent}, {"n", name}});
        return int(scalar("SELECT MAX(ID) FROM ZLSPCLASS").asInt());
    }
    void goods(const QString &code, int cls)
    {
        exec("INSERT INTO ZLSPINFO (SPCODE, SPNAME, CLASSID) VALUES (:c, :c, :k)", {{"c", code}, {"k", cls}});
    }
    void bill(const QString &code, const QString &type, const QDate &d, const QString &ck, const QString &cus,
              bool audited, std::initializer_list<std::tuple<const char *, const char *, const char *>> lines)
    {
        exec("INSERT INTO RKBILL (BILLCODE, BILLTYPE, DDATE, CKNAME, CUSNAME, ISSH) VALUES (:c, :t, :d, :k, :u, :s)",
             {{"c", code}, {"t", type}, {"d", d}, {"k", ck}, {"u", cus}, {"s", audited}});
        int sh = 0;
        for (const auto &[sp, qty, money] : lines)
            exec("INSERT INTO RKBILL_2 (BILLCODE, SH, SPCODE, SPQTY, SPMONEY) VALUES (:c, :h, :p, :q, :m)",
                 {{"c", code}, {"h", ++sh}, {"p", QString(sp)}, {"q", D(qty)}, {"m", D(money)}});
    }
    // Two receipts, an issue, a draft and a bill of last month.
    void someBills()
    {
        bill("RK1", "RK", first, "主仓", "甲", true, {{"G1", "1.5", "0.0001"}, {"G2", "2", "999999999999.9999"}});
        bill("CK1", "CK", first, "分仓", "O'Brien ", true, {{"G4", "-0.25", "-3.3333"}});
        bill("RK2", "RK", first, "分仓", "乙", false, {{"G1", "7", "70"}});
        bill("RK0", "RK", first.addDays(-1), "主仓", "甲", true, {{"G1", "100", "100"}});
    }

    QDate first;
    int root = 0, child = 0, grandChild = 0, other = 0;
};

TEST_F(ReportWindowTest, PanelIsBuiltFromTheDescription)
{
    TestReport w;
    EXPECT_EQ(w.objectName(), "frmTestInOutDetail");
    EXPECT_EQ(w.windowTitle(), "其它出入库明细表");
    EXPECT_EQ(w.pgLeft->tabText(0), "查询信息");
    ASSERT_TRUE(w.findChild<QDateEdit *>("dDate1"));
    EXPECT_EQ(w.dDate1->date(), first);
    EXPECT_EQ(w.dDate2->date(), reports::MonthOf(first).end);
    EXPECT_EQ(w.findChild<QToolButton *>("btnCount")->text(), "生成报表");
    for (const char *name : {"btnCK", "btnSpCode", "btnClass", "btnUnit"}) {
        auto *check = w.findChild<QCheckBox *>(name);
        ASSERT_TRUE(check) << name;
        EXPECT_FALSE(check->isChecked());
    }
    EXPECT_EQ(w.findChild<QCheckBox *>("btnClass")->text(), "商品类别");
    for (const char *name : {"cbbCK", "cbbSpCode", "cbbClass", "cbbUnit"}) {
        auto *box = w.findChild<TReportFilterBox *>(name);
        ASSERT_TRUE(box) << name;
        EXPECT_FALSE(box->isEnabled()) << name;
    }
    w.FilterCheck(fCK)->click();
    EXPECT_TRUE(w.FilterBox(fCK)->isEnabled());
    EXPECT_TRUE(w.RadioButton1->isChecked());
    EXPECT_EQ(w.RadioButton3->text(), "统计全部单据");
    EXPECT_FALSE(w.btnView->isHidden());
    EXPECT_FALSE(w.btnPrint->isHidden());
    EXPECT_EQ(w.btnView->text(), "      查看      ");
    // Only the goods box takes typing: the category box is read only.
    EXPECT_FALSE(w.FilterBox(fSpCode)->lineEdit()->isReadOnly());
    EXPECT_TRUE(w.FilterBox(fClass)->lineEdit()->isReadOnly());

    // The column dialog from a report offers no renaming.
    bool renameOffered = true, dialogShown = false;
    QTimer::singleShot(0, [&] {
        if (auto *dlg = qobject_cast<TfrmSetCol *>(QApplication::activeModalWidget())) {
            dialogShown = true;
            renameOffered = dlg->FisEdit || !dlg->btnRename->isHidden();
            dlg->reject();
        }
    });
    w.N1->trigger();
    EXPECT_TRUE(dialogShown);
    EXPECT_FALSE(renameOffered);

    TReportSpec plain = testReport();
    plain.printKind = -1;
    plain.view = {};
    plain.filters.auditColumn.clear();
    TestReport w2(plain);
    EXPECT_TRUE(w2.btnView->isHidden());
    EXPECT_TRUE(w2.btnPrint->isHidden());
    EXPECT_TRUE(w2.RadioGroup1->isHidden());
}

TEST_F(ReportWindowTest, PeriodAuditStateFootersAndRedRows)
{
    someBills();
    TestReport w;
    w.FormCreate();
    // This month's audited lines, with exact sums.
    EXPECT_EQ(w.rows(), (QStringList{"CK1/G4", "RK1/G1", "RK1/G2"}));
    EXPECT_EQ(w.DBGrid->footerSum("SPQTY"), D("3.25"));
    EXPECT_EQ(w.DBGrid->footerSum("SPMONEY"), D("999999999996.6667"));
    EXPECT_TRUE(progress->texts().contains("下载数据"));
    EXPECT_EQ(progress->open(), 0);

    w.RadioButton3->click();
    EXPECT_EQ(w.rows(), (QStringList{"CK1/G4", "RK1/G1", "RK1/G2", "RK2/G1"}));
    EXPECT_EQ(w.DBGrid->footerSum("SPQTY"), D("10.25"));
    EXPECT_FALSE(w.DBGrid->rowColor(0).isValid());
    EXPECT_EQ(w.DBGrid->rowColor(3), QColor(Qt::red));
    w.RadioButton2->click();
    EXPECT_EQ(w.rows(), QStringList{"RK2/G1"});

    // Both ends of the period count.
    w.RadioButton1->click();
    w.dDate1->setDate(first.addDays(-1));
    w.dDate2->setDate(first.addDays(-1));
    w.btnCount->click();
    EXPECT_EQ(w.rows(), QStringList{"RK0/G1"});
    // A period whose end is before its start is empty, without a message.
    w.dDate1->setDate(first);
    w.btnCount->click();
    EXPECT_TRUE(w.rows().isEmpty());
    EXPECT_EQ(msgs->count(), 0);
    // Enter in a box of the panel runs the report as "生成报表" does.
    w.dDate1->setDate(first.addMonths(-1));
    w.dDate2->setDate(first.addMonths(1));
    // With the focus in the box, as a user has it: the window's Enter-moves-on must not take the key.
    w.show();
    w.activateWindow();
    w.dDate2->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w.dDate2, &enter);
    EXPECT_EQ(w.rows().size(), 4);
}

TEST_F(ReportWindowTest, WarehouseGoodsAndPartnerFilters)
{
    someBills();
    TestReport w;
    w.FormCreate();
    w.RadioButton3->click();

    // The warehouse box lists every warehouse, in use or not, at each drop-down.
    w.FilterCheck(fCK)->click();
    w.FilterDropDown(fCK);
    EXPECT_EQ(w.FilterBox(fCK)->count(), 2);
    w.FilterBox(fCK)->setCurrentIndex(w.FilterBox(fCK)->findText("分仓"));
    w.btnCount->click();
    EXPECT_EQ(w.rows(), (QStringList{"CK1/G4", "RK2/G1"}));
    w.FilterDropDown(fCK);  // refilled, the choice kept
    EXPECT_EQ(w.FilterBox(fCK)->currentText(), "分仓");
    w.FilterCheck(fCK)->click();  // unticked: no longer filters

    // The goods picker's choice fills the goods box; its dataset is closed afterwards.
    SelectGoodsHook = [](const QString &ck, const QString &kind, bool, QList<int> *) {
        EXPECT_TRUE(ck.isEmpty());
        EXPECT_TRUE(kind.isEmpty());
        dm->fdSelectSP.setSql("SELECT * FROM ZLSPINFO WHERE SPCODE='G1'");
        dm->fdSelectSP.open();
        return true;
    };
    w.FilterCheck(fSpCode)->click();
    w.FilterDropDown(fSpCode);
    EXPECT_EQ(w.FilterBox(fSpCode)->currentText(), "G1");
    EXPECT_FALSE(dm->fdSelectSP.isOpen());
    w.btnCount->click();
    EXPECT_EQ(w.rows(), (QStringList{"RK1/G1", "RK2/G1"}));
    // A picker left without a choice keeps the box.
    SelectGoodsHook = [](const QString &, const QString &, bool, QList<int> *) { return false; };
    w.FilterDropDown(fSpCode);
    EXPECT_EQ(w.FilterBox(fSpCode)->currentText(), "G1");
    // A ticked box left blank filters nothing.
    w.FilterBox(fSpCode)->SetValue("  ");
    w.btnCount->click();
    EXPECT_EQ(w.rows().size(), 4);
    w.FilterCheck(fSpCode)->click();

    // The partner is typed; its quote is matched literally; Enter runs the report.
    w.FilterCheck(fUnit)->click();
    auto *edit = w.FilterBox(fUnit)->lineEdit();
    edit->setText("O'Brien ");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    EXPECT_EQ(w.rows(), QStringList{"CK1/G4"});
    edit->setText("x' OR '1'='1");
    w.btnCount->click();
    EXPECT_TRUE(w.rows().isEmpty());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RKBILL").asInt(), 4);
}

TEST_F(ReportWindowTest, CategoryFilterTakesEverySubCategoryBeyondTheListLimit)
{
    // 1,600 more categories under the root: with the root, its child and grandchild the subtree
    // holds 1,603 ids, more than one IN list takes. The last one is reached past that limit.
    exec(QString("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 1600) DO BEGIN "
                 "INSERT INTO ZLSPCLASS (PARENTID, CLASSNAME) VALUES (%1, 'leaf'); i = i + 1; END END")
             .arg(root));
    const int lastLeaf = int(scalar("SELECT MAX(ID) FROM ZLSPCLASS").asInt());
    goods("G3", lastLeaf);
    bill("RK1", "RK", first, "主仓", "甲", true, {{"G1", "1", "1"}, {"G2", "2", "2"}, {"G3", "3", "3"}, {"G4", "4", "4"}});

    const QList<int> subtree = reports::CategorySubtree(dm->fdCon, "ZLSPCLASS", root);
    EXPECT_EQ(subtree.size(), 1603);
    EXPECT_EQ(subtree.mid(0, 3), (QList<int>{root, child, grandChild}));
    // The same categories, in the same order, as the data module's walk.
    QString walked;
    dm->bfs(root, walked);
    QStringList ids;
    for (int id : subtree.mid(1))
        ids << QString::number(id);
    EXPECT_EQ(walked, "," + ids.join(','));

    TestReport w;
    w.FormCreate();
    QString asked;
    SelectClassHook = [&](const QString &table) {
        asked = table;
        return QString("%1)根").arg(root);
    };
    w.FilterCheck(fClass)->click();
    w.FilterDropDown(fClass);
    EXPECT_EQ(asked, "ZlSpClass");
    EXPECT_EQ(w.FilterBox(fClass)->currentText(), QString("%1)根").arg(root));
    w.btnCount->click();
    EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
    EXPECT_EQ(w.rows(), (QStringList{"RK1/G1", "RK1/G2", "RK1/G3"}));
    EXPECT_EQ(w.DBGrid->footerSum("SPQTY"), D("6"));

    // A category deeper down takes only its own subtree; a cancelled picker keeps the box.
    w.FilterBox(fClass)->SetValue(QString("%1)子类").arg(child));
    w.btnCount->click();
    EXPECT_EQ(w.rows(), QStringList{"RK1/G2"});
    SelectClassHook = [](const QString &) { return QString(); };
    w.FilterDropDown(fClass);
    EXPECT_EQ(w.FilterBox(fClass)->currentText(), QString("%1)子类").arg(child));

    // A category text without an id is refused with the report's message, not ignored.
    w.FilterBox(fClass)->SetValue("子类");
    w.btnCount->click();
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_EQ(msgs->last().msg, "生成其它出入库明细报表出错：类别选择无效，请重新选择：子类");
}

TEST_F(ReportWindowTest, CategoryLoopsInDamagedDataEnd)
{
    const int a = category(0, "A");
    const int b = category(a, "B");
    exec("UPDATE ZLSPCLASS SET PARENTID=:b WHERE ID=:a", {{"b", b}, {"a", a}});
    EXPECT_EQ(reports::CategorySubtree(dm->fdCon, "ZLSPCLASS", a), (QList<int>{a, b}));
    EXPECT_THROW(reports::CategorySubtree(dm->fdCon, "ZLSPCLASS; --", a), std::logic_error);
}

TEST_F(ReportWindowTest, EmptyReportRefusesViewExportAndPrint)
{
    int opened = 0, printed = 0;
    bills::RegisterBillEditor(BillKindId::RK, [&](TOpType, const QString &) { ++opened; });
    RegisterReportPrinter([&](int, const QDate &, const QDate &) { ++printed; });
    TestReport w;
    w.FormCreate();
    ASSERT_TRUE(w.DBGrid->dataSet()->isOpen());
    EXPECT_TRUE(w.rows().isEmpty());
    w.btnView->click();
    w.btnExcel->click();
    w.btnPrint->click();
    ASSERT_EQ(msgs->count(), 3);
    EXPECT_EQ(msgs->texts(), (QStringList{"没有数据可查看。", "没有数据可导出。", "没有数据可打印。"}));
    for (const lztest::MsgRecord &m : msgs->messages()) {
        EXPECT_EQ(m.kind, MsgKind::Warn);
        EXPECT_EQ(m.title, "系统警告");
    }
    w.DBGridDblClick();
    EXPECT_EQ(msgs->count(), 4);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(printed, 0);
}

TEST_F(ReportWindowTest, ViewOpensTheEditorOfEachRowsKind)
{
    someBills();
    QStringList opened;
    bills::RegisterBillEditor(BillKindId::RK, [&](TOpType m, const QString &c) { opened << QString("RK:%1:%2").arg(int(m)).arg(c); });
    bills::RegisterBillEditor(BillKindId::CK, [&](TOpType m, const QString &c) { opened << QString("CK:%1:%2").arg(int(m)).arg(c); });
    TestReport w;
    w.FormCreate();
    ASSERT_EQ(w.rows(), (QStringList{"CK1/G4", "RK1/G1", "RK1/G2"}));
    w.DBGrid->setCurrentRow(0);
    w.btnView->click();
    w.DBGrid->setCurrentRow(2);
    w.DBGridDblClick();
    EXPECT_EQ(opened, (QStringList{QString("CK:%1:CK1").arg(int(otView)), QString("RK:%1:RK1").arg(int(otView))}));

    // Rights that disable "查看" silence the double-click.
    w.btnView->setEnabled(false);
    w.DBGridDblClick();
    EXPECT_EQ(opened.size(), 2);
    w.btnView->setEnabled(true);

    // A kind without an editor says so.
    bills::ClearBillRegistries();
    w.btnView->click();
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_TRUE(msgs->last().msg.startsWith("打开窗体失败。")) << msgs->last().msg.toStdString();

    // Printing hands the print kind and the period to the printer.
    QString printedWith;
    RegisterReportPrinter([&](int kind, const QDate &b, const QDate &e) {
        printedWith = QString("%1 %2 %3").arg(kind).arg(b.toString(Qt::ISODate), e.toString(Qt::ISODate));
    });
    w.btnPrint->click();
    EXPECT_EQ(printedWith, QString("17 %1 %2").arg(first.toString(Qt::ISODate),
                                                   reports::MonthOf(first).end.toString(Qt::ISODate)));
}

TEST_F(ReportWindowTest, AFailingRunShowsTheReportsMessageAndLeavesTheGridClosed)
{
    someBills();
    TReportSpec spec = testReport();
    spec.where = "a.billcode=b.billcode and b.spcode=c.spcode and a.NOSUCHCOLUMN=1";
    TestReport w(spec);
    w.FormCreate();
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_EQ(msgs->last().kind, MsgKind::Err);
    EXPECT_EQ(msgs->last().title, "错误提示");
    EXPECT_TRUE(msgs->last().msg.startsWith("生成其它出入库明细报表出错：")) << msgs->last().msg.toStdString();
    EXPECT_FALSE(w.DBGrid->dataSet()->isOpen());
    EXPECT_EQ(progress->open(), 0);
    w.btnExcel->click();
    EXPECT_EQ(msgs->last().msg, "没有数据可导出。");

    // A statistics window may report its failure as a warning.
    spec.errorAsWarning = true;
    TestReport w2(spec);
    w2.RefreshRecord();
    EXPECT_EQ(msgs->last().kind, MsgKind::Warn);
    EXPECT_EQ(msgs->last().title, "系统警告");
}

TEST_F(ReportWindowTest, FilterBoxesTakeNoMoreThanTheirColumnHoldsAndALongerValueIsRefusedInChinese)
{
    someBills();
    const auto declared = [&](const char *table, const char *column) {
        return int(scalar("SELECT f.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f "
                          "ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE WHERE rf.RDB$RELATION_NAME = :t "
                          "AND rf.RDB$FIELD_NAME = :c",
                          {{"t", table}, {"c", column}})
                       .asInt());
    };
    TestReport w;
    w.FormCreate();
    ASSERT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
    // The boxes that take typing, as long as their columns; the others as they were.
    EXPECT_EQ(w.FilterBox(fUnit)->lineEdit()->maxLength(), declared("RKBILL", "CUSNAME"));
    EXPECT_EQ(w.FilterBox(fSpCode)->lineEdit()->maxLength(), declared("RKBILL_2", "SPCODE"));
    EXPECT_EQ(w.FilterBox(fClass)->lineEdit()->maxLength(), QLineEdit().maxLength());
    EXPECT_EQ(w.FilterBox(fCK)->lineEdit(), nullptr);
    w.FilterCheck(fUnit)->click();
    w.FilterBox(fUnit)->lineEdit()->setText(QString(304, QChar(0x7532)));
    EXPECT_EQ(w.FilterBox(fUnit)->currentText().size(), 200);
    w.btnCount->click();
    EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();

    // A value too long that reaches the statement all the same (picked, or listed) is kept
    // whole and refused with the report's message in Chinese.
    w.FilterBox(fUnit)->SetValue(QString(250, QChar(0x7532)));
    EXPECT_EQ(w.FilterBox(fUnit)->currentText(), QString(250, QChar(0x7532)));
    w.btnCount->click();
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_EQ(msgs->last().msg, "生成其它出入库明细报表出错：数据库操作失败：文字超出允许的长度（250 个字符，最多 200 个字符）。\n"
                                "详细信息：Parameter :f3: the text is too long (250 characters, at most 200).");
    w.FilterCheck(fUnit)->click();
    w.FilterCheck(fCK)->click();
    w.FilterBox(fCK)->SetValue(QString(304, QChar(0x4ED3)));
    w.btnCount->click();
    ASSERT_EQ(msgs->count(), 2);
    EXPECT_EQ(msgs->last().msg, "生成其它出入库明细报表出错：数据库操作失败：文字超出允许的长度（304 个字符，最多 200 个字符）。\n"
                                "详细信息：Parameter :f0: the text is too long (304 characters, at most 200).");
    EXPECT_FALSE(w.DBGrid->dataSet()->isOpen());

    // Each grouping of a composed statement is asked; a filter of one side only is limited too.
    using namespace reports;
    TReportSpec composed = testReport();
    composed.choiceItems = {"按商品", "按单位"};
    composed.choiceCaption = "统计类型";
    composed.filters.filters[fUnit].side = "OUT";
    composed.compose = [](int choice, const std::function<QString(const QString &)> &condition) {
        const QString side = choice == 0 ? QString("IN") : QString("OUT");
        return "select b.SPCODE, sum(b.SPQTY) AS SPQTY from rkbill a, rkbill_2 b, ZLSPINFO c where "
               "a.billcode=b.billcode and b.spcode=c.spcode" + condition(side) + " group by b.SPCODE";
    };
    TestReport w2(composed);
    w2.FormCreate();
    EXPECT_EQ(w2.FilterBox(fUnit)->lineEdit()->maxLength(), declared("RKBILL", "CUSNAME"));
    EXPECT_EQ(w2.FilterBox(fSpCode)->lineEdit()->maxLength(), declared("RKBILL_2", "SPCODE"));
}

TEST_F(ReportWindowTest, ComposedStatementWithSidesAndStatementPeriodParameters)
{
    // Issues and receipts side by side by goods: the issue type filters the issue side only, the
    // other filters and the period both sides; the audit state is fixed in the statement.
    someBills();
    exec("UPDATE RKBILL SET INOUTTYPE='报损' WHERE BILLCODE='CK1'");
    using namespace reports;
    TReportSpec s = testReport();
    s.formName = "frmTestOtherCount";
    s.query = &dm->fdOtherCount;
    s.columns.clear();
    s.sumFields = {"出库数量", "入库数量"};
    s.view = {};
    s.filters.periodColumn.clear();
    s.filters.auditColumn.clear();
    s.filters.beginParams = QStringList{"d1"};
    s.filters.endParams = QStringList{"d2"};
    ReportFilter outType{"btnCkType", "cbbCKType", "出库类型", FilterSource::Typed};
    outType.column = "a.InOutType";
    outType.side = "CK";
    s.filters.filters << outType;
    s.choiceCaption = "统计类型";
    s.choiceItems = QStringList{"按商品统计", "按仓库统计"};
    s.compose = [](int choice, const std::function<QString(const QString &)> &cond) {
        const QString key = choice == 0 ? "b.spcode" : "a.ckname";
        auto branch = [&](const QString &kind, bool issue) {
            return "select " + key + " as k, " + (issue ? "b.spqty as oq, 0 as iq" : "0 as oq, b.spqty as iq") +
                   " from rkbill a, rkbill_2 b, zlspinfo c where a.billtype='" + kind +
                   "' and a.billcode=b.billcode and b.spcode=c.spcode and a.issh=true"
                   " and a.dDate BETWEEN :d1 AND :d2" + cond(kind);
        };
        return "select k as \"键\", sum(oq) as \"出库数量\", sum(iq) as \"入库数量\" from (" + branch("CK", true) +
               " UNION ALL " + branch("RK", false) + ") t group by k";
    };
    TestReport w(s);
    w.FormCreate();
    ASSERT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
    ASSERT_TRUE(w.cbbType);
    EXPECT_EQ(w.rows().size(), 0);  // no BILLCODE column: rows() reads nothing
    db::DataSet *ds = w.DBGrid->dataSet();
    ASSERT_EQ(ds->recordCount(), 3);  // G1, G2, G4
    EXPECT_EQ(w.DBGrid->footerSum("出库数量"), D("-0.25"));
    EXPECT_EQ(w.DBGrid->footerSum("入库数量"), D("3.5"));

    w.FilterCheck(4)->click();
    w.FilterBox(4)->SetValue("盘亏");
    w.btnCount->click();
    EXPECT_EQ(w.DBGrid->footerSum("出库数量"), D("0"));
    EXPECT_EQ(w.DBGrid->footerSum("入库数量"), D("3.5"));  // receipts of every type still count

    w.cbbType->setCurrentIndex(1);
    w.FilterCheck(4)->click();
    w.btnCount->click();
    ASSERT_EQ(ds->recordCount(), 2);  // 主仓, 分仓
}

} // namespace
