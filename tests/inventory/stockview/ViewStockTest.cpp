// The stock view and the stock warning list on a real account set: what the view lists under the
// settings, the category tree, the warehouse list and the field search (hostile texts included),
// row colours, the alerts, the cost tools, the recomputation, the guarded delete, printing, the
// warning list with its export, and the registration with the main window.
#include "support/DmFixture.h"

#include "core/MainForm.h"
#include "core/Rights.h"
#include "core/UnitBaseQueryManager.h"
#include "inventory/InventoryRegistry.h"
#include "inventory/Unit_ShowStockWarning.h"
#include "inventory/Unit_ViewStock.h"
#include "core/rules/AuditFrame.h"
#include "platform/db/Query.h"
#include "support/rules/Values.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using lztest::D;

// The window with the warning list replaced by a counter.
class TestViewStock : public TfrmViewStock
{
public:
    int warningsShown = 0;
    QStringList warningRows;

    QStringList rows()
    {
        QStringList out;
        db::DataSet *ds = DBGrid->dataSet();
        if (!ds->isOpen())
            return out;
        for (int r = 0; r < ds->recordCount(); ++r)
            out << ds->value(r, "CKNAME").asString() + "/" + ds->value(r, "SPCODE").asString();
        out.sort();
        return out;
    }
    void current(const QString &ck, const QString &code)
    {
        db::DataSet *ds = DBGrid->dataSet();
        for (int r = 0; r < ds->recordCount(); ++r)
            if (ds->value(r, "CKNAME").asString() == ck && ds->value(r, "SPCODE").asString() == code) {
                DBGrid->setCurrentRow(r);
                return;
            }
        ADD_FAILURE() << "no row " << ck.toStdString() << "/" << code.toStdString();
    }
    void search(const QString &caption, const QString &text, bool exact)
    {
        cbbField->setCurrentIndex(cbbField->findText(caption));
        edtKey->setText(text);
        cbxLike->setChecked(exact);
        btnSearch->click();
    }
    void chooseWarehouse(const QString &name)
    {
        cbbCKDropDown();
        cbbCK->setCurrentIndex(cbbCK->findText(name));
        cbbCKSelect();
    }

protected:
    void ShowWarningWindow() override
    {
        ++warningsShown;
        db::Query &q = dm->fdShowWarning;
        for (int r = 0; r < q.recordCount(); ++r)
            warningRows << q.value(r, "CKNAME").asString() + "/" + q.value(r, "SPCODE").asString();
        warningRows.sort();
    }
};

