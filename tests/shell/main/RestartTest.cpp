// "重启软件": the exit dialog decides; "X" cancels the restart, any other answer detaches every
// attachment of this process, starts a new copy and ends this one.
#include "support/DmFixture.h"
#include "core/BackgroundTotals.h"
#include "core/MainForm.h"
#include "platform/db/Transaction.h"
#include "shell/Restart.h"
#include "shell/ShellRegistry.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>

namespace {

class FakeMainWidget : public QWidget
{
protected:
    void closeEvent(QCloseEvent *e) override
    {
        const std::function<bool()> query = CloseQuery();
        e->setAccepted(!query || query());
    }
};

class FakeMain : public IMainForm
{
public:
    QWidget *ShowMPIForm(const QString &) override { return nullptr; }
    void CloseMPISheet(QWidget *) override {}
    QAction *MenuItem(const QString &) const override { return nullptr; }
    QWidget *MainWidget() override { return &widget; }
    FakeMainWidget widget;
};

class RestartTest : public DmTest
{
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        connect();
        SetMainForm(&main);
        main.widget.show();
        shell::SetRestartLauncher([this](const QString &program, const QStringList &args) {
            started << program + QLatin1Char('|') + args.join(' ');
            return true;
        });
    }
    void TearDown() override
    {
        shell::SetRestartLauncher({});
        SetMainForm(nullptr);
        ClearRegistry();
        DmTest::TearDown();
    }
    FakeMain main;
    QStringList started;
};

TEST_F(RestartTest, KeepRunningCancelsTheRestart)
{
    RegisterShellWindows();
    for (const char *cmd : {"mmBackup", "mmRest", "N9", "mmOut"})
        EXPECT_TRUE(IsCommandRegistered(QString::fromLatin1(cmd))) << cmd;

    RegisterCloseQuery([] { return false; });   // "X" in the exit dialog
    ASSERT_TRUE(RunRegisteredCommand(QStringLiteral("N9")));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_FALSE(TerminateRequested());
    EXPECT_TRUE(tdm->fdCon.isOpen());
    EXPECT_TRUE(main.widget.isVisible());
}

// The user attachments to the set, seen from a connection of the test's own.
int attachments(const db::ConnectParams &where)
{
    db::Connection probe;
    probe.open(where);
    db::Transaction t(probe);
    const int n = int(probe.scalar("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG=0").asInt());
    t.commit();
    return n - 1;
}

TEST_F(RestartTest, ExitStartsANewCopyAndEndsThisOne)
{
    // A list's footer totals keep a connection of their own open in their thread.
    const db::ConnectParams where = tdm->fdCon.params();
    BackgroundTotals totals;
    totals.start(where, "SELECT COUNT(*) FROM RDB$DATABASE", {}, {"N"});
    ASSERT_TRUE(totals.wait(10000));
    ASSERT_EQ(attachments(where), 2);

    RegisterShellWindows();
    RegisterCloseQuery([] { return true; });    // "直接退出"
    ASSERT_TRUE(RunRegisteredCommand(QStringLiteral("N9")));
    EXPECT_EQ(started, QStringList{QCoreApplication::applicationFilePath() + QLatin1Char('|')});
    EXPECT_TRUE(TerminateRequested());
    EXPECT_FALSE(tdm->fdCon.isOpen());
    EXPECT_EQ(attachments(where), 0);
    EXPECT_FALSE(main.widget.isVisible());

    // Totals asked for afterwards connect again.
    totals.start(where, "SELECT COUNT(*) FROM RDB$DATABASE", {}, {"N"});
    EXPECT_TRUE(totals.wait(10000));
}

} // namespace
