// The goods list: loading by category and by field, hiding stopped goods, add/edit through the
// editor, the usage check and deletes, the bulk commands and the registration.
#include "GoodsFixture.h"
#include "core/MainForm.h"
#include "masterdata/MasterDataRegistry.h"
#include "masterdata/PickerHooks.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {

QTreeWidgetItem *findNode(QTreeWidget *tv, const QString &text)
{
    const auto found = tv->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

class GoodsListTest : public GoodsTest
{
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        addGoods("D1", "饮料甲", drinks);
        addGoods("J1", "果汁甲", juice);
        addGoods("O1", "橙汁甲", orange);
        addGoods("O2", "橙汁停", orange, false);
        addGoods("F1", "O'Neil -- ;", food);
        addGoods("F2", "100%纯", food);
    }
};

TEST_F(GoodsListTest, CategoriesSearchesAndTheHideStoppedOption)
{
    TestZlSp w;
    EXPECT_EQ(w.windowTitle(), "商品资料管理");
    EXPECT_EQ(w.btnPrint->text(), "导入");
    EXPECT_TRUE(w.btnPrint->isEnabled());
    EXPECT_TRUE(w.btnView->isHidden());
    w.FormShow();
    EXPECT_EQ(w.codes(), (QStringList{"D1", "F1", "F2", "J1", "O1", "O2"}));
    EXPECT_EQ(w.DBGrid->columnTitle("SPOUTPRICE"), "预设出库价");
    // Every price lines up at the right, the second and third (kept as text) too; texts at the left.
    for (const char *f : {"SPINPRICE", "SPOUTPRICE", "SPFIELD1", "SPFIELD2", "SPNAME"}) {
        int column = -1;
        for (int c = 0; c < w.DBGrid->model()->columnCount(); ++c)
            if (w.DBGrid->fieldAt(c).compare(QLatin1String(f), Qt::CaseInsensitive) == 0)
                column = c;
        const QModelIndex cell = w.DBGrid->model()->index(0, column);
        ASSERT_TRUE(cell.isValid()) << f;
        const int align = cell.data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask;
        EXPECT_EQ(align, QString(f) == "SPNAME" ? Qt::AlignLeft : Qt::AlignRight) << f;
    }
    EXPECT_EQ(w.DBGrid->rowColor(5), QColor(128, 128, 128));   // O2 is stopped
    EXPECT_EQ(w.DBGrid->rowColor(4), QColor(Qt::black));

    // A category lists its goods and those of every level below it.
    w.tvClass->setCurrentItem(findNode(w.tvClass, "饮料"));
    EXPECT_EQ(w.codes(), (QStringList{"D1", "J1", "O1", "O2"}));
    w.tvClass->setCurrentItem(findNode(w.tvClass, "橙汁"));
    EXPECT_EQ(w.codes(), (QStringList{"O1", "O2"}));
    const int empty = addClass(food, "空类");
    w.N20->trigger();
    w.tvClass->setCurrentItem(findNode(w.tvClass, "空类"));
    EXPECT_TRUE(w.codes().isEmpty());
    EXPECT_EQ(w.DBGrid->emptyText(), "暂无数据显示");
    Q_UNUSED(empty);

    // Search texts are matched literally.
    w.search("商品名称", "O'Neil -- ;");
    EXPECT_EQ(w.codes(), QStringList{"F1"});
    w.search("商品名称", "%");
    EXPECT_EQ(w.codes(), QStringList{"F2"});
    w.search("商品编码", "o1", true);
    EXPECT_TRUE(w.codes().isEmpty());
    w.btnRefresh->click();
    EXPECT_EQ(w.codes().size(), 6);

    // Hiding stopped goods is remembered and holds for every later load.
    w.btnState->click();
    EXPECT_EQ(SpState, 1);
    EXPECT_EQ(sysSet("SpState"), "1");
    EXPECT_EQ(w.codes(), (QStringList{"D1", "F1", "F2", "J1", "O1"}));
    w.tvClass->setCurrentItem(findNode(w.tvClass, "果汁"));
    EXPECT_EQ(w.codes(), (QStringList{"J1", "O1"}));
    w.search("商品名称", "橙汁");
    EXPECT_EQ(w.codes(), QStringList{"O1"});

    // The next list starts with the option on.
    TestZlSp w2;
    w2.FormShow();
    EXPECT_TRUE(w2.btnState->isChecked());
    EXPECT_EQ(w2.codes().size(), 5);
    w2.btnState->click();
    EXPECT_EQ(sysSet("SpState"), "0");
    EXPECT_EQ(w2.codes().size(), 6);
}

