// scripts/lanserver.sh start says "listening" only once the service it started accepts
// connections: a "listening on" line seen earlier (the previous run's output, or a line written
// before the port is open) is not taken for it. scripts/fbserver.sh starts again right after its
// server was killed, while the dead server is still a zombie.
#include "support/rules/FbServer.h"
#include "support/rules/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcessEnvironment>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kPassword = QStringLiteral("lan-start-pw-0123");

TEST(LanServerStart, SaysListeningOnlyOnceTheServiceAccepts)
{
    const QString service = lztest::builtAppDir() + QStringLiteral("lzerp-service");
    ASSERT_TRUE(QFileInfo(service).isExecutable()) << "build the target lzerp-service first";
    QTemporaryDir inst, bin;
    ASSERT_TRUE(inst.isValid() && bin.isValid());

    // What the previous run left, and a service that is slow to open its port after the line.
    {
        QFile out(inst.path() + QStringLiteral("/lzerp-service.out"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("lzerp-service listening on 127.0.0.1:9290\n");
    }
    const QString slow = bin.path() + QStringLiteral("/slow-service");
    {
        QFile f(slow);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\necho 'lzerp-service listening on 127.0.0.1:0'\nsleep 2\nexec '%1' \"$@\"\n")
                    .arg(service)
                    .toUtf8());
    }
    ASSERT_TRUE(QFile::setPermissions(slow, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcessEnvironment env;
    env.insert(QStringLiteral("LZERP_SERVICE"), slow);
    const auto lanserver = [&](const QStringList &args, QString *out) {
        return lztest::RunScript(QStringLiteral("lanserver.sh"), args, out, env, lztest::PasswordLine(kPassword));
    };
    QString out;
    int rc = -1;
    quint16 svcPort = 0;
    for (int attempt = 0; attempt < 3 && rc != 0; ++attempt) {
        const int fbPort = lztest::FreePort();
        do
            svcPort = quint16(lztest::FreePort());
        while (svcPort == fbPort);
        rc = lanserver({QStringLiteral("start"), inst.path(), QString::number(fbPort), QString::number(svcPort)}, &out);
    }
    EXPECT_EQ(rc, 0) << out.toStdString();
    if (rc == 0) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, svcPort);
        EXPECT_TRUE(probe.waitForConnected(5000)) << "told listening, yet " << probe.errorString().toStdString()
                                                  << "\n" << out.toStdString();
        probe.abort();
        QString stopped;
        EXPECT_EQ(lanserver({QStringLiteral("stop"), inst.path()}, &stopped), 0) << stopped.toStdString();
    }
    QString retired;
    EXPECT_EQ(lztest::RunScript(QStringLiteral("fbserver.sh"), {QStringLiteral("retire"), inst.path()}, &retired), 0)
        << retired.toStdString();
}

// The state letter of a process ('Z' for a zombie), 0 when there is none.
char processState(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(") ");
    return close < 0 ? 0 : line.at(close + 2);
}

TEST(LanServerStart, StartsRightAfterTheServerWasKilled)
{
    QTemporaryDir inst;
    ASSERT_TRUE(inst.isValid());
    pid_t dead = 0;
    // Whatever the outcome: the zombie reaped (its account is not free before), the instance retired.
    struct Retire
    {
        const QTemporaryDir &inst;
        const pid_t &dead;
        ~Retire()
        {
            if (dead > 0)
                ::waitpid(dead, nullptr, 0);
            QString out;
            EXPECT_EQ(lztest::RunScript(QStringLiteral("fbserver.sh"), {QStringLiteral("retire"), inst.path()}, &out), 0)
                << out.toStdString();
        }
    } retire{inst, dead};
    const auto start = [&](QString *out) {
        int rc = -1;
        for (int attempt = 0; attempt < 3 && rc != 0; ++attempt)
            rc = lztest::RunScript(QStringLiteral("fbserver.sh"),
                                   {QStringLiteral("start"), inst.path(), QString::number(lztest::FreePort())}, out,
                                   QProcessEnvironment(), lztest::PasswordLine(kPassword));
        return rc;
    };

    // The server is left to this process when the script ends, and this process does not reap it:
    // killed, it stays a zombie, as under a parent that never waits (a container's first process).
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    QString out;
    const int started = start(&out);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_EQ(started, 0) << out.toStdString();
    QFile pidFile(inst.path() + QStringLiteral("/firebird.pid"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t server = pid_t(pidFile.readAll().trimmed().toInt());
    pidFile.close();
    ASSERT_GT(server, 0);
    ASSERT_EQ(::kill(server, SIGKILL), 0);
    dead = server;
    // A hang guard, no more.
    for (int i = 0; i < 1000 && processState(dead) != 'Z'; ++i)
        ::usleep(10000);
    ASSERT_EQ(processState(dead), 'Z');

    EXPECT_EQ(start(&out), 0) << out.toStdString();
}

} // namespace