class ViewStockTest : public DmTest
{
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        connectForWindows();
        strUserName = "张三";
        wireAudits();
        exec("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('主仓', TRUE)");
        exec("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('分仓', FALSE)");
        root = category(0, "食品");
        child = category(root, "水果");
        grandChild = category(child, "苹果");
        other = category(0, "五金");
        // code, name, class, in use, low, high, pinyin
        goods("A1", "红富士", grandChild, true, "0", "10", "HFS");
        goods("A2", "香蕉", child, true, "5", "0", "XJ");
        goods("B1", "螺丝", other, true, "0", "0", "LS");
        goods("S1", "停用品", other, false, "0", "0", "TYP");
        goods("N1", "O'Brien %_特价", root, true, "3", "0", "OB");
        stockRow("主仓", "A1", "-3", "2.5");
        stockRow("主仓", "A2", "2", "1.25");
        stockRow("分仓", "A1", "12", "2");
        stockRow("主仓", "B1", "0", "0.3");
        stockRow("主仓", "S1", "4", "1");
        stockRow("分仓", "N1", "7", "10");
    }
    void TearDown() override
    {
        bills::ClearBillRegistries();
        RegisterReportPrinter(nullptr);
        ClearRegistry();
        DmTest::TearDown();
    }

    int category(int parent, const QString &name)
    {
        exec("INSERT INTO ZLSPCLASS (PARENTID, CLASSNAME) VALUES (:p, :n)", {{"p", parent}, {"n", name}});
        return int(scalar("SELECT MAX(ID) FROM ZLSPCLASS").asInt());
    }
    void goods(const QString &code, const QString &name, int cls, bool inUse, const char *low, const char *high,
               const QString &pinyin)
    {
        exec("INSERT INTO ZLSPINFO (SPCODE, SPNAME, CLASSID, SPSTATE, SPLOW, SPHI, IMCODE, SPINPRICE)"
             " VALUES (:c, :n, :k, :s, :l, :h, :i, 9.5)",
             {{"c", code}, {"n", name}, {"k", cls}, {"s", inUse}, {"l", D(low)}, {"h", D(high)}, {"i", pinyin}});
    }
    void stockRow(const QString &ck, const QString &code, const char *qty, const char *price)
    {
        // The stock row carries its own copy of the goods name, as a posting writes it.
        exec("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY, SPPRICE)"
             " SELECT :w, SPCODE, SPNAME, :q, :p FROM ZLSPINFO WHERE SPCODE=:c",
             {{"w", ck}, {"c", code}, {"q", D(qty)}, {"p", D(price)}});
    }
    // "qty@price" of a stock row, "none" without one.
    QString stock(const QString &ck, const QString &code)
    {
        db::Query q(tdm->fdCon, "SELECT SPQTY, SPPRICE FROM STOCKINFO WHERE CKNAME=:w AND SPCODE=:c");
        q.setParam("w", ck);
        q.setParam("c", code);
        q.open();
        if (q.isEmpty())
            return "none";
        auto text = [](const db::Value &v) { return v.isNull() ? QString("NULL") : v.asDecimal().toString(4); };
        return text(q.field("SPQTY")) + "@" + text(q.field("SPPRICE"));
    }
    std::unique_ptr<TestViewStock> open()
    {
        auto w = std::make_unique<TestViewStock>();
        w->FormCreate();
        return w;
    }
    QTreeWidgetItem *node(QTreeWidget *tv, const QString &text)
    {
        const auto found = tv->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    int root = 0, child = 0, grandChild = 0, other = 0;
    const QStringList all{"主仓/A1", "主仓/A2", "主仓/B1", "主仓/S1", "分仓/A1", "分仓/N1"};
};

} // namespace

TEST_F(ViewStockTest, ListsEveryStockRowWithItsGoodsUnderTheSettings)
{
    auto w = open();
    EXPECT_EQ(w->windowTitle(), "库存查看");
    EXPECT_EQ(w->objectName(), "frmViewStock");
    EXPECT_EQ(w->rows(), all);
    EXPECT_EQ(w->DBGrid->visibleFields(),
              QStringList({"IMCODE", "CKNAME", "SPCOLOR", "SPPINPAI", "SPLOW", "SPHI", "SPSN", "SPCODE", "SPNAME",
                           "SPKG", "SPDW", "SPQTY", "SPPRICE", "SPMONEY", "SPNOTE", "SPSTATE"}));
    EXPECT_EQ(w->DBGrid->columnTitle("SPMONEY"), "库存金额");
    EXPECT_FALSE(w->btnView->isVisibleTo(w.get()));
    // The value is cost × quantity, exact.
    w->current("分仓", "N1");
    EXPECT_EQ(w->DBGrid->dataSet()->field("SPMONEY").asDecimal(), D("70"));
    EXPECT_EQ(w->DBGrid->dataSet()->field("IMCODE").asString(), "OB");

    iShowZero = 1;
    w->btnRefresh->click();
    EXPECT_FALSE(w->rows().contains("主仓/B1"));
    EXPECT_EQ(w->rows().size(), 5);
    iShowZero = 0;
    SpState = 1;
    w->btnRefresh->click();
    EXPECT_FALSE(w->rows().contains("主仓/S1"));
    EXPECT_EQ(w->rows().size(), 5);
    SpState = 0;
    EXPECT_EQ(progress->texts().last(), "正在载入库存数据...");
    EXPECT_EQ(progress->open(), 0);
}

