/*
 * Binds names to small lambdas in the main window's registry, so no window or dialog is built
 * until its entry is run. Tab windows are handed over as heap objects, while the dialogs created
 * here live on their command's stack and are gone when it returns. Backup and restore are given
 * the file choosers as functions, not a path chosen beforehand.
 */
#include "shell/ShellRegistry.h"

#include "core/AppTerminate.h"
#include "core/Globals.h"
#include "core/MainForm.h"
#include "platform/sys/ProgramDir.h"
#include "shell/Backup.h"
#include "shell/Restart.h"
#include "shell/Unit_About.h"
#include "shell/Unit_Close.h"
#include "shell/Unit_InitSys.h"
#include "shell/Unit_LockSys.h"
#include "shell/Unit_ModPWD.h"
#include "shell/Unit_ModWenTi.h"
#include "shell/Unit_NetConfig.h"
#include "shell/Unit_SQL.h"
#include "shell/Unit_SysSet.h"
#include "shell/Unit_UI.h"
#include "shell/Unit_UserManager.h"

#include <QFileDialog>
#include <QWidget>

namespace {

// Looked up at each call because registration runs before the main window exists; without one the
// result is null and dialogs get no parent.
QWidget *dialogParent()
{
    IMainForm *main = MainForm();
    return main ? main->MainWidget() : nullptr;
}

// Created for the command, shown modally and freed after, also when an exception passes.
template <class Dlg>
void runModal()
{
    Dlg dlg(dialogParent());
    dlg.exec();
}

QString backupDir()
{
    // The path may come with or without its final slash: "C:/App" and "C:/App/" both give
    // "C:/App/Backup".
    const QString app = strAppPath.isEmpty() ? sys::programDir() : strAppPath;
    return (app.endsWith(QLatin1Char('/')) ? app : app + QLatin1Char('/')) + QStringLiteral("Backup");
}

QString chooseBackupTarget()
{
    // An empty path is also what a cancelled file dialog returns, so a pending termination reads
    // as a cancelled choice.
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

} // namespace

void RegisterShellWindows()
{
    // The home page and the about box.
    RegisterTabWindow(QStringLiteral("TfrmUI"), QStringLiteral("软件首页"), [] { return new TfrmUI; });
    RegisterCommand(QStringLiteral("mmAbout"), [] {
        TfrmAbout about;
        about.exec();
    });

    // Administration.
    RegisterCommand(QStringLiteral("mmSysSet"), [] { runModal<TfrmSysSet>(); });
    RegisterCommand(QStringLiteral("mmSQL"), [] { runModal<TfrmSQL>(); });
    RegisterCommand(QStringLiteral("mmClean"), [] { runModal<TfrmInitSys>(); });
    // Opened by the menu item mmOperMan through the main window's tab management.
    RegisterTabWindow(QStringLiteral("TfrmUserManager"), QStringLiteral("操作员权限管理"), [] {
        auto *w = new TfrmUserManager;
        w->FormShow();
        return static_cast<QWidget *>(w);
    });

    // The operator's own identity.
    RegisterCommand(QStringLiteral("mmModPas"), [] {
        // RunModal is the shared function, not the template runModal above, which differs only in
        // case and passes the main window as parent.
        TfrmModPWD frm;
        RunModal(frm);
    });
    RegisterCommand(QStringLiteral("mmModWenTi"), [] {
        TfrmModWenTi frm;
        RunModal(frm);
    });
    RegisterCommand(QStringLiteral("mmLock"), [] {
        TfrmLockSys frm;
        RunModal(frm);
    });

    // Backup, restore, restart and exit.
    RegisterCommand(QStringLiteral("mmBackup"), [] { shell::BackupCurrentSet(chooseBackupTarget); });
    RegisterCommand(QStringLiteral("mmRest"), [] { shell::RestoreCurrentSet(chooseRestoreSource); });
    RegisterCommand(QStringLiteral("N9"), [] { shell::RestartProgram(); });
    // Goes through the window's own close, so the close query registered below applies; without a
    // main window nothing happens.
    RegisterCommand(QStringLiteral("mmOut"), [] {
        if (QWidget *w = dialogParent())
            w->close();
    });
    RegisterCloseQuery(&CloseMainWindowQuery);
}
