#include "shell/Restart.h"

#include "core/AppTerminate.h"
#include "core/MainForm.h"
#include "core/UnitDm.h"

#include <QCoreApplication>
#include <QProcess>
#include <QWidget>

namespace shell {

namespace {

// The new copy passes the single-instance check and opens the set only once this copy has
// ended, so it is started by a small waiter that lets this process go first (bounded to one
// minute).
bool launchAfterExit(const QString &program, const QStringList &args)
{
    QStringList shArgs{QStringLiteral("-c"),
                       QStringLiteral("i=0; while kill -0 \"$1\" 2>/dev/null && [ $i -lt 600 ]; do "
                                      "sleep 0.1; i=$((i+1)); done; shift; exec \"$@\""),
                       QStringLiteral("lzrestart"),
                       QString::number(QCoreApplication::applicationPid()), program};
    shArgs += args;
    return QProcess::startDetached(QStringLiteral("/bin/sh"), shArgs);
}

ProgramLauncher &launcher()
{
    static ProgramLauncher l;
    return l;
}

} // namespace

ProgramLauncher SetRestartLauncher(ProgramLauncher l)
{
    ProgramLauncher previous = launcher();
    launcher() = std::move(l);
    return previous;
}

void RestartProgram()
{
    IMainForm *main = MainForm();
    if (main && main->MainWidget() && !main->MainWidget()->close())
        return;   // the operator kept the program running
    if (dm)
        dm->DisconnectAll();
    const QString program = QCoreApplication::applicationFilePath();
    if (launcher())
        launcher()(program, {});
    else
        launchAfterExit(program, {});
    RequestTerminate();
}

} // namespace shell
