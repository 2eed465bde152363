/*
 * Ties command names to actions on the running program: backup, restore, restart and exit. The
 * backup and restore commands hand over a file chooser as a callback instead of a finished path,
 * and both choosers start in the same Backup folder. A restart runs in a fixed order: window,
 * connection, launcher, termination. The launcher sits in one static that SetRestartLauncher
 * swaps.
 */
#include "BackupRegistry.h"

#include "Backup.h"
#include "Unit_Close.h"
#include "core/AppTerminate.h"
#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/UnitDm.h"
#include "platform/sys/ProgramDir.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QProcess>
#include <QWidget>

namespace shell {

namespace {

QWidget *dialogParent()
{
    IMainForm *main = MainForm();
    return main ? main->MainWidget() : nullptr;
}

QString backupDir()
{
    const QString app = strAppPath.isEmpty() ? sys::programDir() : strAppPath;
    return (app.endsWith(QLatin1Char('/')) ? app : app + QLatin1Char('/')) + QStringLiteral("Backup");
}

QString chooseBackupTarget()
{
    // During shutdown no dialog opens; the empty path is the same result a cancelled dialog gives.
    if (TerminateRequested())
        return {};
    return QFileDialog::getSaveFileName(dialogParent(), QStringLiteral("备份当前帐套"), backupDir(),
                                        QStringLiteral("沐森软件账套文件 (*.fbz)"));
}

QString chooseRestoreSource()
{
    if (TerminateRequested())
        return {};
    return QFileDialog::getOpenFileName(dialogParent(), QStringLiteral("恢复当前帐套文件"), backupDir(),
                                        QStringLiteral("沐森软件账套文件 (*.fdb *.fbz)"));
}

// The new copy passes the single-instance check only once this copy has ended and released it,
// so it is started by a small waiter that lets this process go first (bounded to one minute).
bool launchAfterExit(const QString &program, const QStringList &args)
{
    // After -c and the script, sh takes "lzrestart" as $0, the process id as $1 and the program
    // with its arguments after that. kill -0 only tests whether the process exists; 600 turns of
    // 0.1 s make the minute, after which the program starts anyway. shift drops the id so that
    // exec sees just the command.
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
    // Starts out empty, and an empty std::function tests false, which makes RestartProgram use
    // launchAfterExit.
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
    // close() returns false when the window refuses to close. This test comes before the
    // connection is closed, so a cancelled restart leaves the session usable.
    if (main && main->MainWidget() && !main->MainWidget()->close())
        return;   // the operator kept the program running
    if (dm)
        dm->fdCon.close();
    const QString program = QCoreApplication::applicationFilePath();
    if (launcher())
        launcher()(program, {});
    else
        launchAfterExit(program, {});
    RequestTerminate();
}

} // namespace shell

void RegisterBackupCommands()
{
    RegisterCommand(QStringLiteral("mmBackup"), [] { shell::BackupCurrentSet(shell::chooseBackupTarget); });
    RegisterCommand(QStringLiteral("mmRest"), [] { shell::RestoreCurrentSet(shell::chooseRestoreSource); });
    RegisterCommand(QStringLiteral("N9"), [] { shell::RestartProgram(); });
    RegisterCommand(QStringLiteral("mmOut"), [] {
        if (IMainForm *main = MainForm())
            if (QWidget *w = main->MainWidget())
                w->close();
    });
    RegisterCloseQuery(&CloseMainWindowQuery);
}
