// A server that dies under a workstation's connection: whatever the workstation tries next, a
// statement, a query, the commit of the work under way, reads as the one lost connection, in
// Chinese, whichever code the client library reports it with. A commit the server had received
// when it died lost its answer: whether it went through is not known, and the error says so; a
// statement, or a commit that could not be written to a connection already gone, did not.
#include "support/rules/FbServer.h"
#include "support/rules/LockWaits.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <thread>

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

// Kills the server and waits until its sockets are closed.
void killServer(const lztest::FbServer &server)
{
    const pid_t pid = serverPid(server);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    for (int i = 0; i < 500 && !dead(pid); ++i)
        QThread::msleep(10);
    ASSERT_TRUE(dead(pid));
}

} // namespace

TEST(Lan, ACommitTheServerReceivedBeforeItDiedLostItsAnswer)
{
    QString why;
    auto server = lztest::TryStartServer(&why);
    if (!server)
        GTEST_SKIP() << why.toStdString();
    db::ConnectParams p = lztest::CreateServedDatabase(*server, QStringLiteral("CUT"));
    p.lockTimeoutSeconds = 600;  // the commit waits in the server until the kill
    db::Connection c, holder, probe;
    c.open(p);
    c.execute("CREATE TABLE N (ID INTEGER NOT NULL PRIMARY KEY)");
    c.execute("CREATE TABLE GATE (ID INTEGER NOT NULL PRIMARY KEY)");
    c.execute("INSERT INTO GATE VALUES (1)");
    // A transaction that asks for it waits, at its commit, for a row another transaction holds.
    c.execute("CREATE TRIGGER HOLD_COMMIT ON TRANSACTION COMMIT AS BEGIN "
              "IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'HOLD') = '1') THEN UPDATE GATE SET ID = ID WHERE ID = 1; END");
    holder.open(p);
    probe.open(p);
    db::Transaction held(holder);
    holder.execute("UPDATE GATE SET ID = ID WHERE ID = 1");

    const qint64 id = lztest::AttachmentId(c);
    const qint64 before = lztest::LockWaitsOf(probe, id).waits;
    db::Transaction work(c);
    c.execute("INSERT INTO N VALUES (1)");
    c.execute("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'HOLD', '1') FROM RDB$DATABASE");
    std::optional<db::Error> atCommit;
    std::thread committing([&] {
        try {
            work.commit();
        } catch (const db::Error &e) {
            atCommit = e;
        }
    });
    for (int i = 0; i < 30000 && lztest::LockWaitsOf(probe, id).waits == before; ++i)
        QThread::msleep(2);
    killServer(*server);
    committing.join();

    ASSERT_TRUE(atCommit) << "the commit went through";
    EXPECT_TRUE(atCommit->isNetwork()) << atCommit->message().toStdString();
    EXPECT_TRUE(atCommit->isAnswerLost()) << atCommit->message().toStdString();
    // The work after it fails before anything is sent for a commit: a plain lost connection.
    try {
        c.execute("INSERT INTO N VALUES (2)");
        ADD_FAILURE() << "no error";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.isNetwork()) << e.message().toStdString();
        EXPECT_FALSE(e.isAnswerLost());
    }
}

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

    killServer(*server);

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
            // Sent on a connection known to be gone, the commit never left: a plain failure.
            EXPECT_FALSE(e.isAnswerLost()) << e.message().toStdString();
        }
    }
}
