// Category trees: loading, adding, renaming and deleting categories through a tree view.
#include "support/DmFixture.h"

#include "core/ClassTree.h"

#include <QTreeWidget>
#include <deque>

namespace {

const QString kTip = QStringLiteral("友情提示");

// Answers the input boxes from a script and records what they asked.
struct ScriptedInput
{
    struct Asked { QString title, prompt, preset; };
    // Taken from the front, one for each question. An empty queue also counts as cancelled, so a
    // question the test did not expect changes nothing but still shows up in asked.
    std::deque<std::optional<QString>> answers;   // nothing: cancelled
    QList<Asked> asked;
    // The input function that was active before, put back by the destructor.
    classtree::InputFn previous;

    ScriptedInput()
    {
        // The text parameter works both ways: it brings the preset and takes the answer back;
        // returning false means cancelled. The lambda holds this, so the object must stay where it
        // is while it is installed.
        previous = classtree::setInputFn([this](const QString &t, const QString &p, QString &text) {
            asked.push_back({t, p, text});
            if (answers.empty())
                return false;
            // Copied before pop_front(), which destroys the element at the front.
            const auto a = answers.front();
            answers.pop_front();
            if (!a)
                return false;
            text = *a;
            return true;
        });
    }
    // Without this, later input boxes would call a lambda whose object is gone.
    ~ScriptedInput() { classtree::setInputFn(previous); }
};

} // namespace

// Runs the category functions on the tree tv, with the input boxes answered by the script in
// input. Messages and the database come from DmTest. The tests change the table in two ways:
// directly through SQL, to prepare data, and through the functions under test.
class ClassTreeTest : public DmTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, since connecting builds on what it prepares.
        DmTest::SetUp();
        connect();
    }

    // Writes straight to the table, so the tree shows the row only after the next load(). Parent 0
    // makes a top-level category. The returned key is the highest ID, which relies on new rows
    // getting ascending keys.
    int addClass(int parent, const QString &name)
    {
        exec("INSERT INTO ZLSPCLASS (PARENTID, CLASSNAME) VALUES (:p, :n)", {{"p", parent}, {"n", name}});
        return int(scalar("SELECT MAX(ID) FROM ZLSPCLASS").asInt());
    }
    // Searches all levels and takes the first match, so a test should use a name only once. Look
    // items up again after a load instead of keeping the pointers.
    QTreeWidgetItem *find(const QString &text)
    {
        const auto items = tv.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.first();
    }
    void load() { LoadClassTree("ZlSpClass", &tv); }
    void select(const QString &text)
    {
        QTreeWidgetItem *item = find(text);
        // A failed ASSERT leaves only this helper, not the test; the test would go on with the
        // previous selection.
        ASSERT_NE(item, nullptr) << text.toStdString();
        tv.setCurrentItem(item);
    }
    // (PARENTID, CLASSNAME) of the row with that name, as "parent:name".
    QString rowOf(const QString &name)
    {
        // Parent and name come back as one string, so a single comparison checks both: "0:电料" is a
        // top-level row.
        return scalar("SELECT PARENTID || ':' || CLASSNAME FROM ZLSPCLASS WHERE CLASSNAME=:n", {{"n", name}})
            .asString();
    }
    int64_t classCount() { return scalar("SELECT COUNT(*) FROM ZLSPCLASS").asInt(); }

    QTreeWidget tv;
    ScriptedInput input;
};

TEST_F(ClassTreeTest, LoadsNestedCategoriesUnderTheRoot)
{
    // With an empty table the tree still has its root, and that root is selected.
    load();
    ASSERT_EQ(tv.topLevelItemCount(), 1);
    EXPECT_EQ(tv.topLevelItem(0)->text(0), QStringLiteral("所有类别"));
    EXPECT_EQ(tv.topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(tv.currentItem(), tv.topLevelItem(0));
    // The root carries no record; this is what tells it apart from a real category.
    EXPECT_FALSE(classtree::nodeRecord(tv.topLevelItem(0)));

    const int a = addClass(0, "五金");
    const int b = addClass(a, "螺丝");
    addClass(b, "十字螺丝");
    addClass(0, "电料");
    load();
    QTreeWidgetItem *root = tv.topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), "五金");
    // Siblings appear in the order in which they were added.
    EXPECT_EQ(root->child(1)->text(0), "电料");
    ASSERT_EQ(root->child(0)->childCount(), 1);
    QTreeWidgetItem *screw = root->child(0)->child(0);
    EXPECT_EQ(screw->text(0), "螺丝");
    EXPECT_EQ(screw->child(0)->text(0), "十字螺丝");
    const auto rec = classtree::nodeRecord(screw);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->MainKey, b);
    EXPECT_EQ(rec->ClassName, "螺丝");
    // Loading leaves the branches open, so nested categories are visible at once.
    EXPECT_TRUE(screw->isExpanded() && root->isExpanded());
    EXPECT_EQ(tv.currentItem(), root);
    EXPECT_EQ(msgs->count(), 0);
}

