// What the embedded engine would otherwise do to the process around it: take over SIGTERM and
// SIGINT, hand its open files (and the lock on the database file) to every program started
// afterwards, and refuse non-ASCII file names under a locale that is not UTF-8. Each case should
// meet the engine before anything else in its process does (ctest runs every case on its own).
#include "platform/db/Connection.h"

#include <QProcess>
#include <QTemporaryDir>
#include <clocale>
#include <csignal>
#include <gtest/gtest.h>

namespace {

volatile sig_atomic_t g_received = 0;
void onSignal(int sig) { g_received = sig; }

db::ConnectParams freshDatabase(const QTemporaryDir &dir, const QString &file)
{
    db::ConnectParams p;
    p.database = dir.filePath(file);
    db::Connection::createDatabase(p, 16384, QStringLiteral("UNICODE_FSS"));
    return p;
}

} // namespace

TEST(EngineProcess, AttachingKeepsTheProgramsSignalHandlers)
{
    struct sigaction mine {}, previous {};
    mine.sa_handler = &onSignal;
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(::sigaction(SIGTERM, &mine, &previous), 0);

    QTemporaryDir dir;
    db::Connection conn;
    conn.open(freshDatabase(dir, QStringLiteral("signals.fdb")));
    struct sigaction now {};
    ::sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, &onSignal);

    // The program's handler decides; the engine does not cut the connection off.
    ::raise(SIGTERM);
    EXPECT_EQ(g_received, SIGTERM);
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT 1 FROM RDB$DATABASE")).asInt(), 1);
    ::sigaction(SIGTERM, &previous, nullptr);
}

TEST(EngineProcess, ProgramsStartedLaterInheritNoEngineFile)
{
    QTemporaryDir dir;
    db::Connection conn;
    const db::ConnectParams p = freshDatabase(dir, QStringLiteral("inherit.fdb"));
    conn.open(p);

    // The descriptors a started shell holds: those it inherited.
    QProcess sh;
    sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("ls -l /proc/$$/fd")});
    ASSERT_TRUE(sh.waitForFinished(10000));
    const QString fds = QString::fromUtf8(sh.readAllStandardOutput());
    EXPECT_FALSE(fds.contains(p.database)) << fds.toStdString();
    EXPECT_FALSE(fds.contains(QStringLiteral("firebird/"))) << fds.toStdString();
    EXPECT_TRUE(conn.isOpen());
}

TEST(EngineProcess, ChineseFileNameUnderTheCLocale)
{
    std::setlocale(LC_ALL, "C");
    QTemporaryDir dir;
    db::Connection conn;
    EXPECT_NO_THROW(conn.open(freshDatabase(dir, QStringLiteral("测试账套.FDB"))));
    EXPECT_TRUE(conn.isOpen());
    std::setlocale(LC_ALL, "");
}
