// Operator rights on the main menu and on a window's controls, read from a private copy of the
// account-set template with its delivered catalogue of function modules.
#include "support/RecordingHosts.h"
#include "support/rules/TestEnv.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "core/UnitDm.h"

#include <QAction>
#include <QCheckBox>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

class RightsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetGlobals();
        app = std::make_unique<lztest::TempAppDir>();
        app->makeAccountSet(QStringLiteral("TEST"));
        strDBName = QStringLiteral("TEST");
        msgs = std::make_unique<lztest::RecordingMsgHost>();
        tdm = std::make_unique<Tdm>();
        dm = tdm.get();
    }

    void TearDown() override
    {
        tdm.reset();
        dm = nullptr;
        msgs.reset();
        app.reset();
        ResetGlobals();
    }

    void connect() { tdm->ConnToLocalFireBird(); }

    // An operator with a copy of every catalogue row, all refused, then the named modules set.
    void makeOperator(const QString &code, const std::vector<std::pair<QString, int>> &rights)
    {
        tdm->fdCon.execute(
            "INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM, CANPOP)"
            " SELECT CAST(:u AS VARCHAR(200)), MAINKEY, UPKEY, TRIM(MODULEENNAME), TRIM(MODULECHNAME),"
            " IFFORM, 0 FROM ZLFUNMODULE",
            {{"u", code}});
        for (const auto &r : rights)
            setRight(code, r.first, r.second);
    }
    // Sets CANPOP of the operator's rows with that module name (case ignored).
    void setRight(const QString &code, const QString &module, int canPop)
    {
        const int64_t n = tdm->fdCon.execute(
            "UPDATE ZLUSERMODULE SET CANPOP=:p WHERE USERCODE=:u AND UPPER(MODULEENNAME)=UPPER(:m)",
            {{"p", canPop}, {"u", code}, {"m", module}});
        ASSERT_GT(n, 0) << module.toStdString();
    }
    // Sets CANPOP of one control row below a window module.
    void setControlRight(const QString &code, const QString &window, const QString &control, int canPop)
    {
        const int64_t n = tdm->fdCon.execute(
            "UPDATE ZLUSERMODULE SET CANPOP=:p WHERE USERCODE=:u AND MODULEENNAME=:c AND UPKEY ="
            " (SELECT MAINKEY FROM ZLFUNMODULE WHERE MODULEENNAME=:w)",
            {{"p", canPop}, {"u", code}, {"c", control}, {"w", window}});
        ASSERT_EQ(n, 1) << control.toStdString();
    }

    std::unique_ptr<lztest::TempAppDir> app;
    std::unique_ptr<lztest::RecordingMsgHost> msgs;
    std::unique_ptr<Tdm> tdm;
};

// A small main menu: two top-level menus, a submenu and the rights-free commands.
struct TestMenu
{
    QMenuBar bar;
    QAction *add(QMenu *m, const char *name)
    {
        QAction *a = m->addAction(QString::fromLatin1(name));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    }
    TestMenu()
    {
        QMenu *sys = bar.addMenu(QStringLiteral("系统管理"));
        sys->menuAction()->setObjectName("N38");
        add(sys, "mmSysSet");
        add(sys, "mmClose");
        add(sys, "mmOut");
        QMenu *sale = bar.addMenu(QStringLiteral("销售管理"));
        sale->menuAction()->setObjectName("N6");
        add(sale, "mmSXCH");
        add(sale, "mmSXTH");
        add(sale, "mmSXCHD");
        add(sale, "mmSXYP");   // a command no row names (an update added it, nobody granted it)
        QMenu *report = sale->addMenu(QStringLiteral("每日商品销售送货统计"));
        report->menuAction()->setObjectName("mmDaySaleReport");
        add(report, "N12");
    }
    bool enabled(const char *name) const
    {
        auto *a = bar.findChild<QAction *>(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a && a->isEnabled();
    }
};

// A list window with the usual toolbar: buttons and a tool-bar action.
struct TestWindow
{
    QWidget w;
    QPushButton *btnAdd = new QPushButton("新增", &w);
    QPushButton *btnDel = new QPushButton("删除", &w);
    QPushButton *btnSh = new QPushButton("审核", &w);
    QPushButton *btnClose = new QPushButton("关闭", &w);
    QAction *actPrint = new QAction("打印", &w);
    TestWindow()
    {
        btnAdd->setObjectName("btnAdd");
        btnDel->setObjectName("BTNDEL");   // rights compare names without regard to case
        btnSh->setObjectName("btnSh");
        btnClose->setObjectName("btnClose");
        actPrint->setObjectName("btnPrint");
    }
};

} // namespace

