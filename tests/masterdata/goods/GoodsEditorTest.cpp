// The goods editor: new goods with the pinyin and automatic codes, the input checks, editing
// with exact numbers and stock copies, view mode, and the code rename.
#include "GoodsFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

class GoodsEditorTest : public GoodsTest
{
protected:
    // Opens the list's query on every goods and puts it on the code, as the list does before
    // the editor's EditRecord.
    void openListOn(const QString &code)
    {
        dm->fdSpInfo.close();
        dm->fdSpInfo.setSql("SELECT * FROM ZLSPINFO ORDER BY SPCODE");
        dm->fdSpInfo.open();
        ASSERT_TRUE(dm->fdSpInfo.locate("SPCODE", code));
    }
};

TEST_F(GoodsEditorTest, NewGoodsGetPinyinAndAutomaticCodesAndTheDialogStaysForTheNext)
{
    AutoSpCode = 1;
    addGoods("S00007", "旧货", food);
    openListOn("S00007");

    TestEditSp ed;
    ed.classAnswer = QString::number(juice) + ")果汁";
    ed.AddRecord();
    EXPECT_EQ(ed.shown, 1);
    EXPECT_EQ(ed.windowTitle(), "新增记录");
    EXPECT_TRUE(ed.btnAutoCode->isChecked());
    EXPECT_FALSE(ed.edtCode->isEnabled());
    EXPECT_EQ(ed.edtCode->text(), "S00008");
    EXPECT_TRUE(ed.btnEditCode->isHidden());
    EXPECT_EQ(ed.cbbState->currentText(), "启用");
    EXPECT_EQ(sysSet("AutoSpCode"), "1");

    ed.edtName->setText("  橙汁饮料 ");
    EXPECT_EQ(ed.edtIMCode->text(), "CZYL");
    ed.cbbCls->actions().first()->trigger();
    EXPECT_EQ(ed.cbbCls->text(), QString::number(juice) + ")果汁");
    ed.lookupAnswer = "瓶";
    ed.edtDW->actions().first()->trigger();
    EXPECT_EQ(ed.lastLookup, 6);
    EXPECT_EQ(ed.edtDW->text(), "瓶");
    ed.edtOutPrice->setText("12.346");
    ed.btnSave->click();

    EXPECT_EQ(msgs->last().msg, "保存成功，可继续录入下笔记录。");
    EXPECT_EQ(goods("S00008", "SPNAME").asString(), "橙汁饮料");
    EXPECT_EQ(goods("S00008", "IMCODE").asString(), "CZYL");
    EXPECT_EQ(goods("S00008", "CLASSID").asInt(), juice);
    EXPECT_EQ(goods("S00008", "SPDW").asString(), "瓶");
    EXPECT_TRUE(goods("S00008", "SPSTATE").asBool());
    EXPECT_EQ(goods("S00008", "OPERMAN").asString(), "管理员");
    // Prices are stored exactly; empty ones are 0, the texts in the price mask's form.
    EXPECT_EQ(goods("S00008", "SPOUTPRICE").asDecimal(), db::Decimal4::fromString(u"12.346"));
    EXPECT_EQ(goods("S00008", "SPFIELD1").asString(), "0.00");
    EXPECT_TRUE(goods("S00008", "SPHI").asDecimal().isZero());
    // The open list shows the new record at once.
    EXPECT_EQ(dm->fdSpInfo.field("SPCODE").asString(), "S00008");

    // Ready for the next one: fresh code, plain fields empty, button fields kept.
    EXPECT_EQ(ed.FOpt, otAdd);
    EXPECT_EQ(ed.edtCode->text(), "S00009");
    EXPECT_TRUE(ed.edtName->text().isEmpty());
    EXPECT_TRUE(ed.edtIMCode->text().isEmpty());
    EXPECT_EQ(ed.cbbCls->text(), QString::number(juice) + ")果汁");
    EXPECT_EQ(ed.edtDW->text(), "瓶");

    // Switching the automatic code off empties the code, frees the box and is remembered.
    ed.btnAutoCode->click();
    EXPECT_TRUE(ed.edtCode->isEnabled());
    EXPECT_TRUE(ed.edtCode->text().isEmpty());
    EXPECT_EQ(AutoSpCode, 0);
    EXPECT_EQ(sysSet("AutoSpCode"), "0");
}

