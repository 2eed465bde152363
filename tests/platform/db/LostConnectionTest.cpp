// A server that dies under a workstation's connection: whatever the workstation tries next, a
// statement, a query, the commit of the work under way, reads as the one lost connection, in
// Chinese, whichever code the client library reports it with.
#include "support/rules/FbServer.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/types.h>

namespace {

const QString kLost = QStringLiteral("数据库操作失败：与数据库的连接已中断，请检查网络或服务器后重新启动软件。\n详细信息：");

// The server's process as its script recorded it.
pid_t serverPid(const lztest::FbServer &server)
{
    QFile f(server.instDir() + QStringLiteral("/firebird.pid"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return pid_t(f.readAll().trimmed().toLongLong());
}

// Gone or a zombie: its sockets are closed either way.
bool dead(pid_t pid)
{
    QFile st(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!st.open(QIODevice::ReadOnly))
        return true;
    const QByteArray s = st.readAll();
    const int close = s.lastIndexOf(')');
    return close >= 0 && s.mid(close + 2, 1) == "Z";
}

} // namespace

TEST(Lan, ALostConnectionReadsTheSameWhateverComesNext)
{
    QString why;
    auto server = lztest::TryStartServer(&why);
    if (!server)
        GTEST_SKIP() << why.toStdString();
    const db::ConnectParams p = lztest::CreateServedDatabase(*server, QStringLiteral("LOST"));

    db::Connection c;
    c.open(p);
    c.execute("CREATE TABLE N (ID INTEGER NOT NULL PRIMARY KEY, AMT NUMERIC(18,4))");
    c.execute("INSERT INTO N VALUES (1, 5)");
    // Work under way, as an audit has it: a transaction with a change and an open cursor.
    db::Transaction work(c);
    c.execute("UPDATE N SET AMT = AMT + 1 WHERE ID = 1");
    db::Query rows(c, "SELECT ID, AMT FROM N");
    rows.open();

    const pid_t pid = serverPid(*server);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    for (int i = 0; i < 500 && !dead(pid); ++i)
        QThread::msleep(10);
    ASSERT_TRUE(dead(pid));

    const struct
    {
        const char *step;
        std::function<void()> run;
    } steps[] = {
        {"a statement in the work", [&] { c.execute("UPDATE N SET AMT = AMT + 1 WHERE ID = 1"); }},
        {"a query in the work", [&] { c.scalar("SELECT AMT FROM N WHERE ID = 1"); }},
        {"the same statement again", [&] { c.execute("UPDATE N SET AMT = AMT + 1 WHERE ID = 1"); }},
        {"the commit", [&] { work.commit(); }},
        {"a statement after it", [&] { c.execute("UPDATE N SET AMT = 0"); }},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        try {
            s.run();
            ADD_FAILURE() << "no error";
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.isNetwork()) << e.message().toStdString();
            EXPECT_TRUE(e.operatorText().startsWith(kLost)) << e.operatorText().toStdString();
        }
    }
}
