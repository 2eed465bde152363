#include "shell/AdminRegistry.h"

#include "core/MainForm.h"
#include "shell/Unit_InitSys.h"
#include "shell/Unit_SQL.h"
#include "shell/Unit_SysSet.h"
#include "shell/Unit_UserManager.h"

namespace {

QWidget *dialogParent()
{
    IMainForm *mf = MainForm();
    return mf ? mf->MainWidget() : nullptr;
}

// Created for the command, shown modally and freed after, also when an exception passes.
template <class Dlg>
void runModal()
{
    Dlg dlg(dialogParent());
    dlg.exec();
}

} // namespace

void RegisterAdminCommands()
{
    RegisterCommand(QStringLiteral("mmSysSet"), [] { runModal<TfrmSysSet>(); });
    RegisterCommand(QStringLiteral("mmSQL"), [] { runModal<TfrmSQL>(); });
    RegisterCommand(QStringLiteral("mmClean"), [] { runModal<TfrmInitSys>(); });
    // Opened by the menu item mmOperMan through the main window's tab management.
    RegisterTabWindow(QStringLiteral("TfrmUserManager"), QStringLiteral("操作员权限管理"), [] {
        auto *w = new TfrmUserManager;
        w->FormShow();
        return static_cast<QWidget *>(w);
    });
}