TEST_F(GoodsEditorTest, InputChecksRefuseInTheirOrderAndKeepTheInput)
{
    AutoSpCode = 0;
    addGoods("A1", "可乐", drinks, true, "330ml");
    const QString cls = QString::number(drinks) + ")饮料";
    struct Case
    {
        const char *code, *name, *cls, *kg;
        int sameName, sameKg;
        const char *expected;
    } cases[] = {
        {" ", "雪碧", "x", "", 0, 0, "商品编码不能为空。"},
        {"B1", "  ", "x", "", 0, 0, "商品名称不能为空。"},
        {"B1", "雪碧", "", "", 0, 0, "该商品所属类别不能为空。"},
        {" A1 ", "雪碧", "x", "", 0, 0,
         "注：商品编号具有唯一性，不能重复。系统已存在了相同的商品资料编码，请重新录入。"},
        {"B1", "可乐", "x", "", 1, 0, "已存在相同商品名称， 不能录入。"},
        {"B1", "雪碧", "x", "330ml", 0, 1, "已存在相同商品规格， 不能录入。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        SameSpName = c.sameName;
        SameSpKg = c.sameKg;
        TestEditSp ed;
        ed.AddRecord();
        ed.edtCode->setText(c.code);
        ed.edtName->setText(c.name);
        ed.cbbCls->setText(QString(c.cls) == "x" ? cls : QString(c.cls));
        ed.edtKG->setText(c.kg);
        msgs->clear();
        ed.btnSave->click();
        EXPECT_EQ(msgs->texts(), QStringList{c.expected});
        EXPECT_EQ(msgs->last().kind, MsgKind::Warn);
        EXPECT_EQ(ed.edtName->text(), c.name);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZLSPINFO").asInt(), 1);

    // A blank model is never a duplicate; "停用" asks first, and "否" saves nothing.
    SameSpKg = 1;
    exec("UPDATE ZLSPINFO SET SPKG='' WHERE SPCODE='A1'");
    TestEditSp ed;
    ed.AddRecord();
    ed.edtCode->setText("B2");
    ed.edtName->setText("雪碧");
    ed.cbbCls->setText(cls);
    ed.cbbState->setCurrentText("停用");
    msgs->clear();
    msgs->queueAnswers({false});
    ed.btnSave->click();
    EXPECT_EQ(msgs->texts(),
              QStringList{"是否真的要停用该商品资料？停用后将不能在业务单据中使用本商品资料，继续吗？"});
    EXPECT_TRUE(goods("B2", "SPNAME").isNull());
    // The empty number fields now show 0 in their masks' form.
    EXPECT_EQ(ed.edtInPrice->text(), "0.00");
    EXPECT_EQ(ed.edtHi->text(), "0.00");
    msgs->queueAnswers({true});
    ed.btnSave->click();
    EXPECT_FALSE(goods("B2", "SPSTATE").asBool());
}

// A fifth decimal in a price or a limit, or a pasted text that is no number (a comma that is no
// thousands separator), is refused under the caption the dialog shows (the list's title when it
// lends one): the box keeps it and nothing is saved. Four decimals are saved exactly.
TEST_F(GoodsEditorTest, ANumberThatCannotBeStoredIsRefusedNamingTheFieldAndKeptInItsBox)
{
    AutoSpCode = 0;
    TestEditSp ed;
    ed.AddRecord();
    ed.edtCode->setText("B1");
    ed.edtName->setText("雪碧");
    ed.cbbCls->setText(QString::number(drinks) + ")饮料");
    ed.findChild<QLabel *>("edtOutPriceLabel")->setText("预设出库价");   // as the open list titles it
    const QString decimals = QStringLiteral("超过四位小数，不能精确保存，请改为最多四位小数。");
    const QString noNumber = QStringLiteral("不是有效的数字。");
    const struct
    {
        QLineEdit *box;
        const char *typed, *caption, *column;
        const QString &why;
    } cases[] = {
        {ed.edtOutPrice, "20.12345", "预设出库价", "SPOUTPRICE", decimals},
        {ed.edtInPrice, "0.00001", "成本单价", "SPINPRICE", decimals},
        {ed.edtHi, "100.000050", "库存上限", "SPHI", decimals},
        {ed.edtOutPrice, "1,5", "预设出库价", "SPOUTPRICE", noNumber},
        {ed.edtOutPrice2, "12,50", "预设出库价2", "SPFIELD1", noNumber},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        c.box->setText(c.typed);
        msgs->clear();
        ed.btnSave->click();
        EXPECT_EQ(msgs->texts(), QStringList{QString::fromUtf8(c.caption) +
                                             QStringLiteral("“%1”").arg(QString::fromLatin1(c.typed)) + c.why});
        EXPECT_EQ(c.box->text(), c.typed);
        EXPECT_TRUE(goods("B1", "SPNAME").isNull());
        c.box->setText("1.2345");
    }
    msgs->clear();
    ed.btnSave->click();
    for (const auto &c : cases)
        EXPECT_EQ(goods("B1", c.column).asDecimal(), db::Decimal4::fromString(u"1.2345")) << c.column;
}

TEST_F(GoodsEditorTest, NumberFieldsTakeOnlyDigitsAndPoint)
{
    TestEditSp ed;
    for (const QString &t : {QString("1"), QString("-"), QString("a"), QString("."), QString("5")}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key(t.at(0).toUpper().unicode()), Qt::NoModifier, t);
        QCoreApplication::sendEvent(ed.edtInPrice, &press);
    }
    EXPECT_EQ(ed.edtInPrice->text(), "1.5");

    // Tab leaves a number box for the next field, as from every other box.
    ed.show();
    ed.activateWindow();
    ed.edtInPrice->setFocus();
    QApplication::processEvents();
    QWidget *next = ed.edtInPrice->nextInFocusChain();
    while (next && (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisible() || !next->isEnabled()))
        next = next->nextInFocusChain();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QCoreApplication::sendEvent(ed.edtInPrice, &tab);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), next);
    EXPECT_EQ(ed.edtInPrice->text(), "1.5");
}