TEST_F(ViewStockTest, CategoryTreeAndWarehouseFilterDoNotCombineAcrossActions)
{
    auto w = open();
    QTreeWidget *tv = w->tvClass;
    ASSERT_EQ(tv->currentItem(), tv->topLevelItem(0));
    EXPECT_EQ(tv->topLevelItem(0)->text(0), "所有类别");

    // A category shows its goods and those of every category below it.
    tv->setCurrentItem(node(tv, "水果"));
    EXPECT_EQ(w->rows(), QStringList({"主仓/A1", "主仓/A2", "分仓/A1"}));
    EXPECT_EQ(tv->currentItem()->foreground(0).color(), QColor(Qt::red));
    tv->setCurrentItem(node(tv, "苹果"));
    EXPECT_EQ(w->rows(), QStringList({"主仓/A1", "分仓/A1"}));
    EXPECT_NE(node(tv, "水果")->foreground(0).color(), QColor(Qt::red));
    tv->setCurrentItem(node(tv, "食品"));
    EXPECT_EQ(w->rows(), QStringList({"主仓/A1", "主仓/A2", "分仓/A1", "分仓/N1"}));

    // The warehouse list offers every warehouse, in use or not; choosing one filters by it alone.
    w->cbbCKDropDown();
    QStringList offered;
    for (int i = 0; i < w->cbbCK->count(); ++i)
        offered << w->cbbCK->itemText(i);
    offered.sort();
    EXPECT_EQ(offered, QStringList({"主仓", "分仓"}));
    w->chooseWarehouse("分仓");
    EXPECT_EQ(w->rows(), QStringList({"分仓/A1", "分仓/N1"}));
    // A category then adds the chosen warehouse; the root shows the warehouse's rows.
    tv->setCurrentItem(node(tv, "水果"));
    EXPECT_EQ(w->rows(), QStringList({"分仓/A1"}));
    tv->setCurrentItem(tv->topLevelItem(0));
    EXPECT_EQ(w->rows(), QStringList({"分仓/A1", "分仓/N1"}));
    // "刷新" shows everything again.
    w->btnRefresh->click();
    EXPECT_EQ(w->rows(), all);
    // Typed letters do not reach the lists.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_TRUE(QApplication::sendEvent(w->cbbField, &key) && key.isAccepted());
    EXPECT_EQ(w->cbbField->currentText(), "商品编码");
}

TEST_F(ViewStockTest, FieldSearchBindsWhatWasTyped)
{
    auto w = open();
    struct Case
    {
        const char *field;
        const char *text;
        bool exact;
        QStringList rows;
    };
    const Case cases[] = {
        {"商品编码", "A1", true, {"主仓/A1", "分仓/A1"}},
        {"商品编码", "A", false, {"主仓/A1", "主仓/A2", "分仓/A1"}},
        {"商品名称", "O'Brien", false, {"分仓/N1"}},
        {"商品名称", "%_", false, {"分仓/N1"}},   // wildcards typed are found as themselves
        {"商品名称", "_", false, {"分仓/N1"}},
        {"拼音简码", "hfs", false, {}},          // letter case counts
        {"拼音简码", "HFS", true, {"主仓/A1", "分仓/A1"}},
        {"商品编码", "NOPE' OR '1'='1", true, {}},
        {"商品编码", "   ", true, all},           // nothing typed: every row
    };
    for (const Case &c : cases) {
        w->search(c.field, c.text, c.exact);
        EXPECT_EQ(w->rows(), c.rows) << c.field << " " << c.text;
    }
    EXPECT_TRUE(msgs->texts().isEmpty()) << msgs->texts().join("|").toStdString();

    // With a warehouse chosen the search stays in it.
    w->chooseWarehouse("主仓");
    w->search("商品编码", "A1", true);
    EXPECT_EQ(w->rows(), QStringList({"主仓/A1"}));

    // An exact search for a code that does not exist: an empty list, and the summary says so.
    w->search("商品编码", "ZZZ", true);
    EXPECT_TRUE(w->rows().isEmpty());
    w->actSumAlert->trigger();
    EXPECT_EQ(msgs->last().msg, "当前表格中没有库存记录。");
    EXPECT_EQ(msgs->last().title, "友情提示");

    // Enter in the text box searches.
    w->cbbCK->setCurrentIndex(-1);
    w->edtKey->setText("B1");
    w->cbxLike->setChecked(true);
    w->show();
    QApplication::setActiveWindow(w.get());
    w->edtKey->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w->edtKey, &enter);
    EXPECT_EQ(w->rows(), QStringList({"主仓/B1"}));
}