TEST_F(ClassTreeTest, ARowWhoseParentIsMissingIsReportedAndEarlierRowsStay)
{
    addClass(0, "A");
    // No row has the ID 9999, so there is no node to hang this one under.
    addClass(9999, "orphan");
    load();
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_EQ(msgs->last().kind, MsgKind::Err);
    EXPECT_EQ(msgs->last().title, QStringLiteral("错误提示"));
    EXPECT_NE(find("A"), nullptr);
    EXPECT_EQ(find("orphan"), nullptr);
    // The query has to be closed on the error path too, not just after a complete load.
    EXPECT_FALSE(tdm->fdCommon.isOpen());
}

TEST_F(ClassTreeTest, AddingBesideAndBelow)
{
    const int top = addClass(0, "五金");
    addClass(top, "螺丝");
    load();

    // Beside a top-level category: another top-level one.
    select("五金");
    // 五金 has parent 0, so its new sibling gets parent 0 as well.
    input.answers = {QStringLiteral("电料")};
    EXPECT_TRUE(AddSameClass("ZlSpClass", &tv));
    EXPECT_EQ(rowOf("电料"), "0:电料");
    ASSERT_EQ(input.asked.size(), 1);
    EXPECT_EQ(input.asked[0].title, QStringLiteral("增加分类"));
    EXPECT_EQ(input.asked[0].prompt, QStringLiteral("请输入该分类下的不同名称分类："));
    EXPECT_EQ(input.asked[0].preset, QString());

    // Beside a second-level category: under the same parent. Names keep their quotes.
    select("螺丝");
    // The outer blanks are trimmed, while the apostrophes have to reach the table unharmed instead
    // of ending the SQL text. The row reads as the key of 五金, a colon and O'Brien's 钉.
    input.answers = {QStringLiteral("  O'Brien's 钉  ")};
    EXPECT_TRUE(AddSameClass("ZlSpClass", &tv));
    EXPECT_EQ(rowOf("O'Brien's 钉"), QString::number(top) + ":O'Brien's 钉");

    // Below the root: top level; below a category: its child.
    select("所有类别");
    input.answers = {QStringLiteral("化工")};
    EXPECT_TRUE(AddSubClass("ZlSpClass", &tv));
    EXPECT_EQ(rowOf("化工"), "0:化工");
    select("螺丝");
    input.answers = {QStringLiteral("十字")};
    EXPECT_TRUE(AddSubClass("ZlSpClass", &tv));
    // The key was not kept when the row was added, so it is read back by name.
    const int screw = int(scalar("SELECT ID FROM ZLSPCLASS WHERE CLASSNAME='螺丝'").asInt());
    EXPECT_EQ(rowOf("十字"), QString::number(screw) + ":十字");
    EXPECT_EQ(msgs->count(), 0);

    // A blank or cancelled answer adds nothing.
    const int64_t before = classCount();
    // The blank answer goes to AddSubClass, the cancelled one to AddSameClass.
    input.answers = {QStringLiteral("   "), std::nullopt};
    EXPECT_FALSE(AddSubClass("ZlSpClass", &tv));
    EXPECT_FALSE(AddSameClass("ZlSpClass", &tv));
    EXPECT_EQ(classCount(), before);
    EXPECT_EQ(msgs->count(), 0);
}

