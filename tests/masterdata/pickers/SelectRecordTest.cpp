// The partner and employee pickers: records in use only, category subtree and keyword filters
// with bound text, the choice as the current row of the data module's query, and "新增".
#include "PickerFixture.h"

#include "core/PickerHooks.h"
#include "masterdata/Unit_SelectCustom.h"
#include "masterdata/Unit_SelectEmp.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>

using masterdata::kRecordSearchHint;

namespace {

// Runs a keyword search without a visible window by calling the key handler directly. enterBox
// comes first because an idle box holds the hint text. Taking the common base class lets the
// partner and the employee tests share it.
void search(masterdata::TfrmSelectRecord &f, const QString &k)
{
    f.edtCustom->enterBox();
    f.edtCustom->setText(k);
    f.edtCustomKeyDown(Qt::Key_Return);
}

} // namespace

// Seeds a tree three levels deep, "华北" > "北京" > "朝阳", with "华南" beside it. Partners sit at the
// deepest level, at the top level and in the other branch, so each category choice gives a
// different list.
class SelectCustomTest : public PickerTest
{
protected:
    void SetUp() override
    {
        PickerTest::SetUp();
        north = addClass("ZLCUSTOMCLASS", 0, "华北");
        beijing = addClass("ZLCUSTOMCLASS", north, "北京");
        chaoyang = addClass("ZLCUSTOMCLASS", beijing, "朝阳");
        south = addClass("ZLCUSTOMCLASS", 0, "华南");
        addCustom("K001", "张三商行", true, chaoyang, "ZSSH", "张三");
        // Shares its category with K001, so only the state keeps it out of the lists.
        addCustom("K002", "停用单位", false, chaoyang, "TYDW");
        // The name holds a quote, a semicolon, dashes and a percent sign, so each of these typed
        // as a keyword must find exactly this partner.
        addCustom("K003", "O'Hara; -- 50%", true, south, "OHARA");
        addCustom("K004", "北京总部", true, north, "BJZB");
    }
    // Reads the data module's query, not the grid. A closed query also gives an empty list.
    QStringList codes() { return column(dm->fdSelectCustom, "CUSCODE"); }

    int north = 0, beijing = 0, chaoyang = 0, south = 0;
};

TEST_F(SelectCustomTest, ShowLoadsTreeAndPartnersInUse)
{
    TfrmSelectCustom f;
    EXPECT_EQ(f.windowTitle(), "往来单位选择");
    EXPECT_EQ(f.edtCustom->text(), kRecordSearchHint);
    f.FormShow();
    EXPECT_EQ(f.tvClass->currentItem()->text(0), "所有类别");
    EXPECT_EQ(codes(), QStringList({"K001", "K003", "K004"}));

    f.tvClassChange(findNode(f.tvClass, "华北"));
    EXPECT_EQ(codes(), QStringList({"K001", "K004"}));   // any depth; never the stopped K002
    // K004 hangs on the parent "华北" and drops out, while K001 is still found one level below in
    // "朝阳".
    f.tvClassChange(findNode(f.tvClass, "北京"));
    EXPECT_EQ(codes(), QStringList({"K001"}));
}