TEST_F(ViewStockTest, RowColoursAndTheStockSummary)
{
    auto w = open();
    auto colourOf = [&](const QString &ck, const QString &code) {
        w->current(ck, code);
        return w->DBGrid->rowColor(w->DBGrid->currentRow());
    };
    EXPECT_EQ(colourOf("主仓", "A2"), QColor(Qt::black));
    EXPECT_EQ(colourOf("主仓", "S1"), QColor(128, 128, 128));
    w->edtLess->setText("3");
    EXPECT_EQ(colourOf("主仓", "A2"), QColor(Qt::red));
    EXPECT_EQ(colourOf("分仓", "N1"), QColor(Qt::black));
    // A stopped goods stays grey below the number too.
    w->edtLess->setText("5");
    EXPECT_EQ(colourOf("主仓", "S1"), QColor(128, 128, 128));
    // The number field takes digits only.
    w->edtLess->clear();
    for (const QChar ch : QString("1a-2")) {
        QKeyEvent k(QEvent::KeyPress, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w->edtLess, &k);
    }
    EXPECT_EQ(w->edtLess->text(), "12");

    // -3 with limits 0 and 10 counts once, below 0; 12 above 10; 2 below 5; 7 not below 3.
    w->actSumAlert->trigger();
    EXPECT_TRUE(w->pnlAlert->isVisibleTo(w.get()));
    EXPECT_EQ(w->lblNegative->text(), "1 条");
    EXPECT_EQ(w->lblAboveHigh->text(), "1 条");
    EXPECT_EQ(w->lblBelowLow->text(), "1 条");
    w->btnAlertClose->click();
    EXPECT_FALSE(w->pnlAlert->isVisibleTo(w.get()));
}