TEST_F(RightsTest, MenuFollowsTheOperatorsWindowRights)
{
    connect();
    // mmSXCHD is saved "partly allowed" (2): only 1 enables a command.
    makeOperator("zhang", {{"mmSXCH", 1}, {"mmSysSet", 1}, {"mmSXCHD", 2}, {"mmDaySaleReport", 1}, {"mmSXTH", 1}});
    // A module of the tree he has no row for is one nobody gave him, whatever it was before.
    tdm->fdCon.execute("DELETE FROM ZLUSERMODULE WHERE USERCODE='zhang' AND MODULEENNAME='mmSXTH'");
    TestMenu menu;

    MenuPop(*tdm, QStringLiteral("zhang"), &menu.bar);

    EXPECT_TRUE(menu.enabled("mmSXCH"));
    EXPECT_TRUE(menu.enabled("mmSysSet"));
    EXPECT_FALSE(menu.enabled("mmSXTH"));
    EXPECT_FALSE(menu.enabled("mmSXCHD"));
    EXPECT_TRUE(menu.enabled("mmDaySaleReport"));
    EXPECT_FALSE(menu.enabled("mmSXYP"));
    // The rights-free commands and the top-level menus keep their state; items two levels down
    // are not looked at.
    EXPECT_TRUE(menu.enabled("mmClose"));
    EXPECT_TRUE(menu.enabled("mmOut"));
    EXPECT_TRUE(menu.enabled("N12"));
    EXPECT_TRUE(menu.enabled("N38"));
    EXPECT_TRUE(UserRightsLoaded(*tdm));
}

TEST_F(RightsTest, AdministratorInAnyCaseIsNeverRestricted)
{
    connect();
    makeOperator("admin", {});   // even refusing rows do not restrict the administrator
    for (const char *code : {"admin", "ADMIN", "Admin", " aDmIn "}) {
        SCOPED_TRACE(code);
        TestMenu menu;
        TestWindow win;
        MenuPop(*tdm, QString::fromLatin1(code), &menu.bar);
        ModuleIfTrue(*tdm, QString::fromLatin1(code), "mmSXCH", &win.w);
        EXPECT_TRUE(menu.enabled("mmSXCH"));
        EXPECT_TRUE(menu.enabled("mmSysSet"));
        EXPECT_TRUE(win.btnDel->isEnabled());
        EXPECT_TRUE(win.actPrint->isEnabled());
        EXPECT_FALSE(UserRightsLoaded(*tdm));   // nothing was read
    }
}

TEST_F(RightsTest, WindowControlsFollowTheRowsBelowTheWindowKey)
{
    connect();
    makeOperator("li", {{"mmSXCH", 1}, {"mmSXTH", 1}});
    setControlRight("li", "mmSXCH", "btnAdd", 1);
    setControlRight("li", "mmSXCH", "btnSh", 1);
    // btnDel and btnPrint of mmSXCH stay 0; every control of mmSXTH is allowed.
    for (const char *c : {"btnAdd", "btnMod", "btnDel", "btnView", "btnSh", "btnNoSh", "btnExcel", "btnPrint"})
        setControlRight("li", "mmSXTH", c, 1);
    TestMenu menu;
    MenuPop(*tdm, QStringLiteral("li"), &menu.bar);

    TestWindow list;
    list.btnSh->setEnabled(false);   // the window's own choice: a right of 1 never enables
    ModuleIfTrue(*tdm, QStringLiteral("li"), QStringLiteral("MMSXCH"), &list.w);
    EXPECT_TRUE(list.btnAdd->isEnabled());
    EXPECT_FALSE(list.btnDel->isEnabled());
    EXPECT_FALSE(list.actPrint->isEnabled());
    EXPECT_FALSE(list.btnSh->isEnabled());
    EXPECT_TRUE(list.btnClose->isEnabled());   // no row for it: declared free

    TestWindow other;
    ModuleIfTrue(*tdm, QStringLiteral("li"), QStringLiteral("mmSXTH"), &other.w);
    EXPECT_TRUE(other.btnAdd->isEnabled());
    EXPECT_TRUE(other.btnDel->isEnabled());
    EXPECT_TRUE(other.actPrint->isEnabled());

    // A control row of the tree that he lacks (the button came with an update): not granted.
    tdm->fdCon.execute("DELETE FROM ZLUSERMODULE WHERE USERCODE='li' AND MODULEENNAME='btnPrint' AND UPKEY ="
                       " (SELECT MAINKEY FROM ZLFUNMODULE WHERE MODULEENNAME='mmSXTH')");
    TestMenu again;
    MenuPop(*tdm, QStringLiteral("li"), &again.bar);
    TestWindow updated;
    ModuleIfTrue(*tdm, QStringLiteral("li"), QStringLiteral("mmSXTH"), &updated.w);
    EXPECT_FALSE(updated.actPrint->isEnabled());
    EXPECT_TRUE(updated.btnDel->isEnabled());
    EXPECT_TRUE(updated.btnClose->isEnabled());

    // A key without a row in the tree: no row can grant its commands, so all but the declared
    // ones are shut.
    TestWindow unknown;
    ModuleIfTrue(*tdm, QStringLiteral("li"), QStringLiteral("mmNoSuchWindow"), &unknown.w);
    EXPECT_FALSE(unknown.btnDel->isEnabled());
    EXPECT_FALSE(unknown.actPrint->isEnabled());
    EXPECT_TRUE(unknown.btnClose->isEnabled());
}

