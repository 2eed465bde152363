// scripts/lanserver.sh start says "listening" only once the service it started accepts
// connections: a "listening on" line seen earlier (the previous run's output, or a line written
// before the port is open) is not taken for it.
#include "support/rules/FbServer.h"
#include "support/rules/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcessEnvironment>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
        return lztest::RunScript(QStringLiteral("lanserver.sh"), args, out, env);
    };
    QString out;
    int rc = -1;
    quint16 svcPort = 0;
    for (int attempt = 0; attempt < 3 && rc != 0; ++attempt) {
        const int fbPort = lztest::FreePort();
        do
            svcPort = quint16(lztest::FreePort());
        while (svcPort == fbPort);
        rc = lanserver({QStringLiteral("start"), inst.path(), QString::number(fbPort), QString::number(svcPort), kPassword},
                       &out);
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

} // namespace