TEST_F(ViewStockTest, CostToolsWorkOnTheCurrentRowOrEveryRowShown)
{
    auto w = open();
    w->current("主仓", "A2");
    QStringList answers;
    w->InputBox = [&](const QString &title, const QString &prompt) -> std::optional<QString> {
        EXPECT_EQ(title, "请输入成本");
        EXPECT_EQ(prompt, "请输入成本价");
        if (answers.isEmpty())
            return std::nullopt;
        return answers.takeFirst();
    };
    // No number (a comma that is no thousands separator too) is refused before the question.
    for (const char *bad : {"abc", "1,5"}) {
        answers = {bad};
        msgs->clear();
        w->actCustomCost->trigger();
        EXPECT_EQ(msgs->texts(), QStringList{"请输入合法数字。"}) << bad;
    }
    EXPECT_EQ(stock("主仓", "A2"), "2.0000@1.2500");
    answers = {"  "};
    msgs->clear();
    w->actCustomCost->trigger();
    EXPECT_TRUE(msgs->texts().isEmpty());
    // A fifth decimal is refused, never rounded.
    answers = {"12.34567"};
    w->actCustomCost->trigger();
    EXPECT_EQ(msgs->texts(), QStringList{"成本价“12.34567”超过四位小数，不能精确保存，请改为最多四位小数。"});
    EXPECT_EQ(stock("主仓", "A2"), "2.0000@1.2500");
    // Stored as typed, not as the price mask "0.00" shows it.
    answers = {"12.3456"};
    msgs->queueAnswers({false});
    w->actCustomCost->trigger();
    EXPECT_EQ(stock("主仓", "A2"), "2.0000@1.2500");
    answers = {"12.3456"};
    w->actCustomCost->trigger();
    EXPECT_EQ(msgs->texts().mid(msgs->count() - 2),
              QStringList({"确定要设置当前的库存成本吗？", "商品编码： A2 的平均成本价修改成功，点刷新按钮获取最新数据。"}));
    EXPECT_EQ(stock("主仓", "A2"), "2.0000@12.3456");

    w->actPresetCost->trigger();
    EXPECT_EQ(stock("主仓", "A2"), "2.0000@9.5000");
    EXPECT_EQ(msgs->last().msg, "商品编码： A2 的商品成本价修改成功，点刷新按钮获取最新数据。");

    w->actLastCost->trigger();
    EXPECT_EQ(msgs->last().msg, "没有采购进货记录");
    exec("INSERT INTO BUSBILL (BILLCODE, BILLTYPE, CKNAME, ISSH, INPUTDATE) VALUES ('JH.1', 'JH', '主仓', TRUE, '2026-01-01')");
    exec("INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPQTY, JKPRICE) VALUES ('JH.1', 1, 'A2', 1, 3.3)");
    exec("INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPQTY, JKPRICE) VALUES ('JH.1', 2, 'A1', 1, 4.4)");
    w->actLastCost->trigger();
    EXPECT_EQ(stock("主仓", "A2"), "2.0000@3.3000");
    EXPECT_EQ(msgs->last().msg, "当前库存成本价已更新为最后一次采购价。点刷新按钮获取最新数据。");

    // The batches take the rows shown: here the rows of one warehouse.
    w->chooseWarehouse("分仓");
    w->actBatchPreset->trigger();
    EXPECT_EQ(msgs->last().msg, "成本价修改成功，点刷新按钮获取最新数据。");
    EXPECT_EQ(stock("分仓", "A1"), "12.0000@9.5000");
    EXPECT_EQ(stock("分仓", "N1"), "7.0000@9.5000");
    EXPECT_EQ(stock("主仓", "A1"), "-3.0000@2.5000");
    w->chooseWarehouse("主仓");
    w->actBatchLast->trigger();
    EXPECT_EQ(msgs->last().msg, "批量修改成本价成功。点击刷新按钮获取最新数据");
    EXPECT_EQ(stock("主仓", "A1"), "-3.0000@4.4000");
    EXPECT_EQ(stock("主仓", "B1"), "0.0000@0.3000");  // no purchase: as it was

    // On an empty list every tool says so and does nothing.
    w->search("商品编码", "ZZZ", true);
    for (QAction *a : {w->actCustomCost, w->actPresetCost, w->actLastCost, w->actBatchPreset, w->actBatchLast}) {
        msgs->clear();
        a->trigger();
        EXPECT_EQ(msgs->texts(), QStringList({"没有库存数据。"})) << a->text().toStdString();
    }
}