TEST_F(GoodsEditorTest, EditKeepsExactNumbersAndRewritesStockCopiesViewNeverSaves)
{
    AutoSpCode = 1;
    addGoods("G1", "苹果汁", juice);
    exec("UPDATE ZLSPINFO SET SPINPRICE=12.346, SPOUTPRICE=20, SPFIELD1='21.50', SPHI=2.5, "
         "IMCODE='OLD', INPUTDATE='2020-01-01 08:00:00' WHERE SPCODE='G1'");
    exec("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME) VALUES ('北库', 'G1', '苹果汁')");
    exec("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME) VALUES ('南库', 'G1', '苹果汁')");
    exec("INSERT INTO RKBILL_2 (BILLCODE, SH, SPCODE, SPNAME) VALUES ('RK1', 1, 'G1', '苹果汁')");
    openListOn("G1");

    TestEditSp ed;
    ed.show();
    ed.EditRecord("ignored");
    EXPECT_EQ(ed.shown, 1);
    EXPECT_EQ(ed.windowTitle(), "修改记录");
    EXPECT_FALSE(ed.edtCode->isEnabled());
    EXPECT_FALSE(ed.btnAutoCode->isEnabled());
    EXPECT_FALSE(ed.btnEditCode->isHidden());
    EXPECT_EQ(ed.edtCode->text(), "G1");
    EXPECT_EQ(ed.cbbCls->text(), QString::number(juice) + ")果汁");
    EXPECT_EQ(ed.edtInPrice->text(), "12.346");   // the mask would lose a digit
    EXPECT_EQ(ed.edtOutPrice->text(), "20.00");
    EXPECT_EQ(ed.edtOutPrice2->text(), "21.50");
    EXPECT_EQ(ed.edtHi->text(), "2.50");
    EXPECT_EQ(ed.edtIMCode->text(), "OLD");       // until the name changes

    ed.edtName->setText("苹果醋");
    EXPECT_EQ(ed.edtIMCode->text(), "PGC");
    ed.btnSave->click();
    EXPECT_EQ(msgs->last().msg, "保存成功，即将关闭该窗口。");
    EXPECT_FALSE(ed.isVisible());
    EXPECT_EQ(goods("G1", "SPINPRICE").asDecimal(), db::Decimal4::fromString(u"12.346"));
    EXPECT_EQ(goods("G1", "SPHI").asDecimal(), db::Decimal4::fromString(u"2.5"));
    EXPECT_EQ(goods("G1", "INPUTDATE").asString(), "2020-01-01 08:00:00");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOCKINFO WHERE SPNAME='苹果醋'").asInt(), 2);
    EXPECT_EQ(scalar("SELECT SPNAME FROM RKBILL_2 WHERE BILLCODE='RK1'").asString(), "苹果汁");
    EXPECT_EQ(dm->fdSpInfo.field("SPNAME").asString(), "苹果醋");

    // A category that no longer exists shows empty and the save is refused until one is picked.
    exec("DELETE FROM ZLSPCLASS WHERE ID=:i", {{"i", orange}});
    exec("UPDATE ZLSPINFO SET CLASSID=:i WHERE SPCODE='G1'", {{"i", orange}});
    openListOn("G1");
    TestEditSp ed2;
    ed2.EditRecord("G1");
    EXPECT_TRUE(ed2.cbbCls->text().isEmpty());
    ed2.btnSave->click();
    EXPECT_EQ(msgs->last().msg, "该商品所属类别不能为空。");

    TestEditSp view;
    view.ViewRecord("G1");
    EXPECT_EQ(view.windowTitle(), "查看记录");
    EXPECT_FALSE(view.edtName->isEnabled());
    EXPECT_FALSE(view.btnEditCode->isEnabled());
    EXPECT_TRUE(view.btnClose->isEnabled());
    view.btnSaveClick();
    EXPECT_EQ(msgs->last().msg, "保存失败，不是新增或修改状态。");
}