TEST_F(SelectCustomTest, KeywordIsBoundAndComparedAsTyped)
{
    TfrmSelectCustom f;
    f.FormShow();
    const int64_t before = scalar("SELECT COUNT(*) FROM ZLCUSTOM").asInt();
    struct Case { QString key; QStringList found; };
    // Put into the SQL as plain text, the last key would turn the condition into one that is true
    // for all rows. As a bound value it matches no name. Unescaped, "%" would match every partner
    // in use instead of K003 alone.
    const Case cases[] = {
        {"张三", {"K001"}},        // name, and contact
        {"ZSSH", {"K001"}},
        {"zssh", {}},              // pinyin codes are found only in capitals here
        {"TYDW", {}},              // stopped
        {"O'Hara", {"K003"}},
        {"--", {"K003"}},
        {";", {"K003"}},
        {"%", {"K003"}},
        {"' OR ''='", {}},
    };
    for (const Case &c : cases) {
        search(f, c.key);
        EXPECT_EQ(codes(), c.found) << c.key.toStdString();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZLCUSTOM").asInt(), before);
    // A search without a hit leaves an empty list and shows no message. The warning comes only
    // when choosing from it.
    EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();

    // A category choice replaces the keyword.
    f.tvClassChange(findNode(f.tvClass, "华南"));
    // The last keyword found nothing, so a row here shows that the keyword no longer applies.
    EXPECT_EQ(codes(), QStringList({"K003"}));

    // Down arrow: hint back, no search.
    f.edtCustom->enterBox();
    f.edtCustom->setText("张三");
    f.edtCustomKeyDown(Qt::Key_Down);
    EXPECT_EQ(f.edtCustom->text(), kRecordSearchHint);
    // The list is still that of "华南". A search for "张三" would have shown K001.
    EXPECT_EQ(codes(), QStringList({"K003"}));
}

TEST_F(SelectCustomTest, ChoiceIsTheCurrentRow)
{
    {
        TfrmSelectCustom f;
        f.FormShow();
        // The rows are K001, K003 and K004, so row 1 is K003.
        f.gdGrid->setCurrentRow(1);
        f.btnSelect->click();
        EXPECT_TRUE(f.FIsSelect);
        EXPECT_EQ(dm->fdSelectCustom.field("CUSCODE").asString(), "K003");
        EXPECT_TRUE(dm->fdSelectCustom.isOpen());   // the caller closes it
        // The query belongs to the data module and outlives the form, so it is closed here before
        // the next picker uses it.
        dm->fdSelectCustom.close();
    }
    {
        TfrmSelectCustom f;
        f.FormShow();
        f.btnClose->click();
        EXPECT_FALSE(f.FIsSelect);
    }
    {
        TfrmSelectCustom f;
        f.FormShow();
        search(f, "没有这个单位");
        f.btnSelectClick();
        EXPECT_FALSE(f.FIsSelect);
        ASSERT_EQ(msgs->count(), 1);
        EXPECT_EQ(msgs->last().kind, MsgKind::Warn);
        EXPECT_EQ(msgs->last().msg, "没有客户信息。");
        EXPECT_EQ(msgs->last().title, "系统警告");
    }
}

TEST_F(SelectCustomTest, HookRunsTheModalPicker)
{
    RegisterMasterDataPickers();
    ASSERT_TRUE(SelectCustomHook);
    // The picker fills its list as it is shown: choose only once the rows are there.
    std::function<void(QWidget *)> choose = [&choose](QWidget *w) {
        auto *f = qobject_cast<TfrmSelectCustom *>(w);
        ASSERT_NE(f, nullptr);
        // Three partners are in use and row 2 is wanted, so fewer than three rows means the list
        // isn't filled yet. Calling onModal again starts a new timer with its own count of tries.
        // The function refers to itself by reference and must therefore live until the hook
        // returns.
        if (!f->isVisible() || f->gdGrid->model() == nullptr || f->gdGrid->model()->rowCount() < 3) {
            onModal(choose);
            return;
        }
        f->gdGrid->setCurrentRow(2);
        f->btnSelect->click();
    };
    onModal(choose);
    ASSERT_TRUE(SelectCustomHook());
    EXPECT_EQ(dm->fdSelectCustom.field("CUSNAME").asString(), "北京总部");
    dm->fdSelectCustom.close();

    onModal([](QWidget *w) { w->close(); });
    EXPECT_FALSE(SelectCustomHook());
}

TEST_F(SelectCustomTest, AddedPartnerIsListedButNotChosen)
{
    {
        TfrmSelectCustom f;
        EXPECT_FALSE(f.btnAddUnit->isEnabled());   // no editor registered
    }
    // Registered before the picker is created, since the button is already expected to be enabled
    // right after construction. TearDown removes the editor again, so the captured references
    // don't outlast the test.
    SetPickerAddEditor(PickerEditor::Custom, [&] {
        // The editor finds the partner table open but without rows, ready for a new record.
        EXPECT_TRUE(dm->fdZlCustom.isOpen());
        EXPECT_TRUE(dm->fdZlCustom.isEmpty());
        // The new partner goes into "华南" while "北京" is selected in the tree. Seeing it in the list
        // proves that adding drops the category filter, and its code puts it first.
        addCustom("K000", "新客户", true, south);
    });
    TfrmSelectCustom f;
    ASSERT_TRUE(f.btnAddUnit->isEnabled());
    f.FormShow();
    f.tvClassChange(findNode(f.tvClass, "北京"));
    f.btnAddUnit->click();
    EXPECT_EQ(codes(), QStringList({"K000", "K001", "K003", "K004"}));
    EXPECT_FALSE(f.FIsSelect);
    EXPECT_FALSE(dm->fdZlCustom.isOpen());
}

// E001 and E002 share the team "一组" and differ in their state, so a department filter alone would
// list both.
class SelectEmpTest : public PickerTest
{
protected:
    void SetUp() override
    {
        PickerTest::SetUp();
        sales = addClass("ZLEMPLOYEECLASS", 0, "销售部");
        team = addClass("ZLEMPLOYEECLASS", sales, "一组");
        office = addClass("ZLEMPLOYEECLASS", 0, "办公室");
        addEmp("E001", "李四", true, team, "LS");
        addEmp("E002", "王五", false, team, "WW");
        addEmp("E003", "赵六", true, office, "ZL");
    }
    QStringList codes() { return column(dm->fdSelectEmp, "EMPCODE"); }

    int sales = 0, team = 0, office = 0;
};

TEST_F(SelectEmpTest, EmployeesInServiceByDepartmentAndKeyword)
{
    TfrmSelectEmp f;
    EXPECT_EQ(f.windowTitle(), "员工选择");
    f.FormShow();
    EXPECT_EQ(codes(), QStringList({"E001", "E003"}));
    f.tvClassChange(findNode(f.tvClass, "销售部"));
    EXPECT_EQ(codes(), QStringList({"E001"}));
    search(f, "WW");
    EXPECT_TRUE(codes().isEmpty());   // left the company
    // Codes are compared as typed here too: "ls" misses the code "LS" that the next search finds.
    search(f, "ls");
    EXPECT_TRUE(codes().isEmpty());
    search(f, "LS");
    EXPECT_EQ(codes(), QStringList({"E001"}));
    search(f, "'");
    EXPECT_TRUE(codes().isEmpty());

    // The list is still empty from the search for a single quote, so the choice is refused. The
    // same window can choose normally after the next search.
    f.btnSelectClick();
    EXPECT_FALSE(f.FIsSelect);
    EXPECT_EQ(msgs->last().msg, "没有职员信息。");

    search(f, "赵");
    f.btnSelectClick();
    EXPECT_TRUE(f.FIsSelect);
    EXPECT_EQ(dm->fdSelectEmp.field("EMPNAME").asString(), "赵六");
}

TEST_F(SelectEmpTest, EnterSearchesThenMovesOn)
{
    TfrmSelectEmp f;
    // Focus exists only in a shown and active window, so this test displays the form. Processing
    // events lets the activation and the focus change arrive before they are checked.
    f.show();
    f.activateWindow();
    QApplication::processEvents();
    f.edtCustom->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(f.edtCustom->hasFocus());
    f.edtCustom->setText("李四");
    // The key goes through Qt's event delivery instead of a direct handler call, so the move of
    // the focus to the grid is tested as well.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(f.edtCustom, &enter);
    QApplication::processEvents();
    EXPECT_EQ(codes(), QStringList({"E001"}));
    EXPECT_TRUE(f.gdGrid->hasFocus());
    EXPECT_EQ(f.edtCustom->text(), "李四");   // a keyword stays when the box is left
    f.btnCloseClick();

    // The partner picker keeps the focus in its box.
    TfrmSelectCustom c;
    c.show();
    c.activateWindow();
    QApplication::processEvents();
    c.edtCustom->setFocus();
    QApplication::processEvents();
    c.edtCustom->setText("x");
    QKeyEvent enter2(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(c.edtCustom, &enter2);
    EXPECT_TRUE(c.edtCustom->hasFocus());
    c.btnCloseClick();
}
