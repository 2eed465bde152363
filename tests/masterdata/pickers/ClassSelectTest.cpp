// The category picker: the choice "<id>)<name>", the refusals, and tree maintenance that keeps
// the window open.
#include "PickerFixture.h"

#include "core/ClassTree.h"
#include "core/PickerHooks.h"
#include "masterdata/Unit_ClassSelect.h"

#include <QPushButton>
#include <QTreeWidget>
#include <deque>

namespace {

// Answers the category input boxes in order.
struct Answers
{
    // Answers are taken from the front, one per input box. Once the queue is empty the function
    // returns false and leaves the text alone, so an unexpected extra box gets no name.
    std::deque<QString> answers;
    classtree::InputFn previous;
    explicit Answers(std::initializer_list<QString> a) : answers(a)
    {
        // The function captures this object, so it may stay installed only as long as the object
        // lives. The destructor puts the previous one back, which is why the tests give each
        // Answers its own block.
        previous = classtree::setInputFn([this](const QString &, const QString &, QString &text) {
            if (answers.empty())
                return false;
            text = answers.front();
            answers.pop_front();
            return true;
        });
    }
    ~Answers() { classtree::setInputFn(previous); }
};

} // namespace

class ClassSelectTest : public PickerTest
{
protected:
    void SetUp() override
    {
        PickerTest::SetUp();
        fruit = addClass("ZLSPCLASS", 0, "水果");
        apples = addClass("ZLSPCLASS", fruit, "苹果");
        // This record puts "苹果" in use, and that is what the refused deletion further down depends
        // on.
        addGoods("G001", "红富士", true, apples);
    }
    int fruit = 0, apples = 0;
};

TEST_F(ClassSelectTest, ChoosesIdAndName)
{
    TfrmClassSelect f;
    f.LoadTree("ZlSpClass");
    EXPECT_EQ(f.windowTitle(), "选择");
    EXPECT_TRUE(f.GetClass().isEmpty());
    f.TreeView1->setCurrentItem(findNode(f.TreeView1, "苹果"));
    f.btnSelect->click();
    // The ID comes from the database, so the expected text is built from it: with ID 2 it would be
    // "2)苹果".
    EXPECT_EQ(f.GetClass(), QString::number(apples) + ")苹果");
    EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST_F(ClassSelectTest, RootAndNoNodeAreRefused)
{
    TfrmClassSelect f;
    f.LoadTree("ZlSpClass");
    f.btnSelectClick();   // the root is selected after loading
    EXPECT_EQ(msgs->last().msg, "最顶级类别为系统默认，不能选择。");
    f.TreeView1->setCurrentItem(nullptr);
    f.btnSelectClick();
    EXPECT_EQ(msgs->last().msg, "还没有选中类别，请点击列表中选中一个类别再点此按钮。");
    EXPECT_EQ(msgs->last().title, "友情提示");
    EXPECT_TRUE(f.GetClass().isEmpty());
}

TEST_F(ClassSelectTest, MaintenanceReloadsAndKeepsTheWindow)
{
    TfrmClassSelect f;
    f.LoadTree("zlspclass");
    {
        // The name is typed with blanks on both sides. findNode compares the whole text, so
        // finding "青苹果" afterwards proves that they were trimmed.
        Answers a{"  青苹果  "};
        f.TreeView1->setCurrentItem(findNode(f.TreeView1, "苹果"));
        f.btnEditClick();
    }
    ASSERT_NE(findNode(f.TreeView1, "青苹果"), nullptr);
    EXPECT_EQ(f.TreeView1->currentItem()->text(0), "所有类别");   // reloaded

    {
        Answers a{"O'Neil 类"};
        // The reload rebuilds the tree, so every step looks its node up again by text instead of
        // keeping an item pointer.
        f.TreeView1->setCurrentItem(findNode(f.TreeView1, "水果"));
        f.btnAddSubClick();
    }
    ASSERT_NE(findNode(f.TreeView1, "O'Neil 类"), nullptr);

    // A category in use is refused and stays; the question "否" does nothing.
    f.TreeView1->setCurrentItem(findNode(f.TreeView1, "青苹果"));
    f.btnDelClick();
    EXPECT_EQ(msgs->last().msg, "该分类下已有基础资料不能删除。");
    EXPECT_NE(findNode(f.TreeView1, "青苹果"), nullptr);
    // The queued "否" serves one question only. The second btnDelClick on the same category has no
    // queued answer, counts as agreed and deletes it.
    msgs->queueAnswer(false);
    f.TreeView1->setCurrentItem(findNode(f.TreeView1, "O'Neil 类"));
    f.btnDelClick();
    EXPECT_NE(findNode(f.TreeView1, "O'Neil 类"), nullptr);
    f.TreeView1->setCurrentItem(findNode(f.TreeView1, "O'Neil 类"));
    f.btnDelClick();
    EXPECT_EQ(findNode(f.TreeView1, "O'Neil 类"), nullptr);
    EXPECT_TRUE(f.GetClass().isEmpty());

    // The renamed category is returned with its new name.
    f.TreeView1->setCurrentItem(findNode(f.TreeView1, "青苹果"));
    // Renaming keeps the ID, so the choice still starts with the value of apples.
    f.btnSelectClick();
    EXPECT_EQ(f.GetClass(), QString::number(apples) + ")青苹果");
}

TEST_F(ClassSelectTest, DeleteDoesNothingForOtherTables)
{
    EXPECT_EQ(TfrmClassSelect::DataTableOf("ZLCUSTOMCLASS"), "ZlCustom");
    EXPECT_EQ(TfrmClassSelect::DataTableOf("zlemployeeclass"), "ZlEmployee");
    EXPECT_TRUE(TfrmClassSelect::DataTableOf("ZLTYPE").isEmpty());
    TfrmClassSelect f;
    // The table name is set directly, without loading a tree. For a table that DataTableOf doesn't
    // know, neither a question nor a refusal may appear.
    f.FTableName = "ZLTYPE";
    f.btnDelClick();
    EXPECT_EQ(msgs->count(), 0);
}

TEST_F(ClassSelectTest, HookClosedByTitleBarReturnsNothing)
{
    RegisterMasterDataPickers();
    // The action has to be armed before the hook is called, because the hook returns only after
    // its window has closed.
    onModal([](QWidget *w) { w->close(); });
    EXPECT_TRUE(SelectClassHook("ZlSpClass").isEmpty());
    onModal([this](QWidget *w) {
        auto *f = qobject_cast<TfrmClassSelect *>(w);
        ASSERT_NE(f, nullptr);
        f->TreeView1->setCurrentItem(findNode(f->TreeView1, "水果"));
        f->btnSelect->click();
    });
    EXPECT_EQ(SelectClassHook("ZlSpClass"), QString::number(fruit) + ")水果");
}
