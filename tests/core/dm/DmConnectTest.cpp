// Connecting the data module in each mode, and what the operator sees when it fails.
#include "support/DmFixture.h"
#include "support/rules/FbServer.h"

#include "core/CommonStream.h"
#include "core/SysSet.h"

#include <QFile>
#include <QTcpServer>

namespace {

// A loopback port on which nothing listens.
int deadPort()
{
    QTcpServer s;
    // Port 0 lets the system choose a free port.
    s.listen(QHostAddress::LocalHost, 0);
    // Has to be read before close(), because a server that is not listening reports port 0.
    const int port = s.serverPort();
    s.close();
    return port;
}

} // namespace

TEST_F(DmTest, StandAloneConnectsAndLoadsTheSettings)
{
    int hookCalls = 0;
    // The hook offers the server settings, so a successful connection must not call it.
    tdm->onServerConfigNeeded = [&](int) { ++hookCalls; };

    ASSERT_TRUE(tdm->DataModuleCreate());
    EXPECT_TRUE(tdm->fdCon.isOpen());
    // Stand-alone mode opens the set file directly and leaves the second connection, to the
    // catalogue, closed.
    EXPECT_FALSE(tdm->fdMutilCon.isOpen());
    EXPECT_EQ(tdm->fdCon.params().database, app->dataDir() + "TEST.FDB");
    EXPECT_EQ(strAppPath, app->path());
    // Loading the settings also creates the file when it is missing.
    EXPECT_TRUE(QFile::exists(app->path() + "SysSet.ini"));
    EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
    EXPECT_EQ(hookCalls, 0);
    EXPECT_FALSE(TerminateRequested());
    // No progress window may be left open; the next line shows that one was used.
    EXPECT_EQ(progress->open(), 0);
    EXPECT_EQ(progress->texts().value(0), QStringLiteral("正在连接到账套文件..."));
    EXPECT_EQ(tdm->fdCon.fetchMode(), db::FetchMode::All);
}

TEST_F(DmTest, OnDemandFetchingFollowsIPage)
{
    {
        // The inner block closes the file, so the setting is on disk before DataModuleCreate reads
        // it.
        QFile f(app->path() + "SysSet.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[SysSet]\r\niPage=1\r\n");
    }
    ASSERT_TRUE(tdm->DataModuleCreate());
    EXPECT_EQ(iPage, 1);
    // Only the main connection follows iPage; the three queries below keep fetching all rows.
    EXPECT_EQ(tdm->fdCon.fetchMode(), db::FetchMode::OnDemand);
    EXPECT_EQ(tdm->fdBase.fetchMode(), db::FetchMode::All);
    EXPECT_EQ(tdm->fdCommon.fetchMode(), db::FetchMode::All);
    EXPECT_EQ(tdm->fdCommon2.fetchMode(), db::FetchMode::All);
}

TEST_F(DmTest, MissingSetFileIsRefusedBeforeAnythingIsShown)
{
    // No set file has this name, so the check fails before any connection is tried.
    strDBName = QStringLiteral("NOSUCHSET");
    bool hookCalled = false;
    tdm->onServerConfigNeeded = [&](int) { hookCalled = true; };

    EXPECT_FALSE(tdm->DataModuleCreate());
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_EQ(msgs->last().kind, MsgKind::Err);
    EXPECT_EQ(msgs->last().msg, QStringLiteral("账套文件不存在，不能启动应用程序！"));
    EXPECT_EQ(msgs->last().title, QStringLiteral("错误提示"));
    // No progress window was even started, unlike in the case of a damaged file.
    EXPECT_EQ(progress->begun(), 0);
    EXPECT_TRUE(TerminateRequested());
    EXPECT_FALSE(hookCalled);
    EXPECT_FALSE(tdm->fdCon.isOpen());
    // InitVar did not run: nothing of SysSet.ini was written.
    EXPECT_FALSE(QFile::exists(app->path() + "SysSet.ini"));
}

