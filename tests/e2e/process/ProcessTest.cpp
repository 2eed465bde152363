// The program as a process: restart with a list open, the termination signals, a start after a
// forced kill, and a set with a Chinese name under a locale that is not UTF-8. Each case runs
// the built driver (worker/ShellDriver.cpp: the program's own main() with a scripted operator)
// on a private program directory and reads the log its copies write.
#include "platform/db/Connection.h"
#include "support/QtPrinters.h"
#include "shell/AccountSets.h"
#include "support/rules/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

// Readable texts in failure messages.

namespace {

// How long a copy of the program may take to reach a step or to end: a hang guard only, far beyond
// what a busy machine needs.
constexpr int kWaitMs = 180000;

struct LogLine
{
    qint64 pid = 0;
    QString event;   // the first word
    QString detail;  // the rest
};

class ProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = std::make_unique<lztest::TempAppDir>();
        ASSERT_TRUE(runtime.isValid());
        logPath = app->path() + "drive.log";
        // A screen of 1366 x 768, as on the workstations (the default would raise the
        // small-screen notice).
        screenConfig = app->path() + "screen.json";
        QFile cfg(screenConfig);
        ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
        cfg.write(R"({"screens":[{"name":"s","x":0,"y":0,"width":1366,"height":768}]})");
    }

    void TearDown() override
    {
        if (HasFailure())
            std::cerr << "driver log:\n" << QString::fromUtf8([this] {
                QFile f(logPath);
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            }()).toStdString();
        // A copy that outlived its case (a restarted one the case gave up on) is ended by its id.
        for (qint64 pid : pids())
            if (pid != 0 && ::kill(pid_t(pid), 0) == 0)
                ::kill(pid_t(pid), SIGKILL);
        if (proc) {
            proc->kill();
            proc->waitForFinished(5000);
        }
        for (qint64 pid : updaterPids())
            ::kill(pid_t(pid), SIGKILL);
    }

    // The stand-in updaters started so far (each writes its process id on start).
    QList<qint64> updaterPids() const
    {
        QList<qint64> out;
        QFile f(app->path() + "updater.pids");
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &l : f.readAll().split('\n'))
                if (l.trimmed().toLongLong() > 0)
                    out << l.trimmed().toLongLong();
        return out;
    }

    void makeSet(const QString &name)
    {
        db::Connection cat;
        db::ConnectParams p;
        p.database = app->dataDir() + "MUTILDB.FDB";
        cat.open(p);
        ASSERT_TRUE(shell::CreateAccountSet(cat, app->dataDir(), name, QString()));
    }

    // Starts the driver with the plan; `extra` adds to or replaces the environment.
    void start(const QString &plan, const QStringList &extra = {})
    {
        proc = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LZERP_HOME", app->path());
        env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + screenConfig);
        // The single-instance lock of this case only: cases run side by side.
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("LZ_DRIVE_LOG", logPath);
        env.insert("LZ_DRIVE_PLAN", plan);
        for (const QString &kv : extra)
            env.insert(kv.section('=', 0, 0), kv.section('=', 1));
        proc->setProcessEnvironment(env);
        proc->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc->setStandardOutputFile(QProcess::nullDevice());
        proc->start(QStringLiteral(LZ_BUILD_DIR) + "/tests/lz_shell_driver", QStringList{});
        ASSERT_TRUE(proc->waitForStarted(10000));
    }

    QList<LogLine> lines() const
    {
        QList<LogLine> out;
        QFile f(logPath);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QString &l : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)) {
            LogLine line;
            line.pid = l.section(' ', 0, 0).toLongLong();
            line.event = l.section(' ', 1, 1);
            line.detail = l.section(' ', 2);
            out << line;
        }
        return out;
    }

    QList<qint64> pids() const
    {
        QList<qint64> out;
        for (const LogLine &l : lines())
            if (!out.contains(l.pid))
                out << l.pid;
        return out;
    }

    // The events of one copy, "event detail" each.
    QStringList eventsOf(qint64 pid) const
    {
        QStringList out;
        for (const LogLine &l : lines())
            if (l.pid == pid)
                out << (l.detail.isEmpty() ? l.event : l.event + ' ' + l.detail);
        return out;
    }

    QStringList messages() const
    {
        QStringList out;
        for (const LogLine &l : lines())
            if (l.event == "msg")
                out << l.detail;
        return out;
    }

    bool waitForEvent(qint64 pid, const QString &event, int ms)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            for (const LogLine &l : lines())
                if (l.pid == pid && l.event == event)
                    return true;
            if (t.elapsed() > ms)
                return false;
            QThread::msleep(50);
        }
    }

    // The set can be opened by another process now: nothing holds it any more.
    void expectSetFree(const QString &name)
    {
        db::Connection c;
        db::ConnectParams p;
        p.database = app->dataDir() + name + ".FDB";
        EXPECT_NO_THROW(c.open(p));
    }

    std::unique_ptr<lztest::TempAppDir> app;
    QTemporaryDir runtime;
    QString logPath;
    QString screenConfig;
    std::unique_ptr<QProcess> proc;
};