TEST_F(ViewStockTest, RecomputationSetsQuantitiesFromAuditedBillsAndSaysHowManyChanged)
{
    // A receipt of 5 A1 into 主仓, audited; every other row has no audited bill.
    exec("INSERT INTO RKBILL (BILLCODE, BILLTYPE, CKNAME, ISSH) VALUES ('RK.1', 'RK', '主仓', FALSE)");
    exec("INSERT INTO RKBILL_2 (BILLCODE, SH, SPCODE, SPQTY, SPPRICE, SPMONEY) VALUES ('RK.1', 1, 'A1', 5, 2, 10)");
    bills::AuditStoredBill(tdm->fdCon, bills::BillKindId::RK, "RK.1", true, bills::AuditOrigin::List, strUserName);
    const QString posted = stock("主仓", "A1");
    ASSERT_TRUE(posted.startsWith("2.0000@")) << posted.toStdString();
    auto w = open();
    w->actRecalc->trigger();
    EXPECT_TRUE(progress->texts().contains("正在计算库存，请稍后..."));
    EXPECT_EQ(progress->open(), 0);
    // A1 in 主仓 becomes 5; A2, S1, 分仓's A1 and N1 become 0; B1 already is.
    EXPECT_EQ(msgs->last().msg, "计算完成，共有 5 条库存记录的数量已更正，请点击本窗口的刷新按钮查看最新库存状态。");
    // The cost the posting left stays.
    EXPECT_EQ(stock("主仓", "A1"), "5.0000@" + posted.section('@', 1));
    EXPECT_EQ(stock("分仓", "N1"), "0.0000@10.0000");
    EXPECT_EQ(stock("主仓", "B1"), "0.0000@0.3000");
}

TEST_F(ViewStockTest, DeleteRefusesARowAnyBillNamesAndAsksFirst)
{
    auto w = open();
    w->search("商品编码", "ZZZ", true);
    w->actDelete->trigger();
    EXPECT_EQ(msgs->last().msg, "当前没有库存记录可操作。");
    EXPECT_EQ(msgs->last().title, "系统警告");

    // A draft assembly naming A2 as a component of 主仓 keeps that row.
    exec("INSERT INTO SPZZ (BILLCODE, CKNAME, SPCODE, SPQTY, ISSH) VALUES ('ZZ.1', '分仓', 'X', 1, FALSE)");
    exec("INSERT INTO SPZZ_2 (BILLCODE, SH, SPCODE, SPQTY, CKNAME) VALUES ('ZZ.1', 1, 'A2', 1, '主仓')");
    w->btnRefresh->click();
    w->current("主仓", "A2");
    msgs->clear();
    w->actDelete->trigger();
    EXPECT_EQ(msgs->texts(), QStringList({"已有单据在引用了此件商品，不能删除。"}));
    EXPECT_NE(stock("主仓", "A2"), "none");

    // A row no bill names: asked, and kept on "否".
    w->current("主仓", "B1");
    msgs->clear();
    msgs->queueAnswers({false});
    w->actDelete->trigger();
    EXPECT_EQ(msgs->texts(), QStringList({"确定要删除此库存记录？删除后不能恢复。"}));
    EXPECT_NE(stock("主仓", "B1"), "none");
    msgs->clear();
    w->actDelete->trigger();
    EXPECT_EQ(msgs->texts(), QStringList({"确定要删除此库存记录？删除后不能恢复。",
                                          "此库存记录已删除，请点击刷新按钮查看最新库存状况。"}));
    EXPECT_EQ(stock("主仓", "B1"), "none");
}

TEST_F(ViewStockTest, PrintsWithTheStockPrintKindAndRefusesAnEmptyList)
{
    int printed = -1;
    RegisterReportPrinter([&](int kind, const QDate &, const QDate &) { printed = kind; });
    auto w = open();
    w->btnPrint->click();
    EXPECT_EQ(printed, 21);
    printed = -1;
    w->search("商品编码", "ZZZ", true);
    w->btnPrint->click();
    EXPECT_EQ(printed, -1);
    EXPECT_EQ(msgs->last().msg, "没有数据可打印。");
    EXPECT_EQ(msgs->last().title, "系统警告");
}

