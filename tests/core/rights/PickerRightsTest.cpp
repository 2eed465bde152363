// A picker's writing commands follow the rows of the list they write, whatever window opened it:
// a clerk given one report picks in all of its filters and writes nothing through them; a clerk
// refused the goods list's 新增 finds it shut in a bill's goods picker; what each picker's commands
// follow, for a clerk with and without the row, the administrator and rights that were not read.
#include "PickerWalk.h"
#include "core/frameworks/WiredWindowsTest.h"
#include "core/ClassTree.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "core/rules/BillKinds.h"
#include "masterdata/Unit_ClassSelect.h"
#include "masterdata/Unit_Group.h"
#include "masterdata/Unit_SelectCustom.h"
#include "masterdata/Unit_SelectEmp.h"
#include "masterdata/Unit_SelectSp.h"

#include "platform/ui/DataGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>
#include <memory>

namespace {

// The main window as the pickers may look at it: its menu, whose rights the login applies.
class MenuOnlyMainForm : public IMainForm
{
public:
    MenuOnlyMainForm() { bar.addMenu(QStringLiteral("基础资料"))->addAction(QString())->setObjectName("mmSpInfo"); }
    QWidget *ShowMPIForm(const QString &) override { return nullptr; }
    void CloseMPISheet(QWidget *) override {}
    QAction *MenuItem(const QString &name) const override { return bar.findChild<QAction *>(name); }
    QWidget *MainWidget() override { return nullptr; }
    QMenuBar bar;
};

// The commands of the pickers that only choose or close.
const QStringList kPicking = {QStringLiteral("btnSelect"), QStringLiteral("btnSelectAll"), QStringLiteral("btnClean"),
                              QStringLiteral("btnClose")};

class PickerRightsTest : public WiredWindowsTest
{
protected:
    void TearDown() override
    {
        SetMainForm(nullptr);
        WiredWindowsTest::TearDown();
    }