// "重启软件" with a bill list open: the list's footer totals hold an attachment of their own,
// and the new copy must still open the set and reach the login.
TEST_F(ProcessTest, RestartWithAListOpenReachesTheLoginOfTheSameSet)
{
    makeSet("Shop");
    start("restart");
    ASSERT_TRUE(proc->waitForFinished(kWaitMs));
    EXPECT_EQ(proc->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc->exitCode(), 0);
    const qint64 old = pids().value(0);
    const QStringList before = eventsOf(old);
    ASSERT_EQ(before.size(), 7);
    EXPECT_EQ(before.mid(0, 4), (QStringList{"start", "manager", "login Shop", "main"}));
    // The list's totals had an attachment of their own when the restart began.
    ASSERT_TRUE(before.at(4).startsWith("ready "));
    EXPECT_GE(before.at(4).section(' ', 1).toInt(), 2);
    EXPECT_EQ(before.mid(5), (QStringList{"restarting", "exit 0"}));

    // The new copy: the same set, up to the login, and no message on the way.
    QElapsedTimer t;
    t.start();
    while (pids().size() < 2 && t.elapsed() < kWaitMs)
        QThread::msleep(100);
    ASSERT_EQ(pids().size(), 2);
    const qint64 copy = pids().at(1);
    ASSERT_TRUE(waitForEvent(copy, "exit", kWaitMs));
    EXPECT_EQ(eventsOf(copy), (QStringList{"start", "manager", "login Shop", "exit 0"}));
    EXPECT_EQ(messages(), QStringList{});
}

// A termination signal (logout, shutdown, a closed terminal, Ctrl+C) ends the program as
// "直接退出" does: no question, the list window closed (its grid layout saved), the set detached,
// exit code 0. The engine's own handler would cut the set off and leave the window up.
TEST_F(ProcessTest, TerminationSignalsExitDirectly)
{
    makeSet("Shop");
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sig);
        QFile::remove(logPath);
        QDir(app->path() + "GridDB").removeRecursively();
        QDir(app->path()).mkpath("GridDB");
        start("stay");
        const qint64 pid = proc->processId();
        ASSERT_TRUE(waitForEvent(pid, "ready", kWaitMs));
        ::kill(pid_t(pid), sig);
        ASSERT_TRUE(proc->waitForFinished(kWaitMs));
        EXPECT_EQ(proc->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(proc->exitCode(), 0);
        EXPECT_EQ(eventsOf(pid).mid(4), (QStringList{"ready 2", "exit 0"}));
        EXPECT_EQ(messages(), QStringList{});
        EXPECT_FALSE(QDir(app->path() + "GridDB").entryList(QDir::Files).isEmpty());
        expectSetFree("Shop");
    }
}

// A copy killed outright (SIGKILL) leaves nothing behind that keeps the next start from the
// set: the single-instance lock and the engine's locks die with it, and a program it started
// (here an updater whose download hangs) holds none of its descriptors.
TEST_F(ProcessTest, AForcedKillLeavesTheSetToTheNextStart)
{
    makeSet("Shop");
    const QString updater = app->path() + "lzUpdataApp";
    {
        QFile f(updater);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Far longer than the next start takes, however busy the machine: the test ends it.
        f.write("#!/bin/sh\necho $$ >> \"$LZERP_HOME/updater.pids\"\nexec sleep 600\n");
    }
    QFile::setPermissions(updater, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    start("stay");
    const qint64 pid = proc->processId();
    ASSERT_TRUE(waitForEvent(pid, "ready", kWaitMs));
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(proc->waitForFinished(kWaitMs));

    QElapsedTimer t;
    t.start();
    start("login");
    const qint64 next = proc->processId();
    ASSERT_TRUE(proc->waitForFinished(kWaitMs));
    EXPECT_EQ(eventsOf(next), (QStringList{"start", "manager", "login Shop", "exit 0"}))
        << "after " << t.elapsed() << " ms";
    EXPECT_EQ(messages(), QStringList{});
    // The killed copy's updater still runs while the next copy has the set.
    ASSERT_FALSE(updaterPids().isEmpty());
    EXPECT_EQ(::kill(pid_t(updaterPids().first()), 0), 0);
}

// A session locale that is not UTF-8 ("C") changes nothing: a set with a Chinese name is made
// from the account-set manager and opened up to the login.
TEST_F(ProcessTest, ChineseSetNameUnderTheCLocale)
{
    start("login", {"LANG=C", "LC_ALL=C", "LZ_DRIVE_NEWSET=测试账套"});
    const qint64 pid = proc->processId();
    ASSERT_TRUE(proc->waitForFinished(kWaitMs));
    EXPECT_EQ(eventsOf(pid), (QStringList{"start", "manager", "msg 友情提示|建立账套成功。", "manager",
                                          "login 测试账套", "exit 0"}));
    EXPECT_TRUE(QFile::exists(app->dataDir() + "测试账套.FDB"));
}

} // namespace
