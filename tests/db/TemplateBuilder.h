// The build's template builder (tools/lzmkdb), run by the tests of this folder.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace dbtest {

// Runs the builder; returns its exit code and fills `err` with what it printed.
inline int runBuilder(const QStringList &args, QString *err)
{
    QProcess p;
    p.start(QStringLiteral(LZ_BUILD_DIR "/bin/lzmkdb"), args);
    if (!p.waitForFinished(120000))
        return -1;
    if (err)
        *err = QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace dbtest
