// The lookup lists: one list per number, values added, renamed, deleted and picked; the texts
// are stored exactly (trimmed) and records that copied a value keep it.
#include "PickerFixture.h"

#include "core/PickerHooks.h"
#include "masterdata/Unit_EditType.h"
#include "masterdata/Unit_Group.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// The editor without its modal display.
class EditTypeNoShow : public TfrmEditType
{
protected:
    int ShowModal() override { return 0; }
};

} // namespace

class GroupTest : public PickerTest
{
protected:
    QStringList values(int type)
    {
        QStringList out;
        db::Query q(dm->fdCon, "SELECT TYPENAME FROM ZLTYPE WHERE TYPE=:t ORDER BY ID");
        q.setParam("t", type);
        q.open();
        for (int r = 0; r < q.recordCount(); ++r)
            out << q.value(r, 0).asString();
        return out;
    }

    void addThroughEditor(int type, const QString &name)
    {
        EditTypeNoShow e;
        e.FType = type;
        e.AddRecord();
        e.edtName->setText(name);
        e.btnSaveClick();
    }
};

TEST_F(GroupTest, AddEditDeleteAndPickPerList)
{
    struct Case { int type; QString caption; };
    const Case cases[] = {{1, "商品颜色管理"}, {2, "商品品牌管理"}, {3, "规格型号管理"},
                          {6, "计量单位管理"}, {7, "结算方式管理"}, {8, "送货方式管理"},
                          {9, "送货车号管理"}, {10, "入库类型管理"}, {11, "出库类型管理"},
                          {12, "费用类型管理"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        TfrmGroup g;
        g.OpenList(c.type);
        EXPECT_EQ(g.windowTitle(), c.caption);
        EXPECT_EQ(g.gdGrid->visibleFields(), QStringList({"TYPENAME"}));

        addThroughEditor(c.type, "  值 'A'; --  ");
        addThroughEditor(c.type, "值 'A'; --");   // the same text twice is allowed
        EXPECT_EQ(values(c.type), QStringList({"值 'A'; --", "值 'A'; --"}));
        EXPECT_EQ(dm->fdZlType.recordCount(), 2);   // shown in the list at once, the new one current
        EXPECT_EQ(dm->fdZlType.recNo(), 1);

        {
            EditTypeNoShow e;
            dm->fdZlType.first();
            e.EditRecord(QString());
            EXPECT_EQ(e.edtName->text(), "值 'A'; --");
            e.edtName->setText(" 新值 ");
            e.btnSaveClick();
        }
        EXPECT_EQ(values(c.type), QStringList({"新值", "值 'A'; --"}));
        EXPECT_EQ(dm->fdZlType.field("TYPENAME").asString(), "新值");

        g.btnDelClick();   // the current row, after "是"
        EXPECT_EQ(values(c.type), QStringList({"值 'A'; --"}));
        msgs->queueAnswer(false);
        g.btnDelClick();
        EXPECT_EQ(values(c.type), QStringList({"值 'A'; --"}));

        g.btnSelectClick();
        EXPECT_EQ(g.FClassName, "值 'A'; --");
        EXPECT_FALSE(dm->fdZlType.isOpen());   // closing closes the list
    }
    // Every list kept to its own number.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZLTYPE").asInt(), 10);
}

TEST_F(GroupTest, BlankNameAndEmptyListChangeNothing)
{
    TfrmGroup g;
    g.OpenList(6);
    addThroughEditor(6, "   ");
    EXPECT_EQ(msgs->last().msg, "名称不能为空。");
    EXPECT_TRUE(values(6).isEmpty());

    msgs->clear();
    g.btnSelectClick();
    EXPECT_TRUE(g.FClassName.isEmpty());
    g.btnModClick();
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_EQ(msgs->last().msg, "当前没有数据。");
    EXPECT_EQ(msgs->last().title, "系统警告");
}

TEST_F(GroupTest, DeletingAValueLeavesRecordsThatUseIt)
{
    exec("INSERT INTO ZLTYPE (TYPENAME, TYPE) VALUES ('现金', 7)");
    exec("INSERT INTO ZLTYPE (TYPENAME, TYPE) VALUES ('现金', 10)");
    addGoods("G001", "商品", true);
    exec("UPDATE ZLSPINFO SET SPDW='现金'");
    TfrmGroup g;
    g.OpenList(7);
    g.btnDelClick();
    EXPECT_TRUE(values(7).isEmpty());
    EXPECT_EQ(values(10), QStringList({"现金"}));
    EXPECT_EQ(scalar("SELECT SPDW FROM ZLSPINFO").asString(), "现金");
}

TEST_F(GroupTest, ModalAddThenPickThroughTheMenuAndHook)
{
    RegisterMasterDataPickers();
    // The menu's list 6: add a value in the editor, then choose it.
    onModal([this](QWidget *w) {
        auto *g = qobject_cast<TfrmGroup *>(w);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->windowTitle(), "计量单位管理");
        onModal([](QWidget *e) {
            auto *ed = qobject_cast<TfrmEditType *>(e);
            ASSERT_NE(ed, nullptr);
            ed->edtName->setText("箱");
            ed->btnSave->click();
            ed->btnClose->click();
        });
        g->btnAdd->click();
        g->btnClose->click();
    });
    EXPECT_TRUE(RunLookupList(6));
    EXPECT_EQ(values(6), QStringList({"箱"}));
    EXPECT_TRUE(IsCommandRegistered("mmDW"));

    onModal([](QWidget *w) { qobject_cast<TfrmGroup *>(w)->btnSelect->click(); });
    EXPECT_EQ(ShowGroupHook(6), "箱");
    EXPECT_EQ(values(6), QStringList({"箱"}));
}

// The one-field editor "新增记录" is as high as its one row and its buttons need, not a large
// empty dialog; it keeps the designed width.
TEST_F(GroupTest, TheOneFieldEditorIsCompact)
{
    EditTypeNoShow e;
    e.AddRecord();
    e.show();
    QApplication::processEvents();
    EXPECT_EQ(e.windowTitle(), "新增记录");
    EXPECT_GE(e.width(), 419);
    EXPECT_EQ(e.height(), e.sizeHint().height());   // no space beyond what its rows need
    EXPECT_LT(e.height(), 160);                      // (the fixed size was 291)
    EXPECT_TRUE(e.rect().contains(e.btnClose->geometry()));
    e.hide();
}