TEST_F(DmTest, DamagedSetFileReportsTheDriverText)
{
    {
        QFile f(app->dataDir() + "BAD.FDB");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file exists, so it passes the first check and fails only when it is opened as a
        // database.
        f.write(QByteArray(4096, 'x'));
    }
    strDBName = QStringLiteral("BAD");
    EXPECT_FALSE(tdm->DataModuleCreate());
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_TRUE(msgs->last().msg.startsWith(QStringLiteral("连接到账套文件失败。")));
    // Longer than the fixed opening, so a reason has been added to it.
    EXPECT_GT(msgs->last().msg.size(), QStringLiteral("连接到账套文件失败。").size());
    EXPECT_TRUE(TerminateRequested());
    EXPECT_EQ(progress->open(), 0);
    EXPECT_FALSE(tdm->fdCon.isOpen());
}

TEST(CloudKey, SplitsAtRunsOfWhiteSpaceAndKeepsQuotedItemsWhole)
{
    struct Case { QString text; QStringList items; };
    // Blanks inside quotes do not split, and the quotes themselves disappear. An empty pair still
    // yields an item, and quoted text joins what touches it: x"y z"w becomes the single item xy
    // zw.
    const Case cases[] = {
        {"a b c host pw", {"a", "b", "c", "host", "pw"}},
        {"a  b\tc\r\nhost   pw extra", {"a", "b", "c", "host", "pw", "extra"}},
        {"  a b  ", {"a", "b"}},
        {"a \"b c\" d", {"a", "b c", "d"}},
        {"a \"\" b", {"a", "", "b"}},
        {"x\"y z\"w", {"xy zw"}},
        {"", {}},
        {"   \t ", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitCloudKey(c.text), c.items) << c.text.toStdString();
}

TEST_F(DmTest, ShortCloudKeyIsAClearErrorAndShowsTheKeyDialog)
{
    // Selects the cloud mode, whose connection data come from strUKEY.
    DBType = 912;
    strServerDir = QStringLiteral("/srv/data/");
    // Decodes to four items, one fewer than the shortest complete key.
    strUKEY = StrToBase64(QStringLiteral("one two three 127.0.0.1"));
    int hookMode = 0;
    tdm->onServerConfigNeeded = [&](int mode) { hookMode = mode; };

    try {
        // Called directly, the function throws; DataModuleCreate below turns the same failure into
        // a message, a call of the hook and a request to terminate.
        tdm->ConnToYunFireBird();
        FAIL() << "a key of four items connected";
    } catch (const DmConnectError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("连接到远程服务器失败。")));
        // The message has to give the number of items found. The address in the key contains no 4
        // that could satisfy the check by chance.
        EXPECT_TRUE(e.message().contains('4')) << e.message().toStdString();
    }
    EXPECT_FALSE(tdm->fdCon.isOpen());
    EXPECT_EQ(progress->open(), 0);

    // Drops earlier messages, so the count below belongs to DataModuleCreate alone.
    msgs->clear();
    EXPECT_FALSE(tdm->DataModuleCreate());
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_EQ(msgs->last().kind, MsgKind::Err);
    EXPECT_TRUE(msgs->last().msg.startsWith(QStringLiteral("连接到远程服务器失败。")));
    EXPECT_EQ(hookMode, 912);
    EXPECT_TRUE(TerminateRequested());
}

// LAN mode against a private server on a loopback port: the password comes from SysSet.ini.
class DmLanTest : public DmTest
{
protected:
    void SetUp() override
    {
        // The base comes first, because the files copied below are taken from its data directory.
        DmTest::SetUp();
        server = std::make_unique<lztest::FbServer>(QStringLiteral("s3cret-lan"));
        // The set and the catalogue in the server's data directory, the only one it opens files in.
        strServerDir = server->instDir() + QStringLiteral("/data/");
        for (const char *file : {"TEST.FDB", "MUTILDB.FDB"}) {
            ASSERT_TRUE(QFile::copy(app->dataDir() + file, strServerDir + file)) << file;
            ASSERT_TRUE(lztest::GiveToServer(strServerDir + file)) << file;
        }
        // Selects LAN mode for each test of this class.
        DBType = 929;
    }
    void TearDown() override
    {
        tdm.reset();   // detach before the server goes
        // The server goes before the base cleans up, the reverse of the order in SetUp.
        server.reset();
        DmTest::TearDown();
    }
    std::unique_ptr<lztest::FbServer> server;
};