TEST_F(ClassTreeTest, SelectionMessages)
{
    load();
    // The root has no siblings and can be neither renamed nor deleted. AddSubClass is left out
    // here because adding below the root is allowed.
    select("所有类别");
    EXPECT_FALSE(AddSameClass("ZlSpClass", &tv));
    EXPECT_FALSE(EditClass("ZlSpClass", &tv));
    EXPECT_FALSE(DelClass("ZlSpClass", "ZlSpInfo", &tv));
    // With nothing selected all four functions refuse, each with its own text.
    tv.setCurrentItem(nullptr);
    EXPECT_FALSE(AddSameClass("ZlSpClass", &tv));
    EXPECT_FALSE(AddSubClass("ZlSpClass", &tv));
    EXPECT_FALSE(EditClass("ZlSpClass", &tv));
    EXPECT_FALSE(DelClass("ZlSpClass", "ZlSpInfo", &tv));
    // In the order of the calls: three messages for the root, then four for the missing selection.
    EXPECT_EQ(msgs->texts(), (QStringList{
                                 "当前选中的是根类别。。。请新增该类别的下级分类",
                                 "顶级分类，不能再修改。。。",
                                 "根类别不能再删除。",
                                 "请选中一个类别再执行操作。",
                                 "请选中一个分类再执行操作。",
                                 "请选择一个要修改的分类",
                                 "请选中一个待删除的分类。",
                             }));
    for (const auto &m : msgs->messages()) {
        EXPECT_EQ(m.kind, MsgKind::Plain);
        EXPECT_EQ(m.title, kTip);
    }
    // The selection is checked before any input box opens, so nobody types a name in vain.
    EXPECT_TRUE(input.asked.isEmpty());
}

TEST_F(ClassTreeTest, Renaming)
{
    const int id = addClass(0, "五金");
    load();
    select("五金");

    input.answers = {QStringLiteral("  五金  ")};   // the same name with blanks
    // After trimming the name equals the old one, so nothing is saved and no message appears.
    EXPECT_FALSE(EditClass("ZlSpClass", &tv));
    EXPECT_EQ(msgs->count(), 0);
    ASSERT_EQ(input.asked.size(), 1);
    EXPECT_EQ(input.asked[0].title, QStringLiteral("分类修改"));
    EXPECT_EQ(input.asked[0].prompt, QStringLiteral("请输入新的分类名称："));
    // The box opens with the current name, ready to be edited.
    EXPECT_EQ(input.asked[0].preset, QStringLiteral("五金"));

    input.answers = {std::nullopt};
    EXPECT_FALSE(EditClass("ZlSpClass", &tv));
    EXPECT_EQ(msgs->count(), 0);

    input.answers = {QStringLiteral(" 五金'交电 ")};
    EXPECT_TRUE(EditClass("ZlSpClass", &tv));
    EXPECT_EQ(scalar("SELECT CLASSNAME FROM ZLSPCLASS WHERE ID=:i", {{"i", id}}).asString(),
              QStringLiteral("五金'交电"));
    ASSERT_EQ(msgs->count(), 1);
    // A successful rename is confirmed with a message, whereas adding and deleting succeed
    // silently.
    EXPECT_EQ(msgs->last().msg, QStringLiteral("修改成功"));
    EXPECT_EQ(msgs->last().kind, MsgKind::Plain);
}

TEST_F(ClassTreeTest, DeletingRefusesParentsAndUsedCategories)
{
    const int parent = addClass(0, "五金");
    addClass(parent, "螺丝");
    const int used = addClass(0, "电料");
    addClass(0, "空类");
    // CLASSID ties the goods to 电料, which makes that category count as used.
    exec("INSERT INTO ZLSPINFO (SPCODE, SPNAME, CLASSID) VALUES ('S00001', '灯泡', :c)", {{"c", used}});
    load();

    select("五金");
    EXPECT_FALSE(DelClass("ZlSpClass", "ZlSpInfo", &tv));
    select("电料");
    EXPECT_FALSE(DelClass("ZlSpClass", "ZlSpInfo", &tv));
    // 五金 fails because of its child and 电料 because of its goods; each refusal names its own
    // reason.
    EXPECT_EQ(msgs->texts(), (QStringList{
                                 "删除失败：该分类下已含有子类，请删除该分类下的子类后再删除该类。",
                                 "该分类下已有基础资料不能删除。",
                             }));
    EXPECT_EQ(classCount(), 4);

    msgs->clear();
    select("空类");
    // No child and no goods, so this one may go.
    EXPECT_TRUE(DelClass("ZlSpClass", "ZlSpInfo", &tv));
    EXPECT_EQ(msgs->count(), 0);
    EXPECT_EQ(classCount(), 3);
    EXPECT_TRUE(scalar("SELECT ID FROM ZLSPCLASS WHERE CLASSNAME='空类'").isNull());
    // Neither the refusals nor the deletion may leave a transaction open on the connection.
    EXPECT_FALSE(tdm->fdCon.activeTransaction());
}