    // The clerk with a row, refused, for every module; then the named rows granted.
    void makeClerk(std::initializer_list<const char *> windows)
    {
        exec("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM, CANPOP)"
             " SELECT 'clerk', MAINKEY, UPKEY, TRIM(MODULEENNAME), TRIM(MODULECHNAME), IFFORM, 0 FROM ZLFUNMODULE");
        for (const char *w : windows)
            grant(QLatin1String(w), {}, 1);
        strUserCode = QStringLiteral("clerk");
    }
    // Sets the clerk's row of the window, or of the command below it.
    void grant(const QString &window, const QString &command, int canPop)
    {
        const int64_t n =
            command.isEmpty()
                ? exec("UPDATE ZLUSERMODULE SET CANPOP = :p WHERE USERCODE = 'clerk' AND MODULEENNAME = :w AND IFFORM = 1",
                       {{"p", canPop}, {"w", window}})
                : exec("UPDATE ZLUSERMODULE SET CANPOP = :p WHERE USERCODE = 'clerk' AND MODULEENNAME = :c AND UPKEY ="
                       " (SELECT MAINKEY FROM ZLFUNMODULE WHERE MODULEENNAME = :w)",
                       {{"p", canPop}, {"c", command}, {"w", window}});
        ASSERT_EQ(n, 1) << window.toStdString() << "/" << command.toStdString();
    }
    // What the lists the pickers write hold.
    QString masterData()
    {
        return scalar("SELECT (SELECT COUNT(*) FROM ZLSPINFO) || ' ' || (SELECT COUNT(*) FROM ZLSPCLASS) || ' ' ||"
                      " (SELECT COUNT(*) FROM ZLCUSTOM) || ' ' || (SELECT COUNT(*) FROM ZLCUSTOMCLASS) || ' ' ||"
                      " (SELECT COUNT(*) FROM ZLEMPLOYEE) || ' ' || (SELECT COUNT(*) FROM ZLEMPLOYEECLASS) || ' ' ||"
                      " COALESCE((SELECT LIST(TYPE || ':' || TRIM(TYPENAME)) FROM ZLTYPE), '') FROM RDB$DATABASE")
            .asString();
    }
};

TEST_F(PickerRightsTest, AClerkWithOneReportPicksInEveryFilterButWritesNoListThroughIt)
{
    const int fruit = int(scalar("INSERT INTO ZLSPCLASS (PARENTID, CLASSNAME) VALUES (0, '水果') RETURNING ID").asInt());
    exec("INSERT INTO ZLSPCLASS (PARENTID, CLASSNAME) VALUES (0, '空类别')");
    exec("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSTATE, CLASSID) VALUES ('G1', '苹果', TRUE, :c)", {{"c", fruit}});
    exec("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE, CLASSID) VALUES ('K1', '华北供应商', TRUE, 0)");
    exec("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME, EMPSTATE, CLASSID) VALUES ('E1', '李四', TRUE, 0)");
    for (int type : {1, 2, 3, 7, 8})
        exec("INSERT INTO ZLTYPE (TYPENAME, TYPE) VALUES ('值' || :t, :t)", {{"t", type}});
    makeClerk({"mmCKJHDetail"});
    grant(QStringLiteral("mmCKJHDetail"), QStringLiteral("btnView"), 1);
    ASSERT_TRUE(LoadUserRights(*tdm, strUserCode));
    // Whatever a writing command asks, the answer would be yes.
    const classtree::InputFn before = classtree::setInputFn([](const QString &, const QString &, QString &text) {
        text = QStringLiteral("新名称");
        return true;
    });
    const QString stored = masterData();

    const std::unique_ptr<QWidget> report(TabWindowFactory(QStringLiteral("TfrmCKJHDetail"))());
    report->show();
    QStringList writable, picked;
    for (TReportFilterBox *box : report->findChildren<TReportFilterBox *>()) {
        if (auto *tick = report->findChild<QCheckBox *>(box->Filter().checkName); !tick->isChecked())
            tick->click();
        const reports::FilterSource source = box->Filter().source;
        rightswalk::WithModal([box] { lztest::Click(box, lztest::ArrowRect(box).center()); },
                              [&](QWidget *picker) {
                                  // Every command tried; those that write must be shut.
                                  for (QPushButton *b : picker->findChildren<QPushButton *>()) {
                                      if (kPicking.contains(b->objectName()))
                                          continue;
                                      if (b->isEnabled())
                                          writable << box->objectName() + QLatin1String(": ") + picker->objectName() +
                                                          QLatin1Char('.') + b->objectName();
                                      b->click();
                                  }
                                  // And the choice is the clerk's.
                                  if (source == reports::FilterSource::Partner) {
                                      picker->findChild<ui::DataGrid *>(QStringLiteral("gdGrid"))->setCurrentRow(0);
                                      picker->findChild<QPushButton *>(QStringLiteral("btnSelect"))->click();
                                  } else if (source == reports::FilterSource::Category) {
                                      auto *tree = picker->findChild<QTreeWidget *>(QStringLiteral("TreeView1"));
                                      tree->setCurrentItem(
                                          tree->findItems(QStringLiteral("水果"), Qt::MatchExactly | Qt::MatchRecursive)
                                              .value(0));
                                      picker->findChild<QPushButton *>(QStringLiteral("btnSelect"))->click();
                                  }
                              });
        if (source == reports::FilterSource::Partner || source == reports::FilterSource::Category)
            picked << box->currentText();
        box->hidePopup();
    }
    classtree::setInputFn(before);
    EXPECT_EQ(writable, QStringList());
    EXPECT_EQ(masterData(), stored);
    EXPECT_EQ(picked, QStringList({QStringLiteral("华北供应商"), QString::number(fruit) + QStringLiteral(")水果")}));
}

TEST_F(PickerRightsTest, AClerkRefusedTheGoodsListsAddFindsItShutInABillsGoodsPicker)
{
    exec("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('主仓', TRUE)");
    // Every right but the goods list's 新增; the goods list itself is his.
    exec("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM, CANPOP)"
         " SELECT 'clerk', MAINKEY, UPKEY, TRIM(MODULEENNAME), TRIM(MODULECHNAME), IFFORM, 1 FROM ZLFUNMODULE");
    strUserCode = QStringLiteral("clerk");
    grant(QStringLiteral("mmSpInfo"), QStringLiteral("btnAdd"), 0);
    MenuOnlyMainForm main;
    MenuPop(*tdm, strUserCode, &main.bar);
    ASSERT_TRUE(main.MenuItem(QStringLiteral("mmSpInfo"))->isEnabled());
    SetMainForm(&main);
    const QString stored = masterData();

    for (const bool granted : {false, true}) {
        SCOPED_TRACE(granted ? "granted" : "refused");
        grant(QStringLiteral("mmSpInfo"), QStringLiteral("btnAdd"), granted ? 1 : 0);
        ASSERT_TRUE(LoadUserRights(*tdm, strUserCode));
        const std::unique_ptr<QWidget> editor(EditorWindowFactory(bills::BillKindId::JH)());
        editor->show();
        editor->findChild<QComboBox *>(QStringLiteral("cbbStock"))->setCurrentText(QStringLiteral("主仓"));
        bool reached = false;
        rightswalk::WithModal([&] { editor->findChild<QPushButton *>(QStringLiteral("btnSelectSP"))->click(); },
                              [&](QWidget *picker) {
                                  reached = picker->objectName() == QLatin1String("frmSelectSp");
                                  auto *add = picker->findChild<QPushButton *>(QStringLiteral("btnAddUnit"));
                                  EXPECT_EQ(add->isEnabled(), granted);
                                  if (!granted)
                                      add->click();
                              });
        EXPECT_TRUE(reached);
        editor->close();
    }
    EXPECT_EQ(masterData(), stored);
}

TEST_F(PickerRightsTest, EachPickersWritingCommandsFollowTheRowOfTheListTheyWrite)
{
    // The picker, its writing commands and the row they follow.
    struct Case
    {
        const char *what;
        std::function<QWidget *()> make;
        QStringList commands;
        const char *window, *command;
    };
    const QStringList classCommands = {QStringLiteral("btnAddSame"), QStringLiteral("btnAddSub"),
                                       QStringLiteral("btnEdit"), QStringLiteral("btnDel")};
    const QStringList lookupCommands = {QStringLiteral("btnAdd"), QStringLiteral("btnMod"), QStringLiteral("btnDel")};
    auto classes = [](const char *table) {
        return [table]() -> QWidget * {
            auto *f = new TfrmClassSelect;
            f->LoadTree(QLatin1String(table));
            return f;
        };
    };
    auto lookup = [](int type) {
        return [type]() -> QWidget * {
            auto *f = new TfrmGroup;
            f->OpenList(type);
            return f;
        };
    };
    const std::vector<Case> cases = {
        {"goods", [] { return new TfrmSelectSp; }, {QStringLiteral("btnAddUnit")}, "mmSpInfo", "btnAdd"},
        {"partners", [] { return new TfrmSelectCustom; }, {QStringLiteral("btnAddUnit")}, "mmCustom", "btnAdd"},
        {"employees", [] { return new TfrmSelectEmp; }, {QStringLiteral("btnAddUnit")}, "mmEmp", "btnAdd"},
        {"goods categories", classes("ZlSpClass"), classCommands, "mmSpInfo", "btnClass"},
        {"partner categories", classes("ZlCustomClass"), classCommands, "mmCustom", "btnClass"},
        {"departments", classes("ZlEmployeeClass"), classCommands, "mmEmp", "btnClass"},
        {"colours", lookup(1), lookupCommands, "mmColor", ""},
        {"settlement methods", lookup(7), lookupCommands, "mmMoneyType", ""},
        {"issue types", lookup(11), lookupCommands, "mmOutType", ""},
        // The fee types have no window of their own: each command follows the daily income and
        // expense window's command of the same name.
        {"fee types' 新增", lookup(12), {QStringLiteral("btnAdd")}, "mmSZMoney", "btnAdd"},
        {"fee types' 修改", lookup(12), {QStringLiteral("btnMod")}, "mmSZMoney", "btnMod"},
        {"fee types' 删除", lookup(12), {QStringLiteral("btnDel")}, "mmSZMoney", "btnDel"},
    };
    exec("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM, CANPOP)"
         " SELECT 'clerk', MAINKEY, UPKEY, TRIM(MODULEENNAME), TRIM(MODULECHNAME), IFFORM, 0 FROM ZLFUNMODULE");
    // Who uses the picker: his code, his rows of the list window and of the command below it (a
    // lookup list's commands follow its window's row, the second figure), whether they were read,
    // and whether the writing commands are open to him. 2 is a list given in part.
    struct Operator
    {
        const char *who;
        const char *code;
        int list, row;
        bool read, open;
    };
    const Operator operators[] = {
        {"the administrator", "Admin", 0, 0, false, true},
        {"a clerk without the row", "clerk", 2, 0, true, false},
        {"a clerk with the row", "clerk", 2, 1, true, true},
        {"a clerk with the row of a list refused as a whole", "clerk", 0, 1, true, false},
        {"a clerk whose rights were not read", "clerk", 2, 1, false, false},
    };
    for (const Case &c : cases)
        for (const Operator &o : operators) {
            SCOPED_TRACE(std::string(c.what) + ", " + o.who);
            const bool lookupList = !*c.command;
            if (lookupList && o.list == 0 && o.row == 1)
                continue;  // a lookup list's row is its window's
            strUserCode = QLatin1String(o.code);
            grant(QLatin1String(c.window), {}, lookupList ? o.row : o.list);
            if (!lookupList)
                grant(QLatin1String(c.window), QLatin1String(c.command), o.row);
            if (o.read)
                ASSERT_TRUE(LoadUserRights(*tdm, strUserCode));
            else
                LoadUserRights(*tdm, QStringLiteral("nobody"));  // leaves no rights read
            const std::unique_ptr<QWidget> picker(c.make());
            for (const QString &name : c.commands) {
                auto *b = picker->findChild<QPushButton *>(name);
                ASSERT_TRUE(b) << name.toStdString();
                EXPECT_EQ(b->isEnabled(), o.open) << name.toStdString();
            }
            // Picking stays open to everyone.
            EXPECT_TRUE(picker->findChild<QPushButton *>(QStringLiteral("btnSelect"))->isEnabled());
        }
}

} // namespace