TEST_F(DmLanTest, ConnectsWithThePasswordOfTheSettingsFile)
{
    // Has to be written before DataModuleCreate, which takes address, port, user and password from
    // this file.
    SaveServerCfg(app->path(), "127.0.0.1", QString::number(server->port()), "SYSDBA",
                  server->password());
    int hookCalls = 0;
    tdm->onServerConfigNeeded = [&](int) { ++hookCalls; };

    ASSERT_TRUE(tdm->DataModuleCreate()) << msgs->texts().join('\n').toStdString();
    // LAN mode opens two databases on the same server: the catalogue and the set itself.
    EXPECT_TRUE(tdm->fdMutilCon.isOpen());
    EXPECT_TRUE(tdm->fdCon.isOpen());
    EXPECT_EQ(tdm->fdCon.params().server, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(tdm->fdCon.params().port, QString::number(server->port()));
    EXPECT_EQ(tdm->fdCon.params().database, strServerDir + "TEST.FDB");
    EXPECT_EQ(tdm->fdMutilCon.params().database, strServerDir + "MUTILDB.FDB");
    EXPECT_EQ(tdm->fdMutilCon.fetchMode(), db::FetchMode::OnDemand);
    EXPECT_EQ(hookCalls, 0);
    EXPECT_EQ(msgs->count(), 0);
    EXPECT_TRUE(progress->texts().contains(QStringLiteral("正在连接到账套...")));
    // The set really is reachable through the server, over an encrypted connection.
    EXPECT_FALSE(tdm->fdCon.scalar("SELECT COUNT(*) FROM RDB$DATABASE").isNull());
    // Asks the server about this very connection, so the answer does not depend on client
    // settings.
    EXPECT_EQ(tdm->fdCon.scalar("SELECT RDB$GET_CONTEXT('SYSTEM', 'WIRE_ENCRYPTED') FROM RDB$DATABASE").asString(),
              QStringLiteral("TRUE"));
}

TEST_F(DmLanTest, WrongPasswordOrDeadPortFailsWithTheServerDialog)
{
    struct Case { QString port; QString password; };
    // Each case has one thing wrong: first the password with the right port, then the port with
    // the right password.
    const Case cases[] = {
        {QString::number(server->port()), QStringLiteral("wrong")},
        {QString::number(deadPort()), server->password()},
    };
    for (const Case &c : cases) {
        SaveServerCfg(app->path(), "127.0.0.1", c.port, "SYSDBA", c.password);
        msgs->clear();
        // The request to terminate and CompanyName are global; left over from the first case, they
        // would distort the checks of the second.
        ClearTerminateRequest();
        CompanyName.clear();
        // A fresh module for each case, so no connection or state carries over from the one
        // before.
        Tdm module;
        int hookMode = 0;
        module.onServerConfigNeeded = [&](int mode) { hookMode = mode; };

        EXPECT_FALSE(module.DataModuleCreate());
        ASSERT_EQ(msgs->count(), 1);
        const QString text = msgs->last().msg;
        EXPECT_TRUE(text.startsWith(QStringLiteral("连接到远程服务器失败。"))) << text.toStdString();
        // The fixed opening must be followed by the actual reason.
        EXPECT_GT(text.size(), QStringLiteral("连接到远程服务器失败。").size());
        EXPECT_EQ(msgs->last().title, QStringLiteral("错误提示"));
        // The hook receives the mode, so the dialog that fits LAN mode can be shown.
        EXPECT_EQ(hookMode, 929);
        EXPECT_TRUE(TerminateRequested());
        // Neither connection may stay open after the failure, not even the one tried first.
        EXPECT_FALSE(module.fdCon.isOpen());
        EXPECT_FALSE(module.fdMutilCon.isOpen());
        EXPECT_TRUE(CompanyName.isEmpty()); // the settings were not loaded
    }
}
