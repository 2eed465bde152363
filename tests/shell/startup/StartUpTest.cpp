// The start-up steps: one copy per machine, the screen notice, the mode and the ways the
// sequence ends before a login.
#include "StartupFixture.h"

#include "core/SysSet.h"
#include "platform/sys/SingleInstance.h"
#include "core/MainForm.h"
#include "shell/AccountSets.h"
#include "shell/ShellRegistry.h"
#include "shell/StartUp.h"
#include "shell/UnitMain.h"
#include "shell/Unit_Close.h"
#include "shell/Unit_Login.h"
#include "shell/Unit_MultiDB.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QUuid>

using namespace shell;

class StartUpSeqTest : public StartupTest {};

TEST_F(StartUpSeqTest, SecondCopyIsTurnedAway)
{
    // A name of its own, so a program running on this machine is not disturbed.
    const QString name = "lzErpTest-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    sys::SingleInstance first(name);
    ASSERT_TRUE(AcquireSingleInstance(first));
    EXPECT_EQ(msgs->count(), 0);

    sys::SingleInstance second(name);
    EXPECT_FALSE(AcquireSingleInstance(second));
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_EQ(msgs->last().msg, "应用程序已经运行。 ");
    EXPECT_EQ(msgs->last().title, "友情提示");
    EXPECT_EQ(msgs->last().kind, MsgKind::Tip);
    EXPECT_TRUE(first.isLocked());   // the first copy keeps running undisturbed

    // Once the first copy is gone, a new start proceeds.
    first.unlock();
    sys::SingleInstance third(name);
    EXPECT_TRUE(AcquireSingleInstance(third));
    EXPECT_EQ(msgs->count(), 1);
}

TEST(StartUpScreen, SmallScreenThreshold)
{
    EXPECT_FALSE(ScreenTooSmall({1024, 768}));
    EXPECT_FALSE(ScreenTooSmall({1920, 1080}));
    EXPECT_TRUE(ScreenTooSmall({1023, 768}));
    EXPECT_TRUE(ScreenTooSmall({1024, 767}));
}

TEST_F(StartUpSeqTest, ModeComesFromSysSet)
{
    DBType = 0;
    ReadStartMode();
    EXPECT_EQ(DBType, kDBTypeLocal);   // no SysSet.ini
    writeIni("Other", "DBType", "929");
    ReadStartMode();
    EXPECT_EQ(DBType, kDBTypeLocal);   // no section SysSet
    writeIni("sysset", "dbtype", "929");
    ReadStartMode();
    EXPECT_EQ(DBType, kDBTypeNet);
}

TEST_F(StartUpSeqTest, UnknownModeEndsBeforeLogin)
{
    writeIni("SysSet", "DBType", "5");
    ReadStartMode();
    EXPECT_FALSE(RunAccountSetManager());
    EXPECT_EQ(msgs->texts(), QStringList{"没有该软件连接类型"});
    EXPECT_TRUE(TerminateRequested());
    // Every later modal window closes at once without a result.
    EXPECT_FALSE(RunLogin());
    bool checked = false;
    SetUpdateCheck([&](const QString &edition) { checked = edition == "erpwtq"; });
    RunUpdateCheck();
    SetUpdateCheck({});
    EXPECT_TRUE(checked);
    EXPECT_EQ(msgs->count(), 1);
}

TEST_F(StartUpSeqTest, MissingSetFileIsReportedByTheDataModule)
{
    strDBName = "Nowhere";
    DBType = kDBTypeLocal;
    QObject owner;
    CreateDataModule(&owner);
    ASSERT_NE(dm, nullptr);
    EXPECT_EQ(msgs->texts(), QStringList{"账套文件不存在，不能启动应用程序！"});
    EXPECT_TRUE(TerminateRequested());
    delete dm;
}

TEST_F(StartUpSeqTest, DataModuleConnectsAndLoadsSettings)
{
    app->makeAccountSet("Shop");
    strDBName = "Shop";
    DBType = kDBTypeLocal;
    QObject owner;
    CreateDataModule(&owner);
    ASSERT_NE(dm, nullptr);
    EXPECT_EQ(msgs->count(), 0);
    EXPECT_TRUE(dm->fdCon.isOpen());
    EXPECT_EQ(LastLoginUser, "admin");   // first-run settings written and loaded
    EXPECT_FALSE(TerminateRequested());
    delete dm;
}

// The whole sequence with its real modal windows: the manager enters the only set, the login
// dialog logs the administrator in, and the main window opens with the home page as its tab.
TEST_F(StartUpSeqTest, FullStartOpensTheHomePage)
{
    {
        db::Connection cat;
        db::ConnectParams p;
        p.database = app->dataDir() + "MUTILDB.FDB";
        cat.open(p);
        ASSERT_TRUE(CreateAccountSet(cat, app->dataDir(), "Shop", ""));
    }
    RegisterShellWindows();
    SetUpdateCheck([](const QString &) {});

    QStringList seen;        // the modal windows met, in order
    QString activeTab;
    QElapsedTimer clock;
    clock.start();
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *mgr = qobject_cast<TfrmSelectDB *>(modal)) {
            seen << "manager";
            mgr->btnLoginClick();
        } else if (auto *login = qobject_cast<TfrmLogin *>(modal)) {
            seen << "login";
            login->btnLoginClick();
        } else if (auto *exitDialog = qobject_cast<TfrmClose *>(modal)) {
            seen << "exit";
            exitDialog->btnExitClick();
        } else if (modal && MainForm()) {
            modal->close();   // the start tip of the first paint
        } else if (MainForm() && activeTab.isEmpty()) {
            if (auto *m = dynamic_cast<TfrmMain *>(MainForm()))
                activeTab = TabWindowClass(m->ActiveForm()) + "/" + QString::number(m->TabForms().size());
            // As the operator ends it: "退出系统", then "直接退出" in the exit dialog (out of
            // this timer's call, so the timer answers the dialog).
            QTimer::singleShot(0, [] { RunRegisteredCommand("mmOut"); });
        } else if (clock.elapsed() > 30000) {
            if (modal)
                modal->close();   // something unexpected: do not hang the test run
            QCoreApplication::quit();
        }
    });
    driver.start(50);

    const int rc = RunStartUp(*qobject_cast<QApplication *>(QCoreApplication::instance()));
    driver.stop();
    SetUpdateCheck({});
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(seen, (QStringList{"manager", "login", "exit"}));
    EXPECT_EQ(activeTab, "TfrmUI/1");
    EXPECT_EQ(strDBName, "Shop");
    EXPECT_EQ(strUserCode, "admin");
    EXPECT_FALSE(TerminateRequested());
    EXPECT_EQ(MainForm(), nullptr);   // freed after the loop
    delete dm;
    ClearRegistry();
}