// The warehouse lists of a bill's head and lines offer "==新增仓库==", which writes the warehouse
// list: it follows that list's 新增 as the pickers' 新增 do, and chosen while refused opens nothing.
TEST_F(PickerRightsTest, ABillsAddWarehouseEntryFollowsTheWarehouseListsAdd)
{
    exec("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('主仓', TRUE)");
    exec("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM, CANPOP)"
         " SELECT 'clerk', MAINKEY, UPKEY, TRIM(MODULEENNAME), TRIM(MODULECHNAME), IFFORM, 1 FROM ZLFUNMODULE");
    strUserCode = QStringLiteral("clerk");
    for (const bool granted : {false, true}) {
        SCOPED_TRACE(granted ? "granted" : "refused");
        grant(QStringLiteral("mmCkInfo"), QStringLiteral("btnAdd"), granted ? 1 : 0);
        ASSERT_TRUE(LoadUserRights(*tdm, strUserCode));
        const std::unique_ptr<QWidget> editor(EditorWindowFactory(bills::BillKindId::JH)());
        editor->show();
        auto *list = editor->findChild<QComboBox *>(QStringLiteral("cbbStock"));
        lztest::OpenList(list, lztest::Open::Arrow);
        ASSERT_EQ(list->itemText(0), QStringLiteral("==新增仓库=="));
        EXPECT_EQ(bool(list->model()->flags(list->model()->index(0, 0)) & Qt::ItemIsEnabled), granted);
        if (!granted) {
            bool opened = false;
            rightswalk::WithModal([&] { lztest::PickItem(list, QStringLiteral("==新增仓库=="), lztest::Pick::ClickItem); },
                                  [&](QWidget *) { opened = true; });
            EXPECT_FALSE(opened);
        }
        if (lztest::Dropped(list))
            lztest::Key(Qt::Key_Escape);
        editor->close();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZLCKINFO").asInt(), 1);
}

// The fee types a daily income or expense names are picked in its 费用类型 box, whose list's 新增,
// 修改 and 删除 follow the rows of the same commands of that window, not the window as a whole: a
// clerk given its 新增 but not its 删除 adds fee types and deletes none.
TEST_F(PickerRightsTest, TheFeeTypesCommandsFollowTheDailyIncomeAndExpenseWindowsCommandByCommand)
{
    exec("INSERT INTO ZLTYPE (TYPENAME, TYPE) VALUES ('房租', 12)");
    exec("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM, CANPOP)"
         " SELECT 'clerk', MAINKEY, UPKEY, TRIM(MODULEENNAME), TRIM(MODULECHNAME), IFFORM, 0 FROM ZLFUNMODULE");
    strUserCode = QStringLiteral("clerk");
    // His row of the window (2: given in part, as the rights tree saves it) and of its 新增, 修改, 删除.
    struct Grant
    {
        int window, add, mod, del;
    };
    const Grant grants[] = {{1, 1, 0, 0}, {2, 1, 0, 0}, {2, 0, 1, 0}, {2, 0, 0, 1}, {1, 1, 1, 1}, {0, 1, 1, 1}};
    const char *const commands[] = {"btnAdd", "btnMod", "btnDel"};
    for (const Grant &g : grants) {
        const int rows[] = {g.add, g.mod, g.del};
        SCOPED_TRACE(QStringLiteral("window %1, 新增 %2, 修改 %3, 删除 %4").arg(g.window).arg(g.add).arg(g.mod).arg(g.del)
                         .toStdString());
        grant(QStringLiteral("mmSZMoney"), {}, g.window);
        for (int i = 0; i < 3; ++i)
            grant(QStringLiteral("mmSZMoney"), QLatin1String(commands[i]), rows[i]);
        ASSERT_TRUE(LoadUserRights(*tdm, strUserCode));
        const std::unique_ptr<QWidget> entry(EditorWindowFactory(bills::BillKindId::SZ)());
        entry->show();
        auto *box = entry->findChild<QLineEdit *>(QStringLiteral("edtFeeType"));
        ASSERT_TRUE(box);
        QToolButton *boxButton = nullptr;
        for (QToolButton *b : box->findChildren<QToolButton *>())
            if (b->defaultAction())
                boxButton = b;
        ASSERT_TRUE(boxButton);
        bool reached = false;
        rightswalk::InModal([&] { lztest::Click(boxButton, boxButton->rect().center()); }, [&](QWidget *picker) {
            reached = picker->objectName() == QLatin1String("frmGroup");
            msgs->queueAnswers({true});
            for (int i = 0; i < 3; ++i) {
                auto *b = picker->findChild<QPushButton *>(QLatin1String(commands[i]));
                ASSERT_TRUE(b);
                const bool open = g.window != 0 && rows[i] == 1;
                EXPECT_EQ(b->isEnabled(), open) << commands[i];
                // A refused command clicked all the same changes nothing (an editor it opened would
                // be closed unsaved); a granted 删除 deletes.
                if (!open || i == 2)
                    rightswalk::InModal([b] { b->click(); }, [](QWidget *) {});
            }
        });
        EXPECT_TRUE(reached);
        const bool deleted = g.window != 0 && g.del == 1;
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZLTYPE WHERE TYPE = 12").asInt(), deleted ? 0 : 1);
        if (deleted)
            exec("INSERT INTO ZLTYPE (TYPENAME, TYPE) VALUES ('房租', 12)");
        entry->close();
    }
}
