#include "ShellRegistry.h"

#include "Unit_About.h"
#include "Unit_UI.h"
#include "core/MainForm.h"

void RegisterShellWindows()
{
    RegisterTabWindow(QStringLiteral("TfrmUI"), QStringLiteral("软件首页"),
                      [] { return new TfrmUI; });
    RegisterCommand(QStringLiteral("mmAbout"), [] {
        TfrmAbout about;
        about.exec();
    });
}