TEST_F(RightsTest, ACommandNoRowGovernsIsShutUnlessDeclaredFree)
{
    connect();
    makeOperator("li", {});
    tdm->fdCon.execute("UPDATE ZLUSERMODULE SET CANPOP=1 WHERE USERCODE='li'");   // every right granted
    TestMenu menu;
    MenuPop(*tdm, QStringLiteral("li"), &menu.bar);
    struct Case
    {
        const char *window, *button;
        bool open;
    };
    const Case cases[] = {
        {"mmSXCH", "btnSh", true},          // its row grants it
        {"mmSXCH", "btnRefresh", true},     // declared free in every window
        {"mmSXCH", "btnSave", true},        // the editor's save, declared free
        {"mmSXCH", "btnMerge", false},      // no row, not declared: nobody could refuse it
        {"mmZlBank", "btnPrint", true},     // declared free (hidden) for this window only
        {"mmBankDetail", "btnClass", false},
        {"mmNoSuchWindow", "btnClose", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + c.button);
        QWidget w;
        auto *b = new QToolButton(&w);
        b->setObjectName(QString::fromLatin1(c.button));
        auto *a = new QAction(&w);
        a->setObjectName(QString::fromLatin1(c.button));
        // A tick box only chooses what the window shows: no row needed.
        auto *tick = new QCheckBox(&w);
        tick->setObjectName(QString::fromLatin1(c.button));
        ModuleIfTrue(*tdm, QStringLiteral("li"), QString::fromLatin1(c.window), &w);
        EXPECT_EQ(b->isEnabled(), c.open);
        EXPECT_EQ(a->isEnabled(), c.open);
        EXPECT_TRUE(tick->isEnabled());
        EXPECT_EQ(RightsOfControls(*tdm, QStringLiteral("li"), QString::fromLatin1(c.window)).allows(c.button), c.open);
        // The administrator is never restricted.
        QWidget adminWindow;
        auto *forAdmin = new QToolButton(&adminWindow);
        forAdmin->setObjectName(QString::fromLatin1(c.button));
        ModuleIfTrue(*tdm, QStringLiteral("admin"), QString::fromLatin1(c.window), &adminWindow);
        EXPECT_TRUE(forAdmin->isEnabled());
    }
}

TEST_F(RightsTest, ItemsOfTheMenuOfAButtonNoRowGovernsAreCommandsOfTheirOwn)
{
    connect();
    makeOperator("li", {{"mmViewStock", 1}});   // the stock view, one command of its 更多 and 导出
    setControlRight("li", "mmViewStock", "actRecalc", 1);
    setControlRight("li", "mmViewStock", "btnExcel", 1);
    makeOperator("all", {});
    tdm->fdCon.execute("UPDATE ZLUSERMODULE SET CANPOP=1 WHERE USERCODE='all'");
    struct Case
    {
        const char *item;
        bool li, all, admin, unknown;
    };
    const Case cases[] = {
        {"N1", true, true, true, false},              // 表格列设置, marked free where it is made
        {"N9", false, false, true, false},            // no row and no mark: its name frees nothing
        {"actRecalc", true, true, true, false},       // its row
        {"actDelete", false, true, true, false},      // its row, refused
        {"actBatchLast", false, true, true, false},   // in a submenu, its row
        {"actZero", false, false, true, false},       // no row, not declared: nobody could refuse it
        {"actWipe", false, false, true, false},
        {"actXlsx", true, true, true, false},         // in the menu of 导出, which its row governs
        {"actTool", false, false, true, false},       // in the menu of a button that is no command
    };
    for (const char *user : {"li", "all", "admin", "ghost"}) {
        SCOPED_TRACE(user);
        LoadUserRights(*tdm, QString::fromLatin1(user));
        QWidget w;
        QHash<QString, QAction *> items;
        auto add = [&](QMenu *m, const char *name) {
            QAction *a = m->addAction(QString::fromLatin1(name));
            a->setObjectName(QString::fromLatin1(name));
            items.insert(a->objectName(), a);
        };
        auto button = [&](const char *name) {
            auto *b = new QToolButton(&w);
            b->setObjectName(QString::fromLatin1(name));
            b->setMenu(new QMenu(&w));
            return b->menu();
        };
        QMenu *more = button("btnSet");
        for (const char *n : {"N1", "N9", "actRecalc", "actDelete", "actZero"})
            add(more, n);
        MarkRightsFree(items.value(QStringLiteral("N1")), QStringLiteral("writes only the grid's layout"));
        QMenu *batch = more->addMenu(QStringLiteral("批量设置库存成本"));
        add(batch, "actBatchLast");
        add(batch, "actWipe");
        add(button("btnExcel"), "actXlsx");
        add(button("tbTools"), "actTool");
        ModuleIfTrue(*tdm, QString::fromLatin1(user), QStringLiteral("mmViewStock"), &w);
        for (const Case &c : cases) {
            const QString u = QString::fromLatin1(user);
            const bool open = u == "li" ? c.li : u == "all" ? c.all : u == "admin" ? c.admin : c.unknown;
            EXPECT_EQ(items.value(QString::fromLatin1(c.item))->isEnabled(), open) << c.item;
        }
    }
}

