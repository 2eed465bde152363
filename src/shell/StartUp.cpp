#include "shell/StartUp.h"

#include "core/AppTerminate.h"
#include "core/rules/Formats.h"
#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/MsgBox.h"
#include "core/SysSet.h"
#include "core/UnitBaseInput.h"
#include "core/UnitDm.h"
#include "platform/sys/ProgramDir.h"
#include "platform/sys/SingleInstance.h"
#include "shell/FileDialogTexts.h"
#include "shell/UnitMain.h"
#include "shell/UpdateCheck.h"
#include "shell/Unit_Login.h"
#include "shell/Unit_MultiDB.h"
#include "shell/Unit_NetConfig.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>

namespace shell {

namespace {

UpdateCheckFn &updateCheck()
{
    static UpdateCheckFn fn;
    return fn;
}

} // namespace

bool AcquireSingleInstance(sys::SingleInstance &lock)
{
    if (lock.tryLock() == sys::SingleInstance::Outcome::Busy) {
        TipMsg(QStringLiteral("应用程序已经运行。 "));
        return false;
    }
    return true;
}

bool LoadQtTranslations()
{
    InstallChineseFileDialogs();
    // Owned by the application object: a new application loads it again.
    static QPointer<QTranslator> installed;
    if (installed)
        return true;
    auto *t = new QTranslator(QCoreApplication::instance());
    // Qt's own directory first; a copy beside the program serves an installation without it.
    const QStringList dirs{QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                           QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
    for (const QString &dir : dirs) {
        if (t->load(QStringLiteral("qtbase_zh_CN"), dir) && QCoreApplication::installTranslator(t)) {
            installed = t;
            return true;
        }
    }
    delete t;
    return false;
}

void InitApplication(QApplication &app)
{
    LoadQtTranslations();
    app.setApplicationName(QStringLiteral("岚舟ERP7300"));
    // No display name: Qt would append it to every window caption, and captions are exact.
    // Hints are red. They stay up 10 s before hiding, which is Qt's own pause for hint texts
    // of ordinary length.
    QPalette tip = QToolTip::palette();
    tip.setColor(QPalette::ToolTipText, Qt::red);
    QToolTip::setPalette(tip);
    fmt::InitProcessFormats();
}

bool ScreenTooSmall(const QSize &screen)
{
    return screen.width() < 1024 || screen.height() < 768;
}

void CheckScreenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen && ScreenTooSmall(screen->size()))
        TipMsg(QStringLiteral("您的显示器分辨率较小,为了软件显示效果更佳，建议使用高于该分辨率的显示器"));
}

void ReadStartMode()
{
    DBType = ReadDBType(sys::programDir());
}

bool RunAccountSetManager()
{
    bool canLogin = false;
    {
        TfrmSelectDB frm;
        RunModal(frm);
        canLogin = frm.CanLogin();
    }
    if (!canLogin)
        RequestTerminate();
    return canLogin;
}

void CreateDataModule(QObject *owner)
{
    dm = new Tdm(owner);
    dm->onServerConfigNeeded = [](int dbType) { ShowServerConfigDialog(dbType); };
    try {
        dm->DataModuleCreate();
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

void SetUpdateCheck(UpdateCheckFn fn)
{
    updateCheck() = std::move(fn);
}

void RunUpdateCheck()
{
    if (updateCheck())
        updateCheck()(kUpdateEdition);
    else
        CheckUpdate(kUpdateEdition);
}

bool RunLogin()
{
    TfrmLogin frm;
    RunModal(frm);
    return frm.CanLogin();
}

QWidget *CreateMainWindow()
{
    auto *frmMain = new TfrmMain;
    // Fill the screen first: without a window manager "maximised" alone changes nothing.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        frmMain->setGeometry(screen->availableGeometry());
    frmMain->showMaximized();
    frmMain->ShowMPIForm(QStringLiteral("TfrmUI"));
    return frmMain;
}

int RunStartUp(QApplication &app)
{
    InitApplication(app);
    CheckScreenSize();
    ReadStartMode();

    QPointer<QWidget> mainWindow;
    if (RunAccountSetManager()) {
        CreateDataModule(&app);
        RunUpdateCheck();
        if (RunLogin() && !TerminateRequested())
            mainWindow = CreateMainWindow();
        else
            RequestTerminate();
    }

    if (TerminateRequested() || !mainWindow) {
        delete mainWindow.data();
        return 0;
    }
    // A request to terminate made while the loop runs (the lock screen's "退出系统", a restart)
    // ends the loop even when the requester did not end it itself.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [] {
        if (TerminateRequested())
            QCoreApplication::exit(0);
    });
    watch.start(250);
    app.setQuitOnLastWindowClosed(true);
    const int rc = app.exec();
    // Ended by a termination request (a signal, the lock screen) with the main window still up:
    // it closes the way "直接退出" closes it, without the exit dialog, every tab window closed.
    if (TerminateRequested() && mainWindow && mainWindow->isVisible())
        mainWindow->close();
    // The main window goes before the data module, which the application object owns.
    delete mainWindow.data();
    return rc;
}

} // namespace shell