TEST_F(ClassTreeTest, DatabaseErrorsAreShownAndChangeNothing)
{
    addClass(0, "五金");
    load();
    select("五金");
    // A real answer is needed: a cancelled box would end AddSubClass before it gets to the insert.
    input.answers = {QStringLiteral("x")};
    EXPECT_FALSE(AddSubClass("NoSuchClassTable", &tv));
    // The category table is right this time; it is the table of goods that does not exist. The
    // category must survive, because it cannot be shown to be unused.
    EXPECT_FALSE(DelClass("ZlSpClass", "NoSuchDataTable", &tv));
    ASSERT_EQ(msgs->count(), 2);
    EXPECT_TRUE(msgs->messages()[0].msg.startsWith(QStringLiteral("保存失败：")));
    EXPECT_TRUE(msgs->messages()[1].msg.startsWith(QStringLiteral("删除失败：")));
    for (const auto &m : msgs->messages()) {
        EXPECT_EQ(m.kind, MsgKind::Err);
        EXPECT_EQ(m.title, QStringLiteral("错误提示"));
    }
    EXPECT_EQ(classCount(), 1);
    // A failed statement must not leave its transaction open.
    EXPECT_FALSE(tdm->fdCon.activeTransaction());
}

// A tree that follows its table reloads after a change made through any other tree, keeping its
// selection; when its selected category is deleted it falls back to the root and says so.
TEST_F(ClassTreeTest, FollowingTreesReloadAfterChangesMadeElsewhere)
{
    const int tools = addClass(0, "五金");
    addClass(0, "电料");
    QTreeWidget follower;
    // Counts the calls that report a lost selection.
    int lost = 0;
    // The table name is written in another case than in LoadClassTree, and the two still have to
    // match.
    classtree::FollowClassTable("ZLSPCLASS", &follower, [&] { ++lost; });
    LoadClassTree("ZlSpClass", &follower);
    // Looks the node up afresh each time, since a reload may replace the items. Gives null when
    // nothing matches.
    const auto nodeOf = [&follower](const QString &text) {
        return follower.findItems(text, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    };
    follower.setCurrentItem(nodeOf("电料"));
    int selectionSignals = 0;
    // Connected after the selection was made, so the count covers only what the reload causes.
    QObject::connect(&follower, &QTreeWidget::currentItemChanged, [&] { ++selectionSignals; });

    // Added under 五金 through another tree (a picker's).
    load();
    select("五金");
    input.answers = {QStringLiteral("螺丝")};
    ASSERT_TRUE(AddSubClass("ZlSpClass", &tv));
    ASSERT_NE(nodeOf("螺丝"), nullptr);
    EXPECT_EQ(nodeOf("螺丝")->parent(), nodeOf("五金"));
    EXPECT_EQ(follower.currentItem(), nodeOf("电料"));
    EXPECT_EQ(selectionSignals, 0);   // the list behind it is not reloaded for nothing

    // Renamed elsewhere: the new name shows.
    load();
    select("螺丝");
    input.answers = {QStringLiteral("螺钉")};
    ASSERT_TRUE(EditClass("ZlSpClass", &tv));
    EXPECT_NE(nodeOf("螺钉"), nullptr);
    EXPECT_EQ(nodeOf("螺丝"), nullptr);

    // Another table's change leaves the tree alone.
    follower.setCurrentItem(nodeOf("螺钉"));
    QTreeWidget partners;
    LoadClassTree("ZlCustomClass", &partners);
    partners.setCurrentItem(partners.topLevelItem(0));
    input.answers = {QStringLiteral("批发客户")};
    ASSERT_TRUE(AddSubClass("ZlCustomClass", &partners));
    // The new row went to ZlCustomClass, which this tree does not follow.
    EXPECT_EQ(follower.currentItem(), nodeOf("螺钉"));

    // The followed selection is deleted elsewhere: the root, and the window is told.
    load();
    select("螺钉");
    // Goes through because 螺钉 has neither children nor goods.
    ASSERT_TRUE(DelClass("ZlSpClass", "ZlSpInfo", &tv));
    EXPECT_EQ(nodeOf("螺钉"), nullptr);
    EXPECT_EQ(follower.currentItem(), follower.topLevelItem(0));
    // Exactly one call in the whole test: the earlier reloads kept their selection and must not
    // have reported a loss.
    EXPECT_EQ(lost, 1);
    EXPECT_NE(nodeOf("五金"), nullptr);
    EXPECT_EQ(classtree::nodeRecord(nodeOf("五金"))->MainKey, tools);
}