TEST_F(GoodsListTest, AddAndEditOpenTheEditorOnTheCurrentRow)
{
    AutoSpCode = 0;
    TestZlSp w;
    QStringList shown;   // mode and code of each editor as it was shown
    w.onEditor = [&](TestEditSp &ed) {
        ed.onShow = [&](TestEditSp &e) {
            shown << QStringLiteral("%1:%2").arg(int(e.FOpt)).arg(e.edtCode->text());
        };
    };
    w.FormShow();
    w.DBGrid->setCurrentRow(4);   // O1
    w.btnMod->click();
    w.N2->trigger();
    w.btnAdd->click();
    EXPECT_EQ(shown, (QStringList{"1:O1", "1:O1", "0:"}));

    // With the list open as the goods tab, the editor's labels follow the list's captions.
    SetTabWindow("TfrmZlSp", &w);
    w.DBGrid->setColumnTitle("SPNAME", "品名");
    {
        TestEditSp ed;
        ed.show();
        EXPECT_EQ(ed.findChild<QLabel *>("edtNameLabel")->text(), "品名");
        EXPECT_EQ(ed.findChild<QLabel *>("edtInPriceLabel")->text(), "预设入库价");
    }
    SetTabWindow("TfrmZlSp", nullptr);

    // No rows: a warning instead of the editor.
    w.search("商品编码", "none", true);
    w.btnMod->click();
    EXPECT_EQ(msgs->last().msg, "当前没有商品记录。");
    EXPECT_EQ(shown.size(), 3);
}

TEST_F(GoodsListTest, DeleteChecksUseAndBatchDeleteReportsTheUsedCodes)
{
    exec("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('北库', 'J1', 0)");
    exec("INSERT INTO CUSTOMPRICE (CUSCODE, SPCODE, SALEPRICE) VALUES ('K1', 'D1', 3)");
    exec("INSERT INTO SPZZ_2 (BILLCODE, SH, SPCODE) VALUES ('ZZ1', 1, 'O1')");
    TestZlSp w;
    w.FormShow();
    EXPECT_TRUE(w.CheckGoodsUse("J1"));
    EXPECT_TRUE(w.CheckGoodsUse(" O1 "));
    EXPECT_FALSE(w.CheckGoodsUse("D1"));   // customer prices do not count

    w.DBGrid->setCurrentRow(3);   // J1: a stock row at quantity 0 is a use
    w.btnDel->click();
    EXPECT_EQ(msgs->last().msg, "该商品已经开始使用，不能删除，如不使用请修改为停用状态。");
    EXPECT_FALSE(goods("J1", "SPNAME").isNull());

    w.DBGrid->setCurrentRow(0);   // D1
    msgs->queueAnswers({false});
    w.btnDel->click();
    EXPECT_EQ(msgs->last().msg, "是否真的要删除当前选中的商品资料。");
    EXPECT_FALSE(goods("D1", "SPNAME").isNull());
    w.btnDel->click();
    EXPECT_TRUE(goods("D1", "SPNAME").isNull());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTOMPRICE WHERE SPCODE='D1'").asInt(), 1);
    EXPECT_FALSE(w.codes().contains("D1"));

    // Batch: four selected, two used (a bill line, a stock row at quantity 0): the used ones are
    // skipped and named, the others deleted.
    w.CheckBox1->click();
    EXPECT_EQ(msgs->last().msg, "多项选择后可以点击工具条的【更多】按钮执行批量操作菜单或批量删除");
    EXPECT_TRUE(w.RadioButton1->isVisibleTo(&w));
    w.btnDel->click();
    EXPECT_EQ(msgs->last().msg, "请选择需要删除的商品。");
    w.selectCodes({"F1", "O1", "J1", "F2"});
    w.btnDel->click();
    EXPECT_EQ(msgs->last().msg, "商品编码：J1,O1, 已经在出入库单据中使用，不能删除。");
    EXPECT_EQ(w.codes(), (QStringList{"J1", "O1", "O2"}));

    w.CheckBox1->click();
    EXPECT_FALSE(w.RadioButton1->isVisibleTo(&w));
    EXPECT_FALSE(w.DBGrid->multiSelect());
}