TEST_F(ViewStockTest, DetailAlertShowsGoodsOutsideTheirLimitsIncludingThoseWithoutStock)
{
    // A goods in use below its lower limit with no stock row at all is listed too.
    goods("C1", "无库存品", other, true, "2", "0", "WKC");
    auto w = open();
    w->actDetailAlert->trigger();
    EXPECT_EQ(w->warningsShown, 1);
    // 主仓 A2 (2 < 5), 分仓 A1 (12 > 10), C1 (no stock < 2); N1 (7 >= 3) and -3 with no lower limit are not.
    EXPECT_EQ(w->warningRows, QStringList({"/C1", "主仓/A2", "分仓/A1"}));
}

TEST_F(ViewStockTest, WarningListShowsTheWarningQueryAndExportsIt)
{
    goods("C1", "无库存品", other, true, "2", "0", "WKC");
    ASSERT_TRUE(tdm->IfShowStockWarning());
    {
        TfrmShowStockWarning w;
        EXPECT_EQ(w.windowTitle(), "库存警报簿");
        EXPECT_EQ(w.DBGrid->visibleFields(), QStringList({"CKNAME", "SPCODE", "SPNAME", "SPKG", "SPDW", "SPCOLOR",
                                                          "SPPINPAI", "SPSN", "SPLOW", "SPHI", "SPQTY"}));
        EXPECT_EQ(w.DBGrid->columnTitle("SPCOLOR"), "颜色");
        EXPECT_EQ(w.DBGrid->rowCount(), 3);
        EXPECT_TRUE(w.findChild<QLabel *>("Label1")->text().startsWith("提示：在【系统管理】"));
        const QString path = app->path() + "warn.xlsx";
        w.ChooseExportFile = [&] { return app->path() + "warn"; };
        QString opened;
        w.OpenExportedFile = [&](const QString &p) { opened = p; };
        w.btnExcel->click();
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_EQ(opened, path);
        // The same name again is refused.
        w.btnExcel->click();
        EXPECT_EQ(msgs->last().msg, "该文件名已经存在了，请输入其它的文件名。");
        w.show();
        w.reject();
    }
    EXPECT_TRUE(QFile::exists(app->path() + "GridDB/frmShowStockWarning.db"));

    // An empty list exports nothing.
    exec("DELETE FROM ZLSPINFO");
    EXPECT_FALSE(tdm->IfShowStockWarning());
    TfrmShowStockWarning w;
    w.btnExcel->click();
    EXPECT_EQ(msgs->last().msg, "没有数据可导出。");
}

TEST_F(ViewStockTest, RegisteredWithTheMainWindowAndItsStartUpWarning)
{
    ClearRegistry();
    RegisterInventoryWindows();
    EXPECT_TRUE(IsTabWindowRegistered("TfrmViewStock"));
    EXPECT_EQ(TabWindowCaption("TfrmViewStock"), "库存查看");
    std::unique_ptr<QWidget> w(TabWindowFactory("TfrmViewStock")());
    EXPECT_NE(qobject_cast<TfrmViewStock *>(w.get()), nullptr);
    EXPECT_TRUE(bool(StockWarning()));
}

TEST_F(ViewStockTest, RightsDisableExportAndPrint)
{
    exec("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM, CANPOP)"
         " SELECT 'clerk', MAINKEY, UPKEY, TRIM(MODULEENNAME), TRIM(MODULECHNAME), IFFORM, 1 FROM ZLFUNMODULE");
    exec("UPDATE ZLUSERMODULE SET CANPOP=0 WHERE USERCODE='clerk' AND MODULEENNAME IN ('btnExcel', 'btnPrint')"
         " AND UPKEY=(SELECT MAINKEY FROM ZLFUNMODULE WHERE MODULEENNAME='mmViewStock')");
    strUserCode = "clerk";
    ASSERT_TRUE(LoadUserRights(*tdm, strUserCode));
    auto w = open();
    EXPECT_FALSE(w->btnExcel->isEnabled());
    EXPECT_FALSE(w->btnPrint->isEnabled());
    EXPECT_TRUE(w->btnRefresh->isEnabled());
    EXPECT_TRUE(w->btnSearch->isEnabled());
}
