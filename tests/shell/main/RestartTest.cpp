// "重启软件": the exit dialog decides; "X" cancels the restart, any other answer closes the
// connection, starts a new copy and ends this one.
#include "core/dm/DmFixture.h"
#include "core/MainForm.h"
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

TEST_F(RestartTest, ExitStartsANewCopyAndEndsThisOne)
{
    RegisterShellWindows();
    RegisterCloseQuery([] { return true; });    // "直接退出"
    ASSERT_TRUE(RunRegisteredCommand(QStringLiteral("N9")));
    EXPECT_EQ(started, QStringList{QCoreApplication::applicationFilePath() + QLatin1Char('|')});
    EXPECT_TRUE(TerminateRequested());
    EXPECT_FALSE(tdm->fdCon.isOpen());
    EXPECT_FALSE(main.widget.isVisible());
}

} // namespace