TEST_F(GoodsListTest, BulkCommandsInBothScopes)
{
    TestZlSp w;
    Answers answers;
    w.InputBox = scriptedInput(answers);
    w.FormShow();
    w.tvClass->setCurrentItem(findNode(w.tvClass, "饮料"));   // D1 J1 O1 O2

    // Limits: a text that is no number (a comma that is no thousands separator too, or a
    // cancelled box) changes nothing, and a fifth decimal is refused, never rounded.
    answers = {QString("abc"), QString("1,5"), std::nullopt, QString(" 12.34567 "), QString(" 12.3456 ")};
    for (int i = 0; i < 3; ++i) {
        w.N16->trigger();
        EXPECT_EQ(msgs->last().msg, "请输入一个合法的数值。");
    }
    w.N16->trigger();
    EXPECT_EQ(msgs->last().msg, "库存上限“12.34567”超过四位小数，不能精确保存，请改为最多四位小数。");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZLSPINFO WHERE SPHI<>0").asInt(), 0);
    w.N16->trigger();
    EXPECT_EQ(msgs->last().msg, "已设置成功, 请刷新数据");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZLSPINFO WHERE SPHI=12.3456").asInt(), 4);
    EXPECT_TRUE(goods("F1", "SPHI").asDecimal().isZero());

    // State, all rows: asked first; "否" changes nothing.
    msgs->queueAnswers({false});
    w.N11->trigger();
    EXPECT_EQ(msgs->last().msg, "是否执行批量操作，执行后将对当前表格中的数据进行设置。");
    EXPECT_TRUE(goods("D1", "SPSTATE").asBool());
    w.N15->trigger();
    EXPECT_TRUE(goods("O2", "SPSTATE").asBool());

    // Selected rows only.
    w.CheckBox1->click();
    w.N11->trigger();
    EXPECT_EQ(msgs->last().msg, "请选择需要操作的商品。");
    w.btnRefresh->click();
    w.selectCodes({"D1", "F1"});
    w.N11->trigger();
    EXPECT_EQ(msgs->last().msg, "修改成功，请点击刷新按钮");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZLSPINFO WHERE SPSTATE=FALSE").asInt(), 2);
    EXPECT_FALSE(goods("F1", "SPSTATE").asBool());

    // Category of the selection; a closed picker ends silently.
    w.classAnswer.clear();
    msgs->clear();
    w.N18->trigger();
    EXPECT_EQ(msgs->count(), 0);
    w.classAnswer = QString::number(orange) + ")橙汁";
    w.N18->trigger();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZLSPINFO WHERE CLASSID=:c", {{"c", orange}}).asInt(), 4);

    // Pinyin codes: every listed row, whatever is selected.
    exec("UPDATE ZLSPINFO SET IMCODE='X'");
    w.search("商品名称", "汁");
    w.selectCodes({"J1"});
    w.N9->trigger();
    EXPECT_EQ(msgs->last().msg, "生成拼音简码成功, 请刷新数据");
    EXPECT_EQ(goods("J1", "IMCODE").asString(), "GZJ");
    EXPECT_EQ(goods("O2", "IMCODE").asString(), "CZT");
    EXPECT_EQ(goods("D1", "IMCODE").asString(), "X");

    // Nothing listed: the warning.
    w.search("商品编码", "none", true);
    w.N17->trigger();
    EXPECT_EQ(msgs->last().msg, "当前没有商品记录。");
}

TEST_F(GoodsListTest, RegisteredAsTheTabOfTheGoodsCommand)
{
    ClearRegistry();
    RegisterMasterDataWindows();
    ASSERT_TRUE(IsTabWindowRegistered("TfrmZlSp"));
    EXPECT_EQ(TabWindowCaption("TfrmZlSp"), "商品资料管理");
    std::unique_ptr<QWidget> w(TabWindowFactory("TfrmZlSp")());
    EXPECT_TRUE(qobject_cast<TfrmZlSp *>(w.get()));
    EXPECT_EQ(w->objectName(), "frmZlSp");
    EXPECT_TRUE(PickerAddEditor(PickerEditor::Goods));   // the goods picker's "新增"
    ClearRegistry();
    SetPickerAddEditor(PickerEditor::Goods, {});
}

TEST(GoodsListCondition, ClassIdListsStayWithinTheDatabaseLimit)
{
    EXPECT_EQ(goodslist::ClassIdCondition({3, 5}), " WHERE CLASSID IN(3,5)");
    QList<int> many;
    for (int i = 1; i <= 1501; ++i)
        many << i;
    const QString c = goodslist::ClassIdCondition(many);
    EXPECT_TRUE(c.startsWith(" WHERE (CLASSID IN(1,"));
    EXPECT_TRUE(c.endsWith(" OR CLASSID IN(1501))"));
}

} // namespace