TEST_F(RightsTest, SummaryWindowUsesItsOwnKeyBelowItsCommand)
{
    connect();
    makeOperator("wang", {{"mmJXCSUM", 1}});
    TestMenu menu;
    MenuPop(*tdm, QStringLiteral("wang"), &menu.bar);
    // The summary's controls hang below "mmInOutSum"; all refused for this operator.
    const int64_t rows = tdm->fdCon.scalar(
        "SELECT COUNT(*) FROM ZLUSERMODULE WHERE USERCODE='wang' AND UPKEY ="
        " (SELECT MAINKEY FROM ZLFUNMODULE WHERE MODULEENNAME='mmInOutSum')").asInt();
    ASSERT_GT(rows, 0);
    const QString control = tdm->fdCon.scalar(
        "SELECT FIRST 1 MODULEENNAME FROM ZLUSERMODULE WHERE USERCODE='wang' AND UPKEY ="
        " (SELECT MAINKEY FROM ZLFUNMODULE WHERE MODULEENNAME='mmInOutSum')").asString().trimmed();
    QWidget win;
    auto *b = new QPushButton(&win);
    b->setObjectName(control);
    ModuleIfTrue(*tdm, QStringLiteral("wang"), QStringLiteral("mmInOutSum"), &win);
    EXPECT_FALSE(b->isEnabled());
}

TEST_F(RightsTest, UnreadableRightsKeepEverythingClosed)
{
    // Three ways of not knowing an operator's rights: no database, no rows, no operator at all.
    struct Case
    {
        const char *label;
        bool connected;
        QString user;
    };
    for (const Case &c : {Case{"no connection", false, "zhang"}, Case{"no rows", true, "ghost"},
                          Case{"no operator", true, ""}}) {
        SCOPED_TRACE(c.label);
        if (c.connected && !tdm->fdCon.isOpen())
            connect();
        TestMenu menu;
        MenuPop(*tdm, c.user, &menu.bar);
        EXPECT_FALSE(UserRightsLoaded(*tdm));
        EXPECT_FALSE(menu.enabled("mmSXCH"));
        EXPECT_FALSE(menu.enabled("mmSysSet"));
        EXPECT_FALSE(menu.enabled("mmDaySaleReport"));
        // The rights-free commands and the top-level menus stay usable.
        EXPECT_TRUE(menu.enabled("mmClose"));
        EXPECT_TRUE(menu.enabled("mmOut"));
        EXPECT_TRUE(menu.enabled("N38"));

        TestWindow win;
        ModuleIfTrue(*tdm, c.user, QStringLiteral("mmSXCH"), &win.w);
        EXPECT_FALSE(win.btnAdd->isEnabled());
        EXPECT_FALSE(win.btnDel->isEnabled());
        EXPECT_FALSE(win.actPrint->isEnabled());
        EXPECT_TRUE(win.btnClose->isEnabled());
    }
}

TEST_F(RightsTest, LaterLoadReplacesTheCaches)
{
    connect();
    makeOperator("zhang", {{"mmSXCH", 1}});
    makeOperator("li", {});
    TestMenu first;
    MenuPop(*tdm, QStringLiteral("zhang"), &first.bar);
    ASSERT_TRUE(UserRightsLoaded(*tdm));
    const int rows = tdm->FDMemRight.recordCount();
    // A failed load must not leave the previous operator's rights behind.
    tdm->fdCon.close();
    TestMenu second;
    MenuPop(*tdm, QStringLiteral("li"), &second.bar);
    EXPECT_GT(rows, 0);
    EXPECT_FALSE(UserRightsLoaded(*tdm));
    EXPECT_FALSE(second.enabled("mmSXCH"));
}