TEST_F(GoodsEditorTest, RenameRewritesEveryTableOrNothing)
{
    addGoods("G1", "苹果汁", juice);
    addGoods("G2", "梨汁", juice);
    exec("INSERT INTO STOCKINFO (CKNAME, SPCODE) VALUES ('北库', 'G1')");
    exec("INSERT INTO CUSTOMPRICE (CUSCODE, SPCODE, SALEPRICE) VALUES ('K1', 'G1', 3)");
    exec("INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE) VALUES ('XS1', 1, 'G1')");
    openListOn("G1");

    Answers answers{QString("  "), QString("G2"), QString(" G'1 -- ; ")};
    TestEditSp ed;
    ed.InputBox = scriptedInput(answers);
    ed.show();
    ed.EditRecord("G1");

    ed.btnEditCode->click();   // blank: nothing
    EXPECT_EQ(msgs->count(), 0);
    ed.btnEditCode->click();   // taken
    EXPECT_EQ(msgs->last().msg, "系统已存在该编码，请输入另一个。");
    EXPECT_TRUE(ed.isVisible());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOCKINFO WHERE SPCODE='G1'").asInt(), 1);

    ed.btnEditCode->click();
    EXPECT_EQ(msgs->last().msg, "编码修改成功，刷新商品资料窗口将会看到已修改的编码。");
    EXPECT_FALSE(ed.isVisible());
    const QString nc = "G'1 -- ;";
    EXPECT_EQ(goods(nc, "SPNAME").asString(), "苹果汁");
    for (const char *t : {"STOCKINFO", "CUSTOMPRICE", "BUSBILL_2"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE SPCODE=:c").arg(t), {{"c", nc}}).asInt(), 1)
            << t;
    EXPECT_TRUE(goods("G1", "SPNAME").isNull());
}

} // namespace
