// The start-up sequence of the program, step by step: one copy per machine, the application's
// settings, the account-set manager, the data module, the update check, the login and the main
// window with the home page. RunProgram() (Program.h) calls the subsystems' registrations and
// then RunStartUp(); the steps are separate functions so each can be driven on its own.
//
// Termination (core/AppTerminate.h) never jumps out of the sequence: later steps still run, their
// modal windows close at once without a result, and the message loop is not entered.
#pragma once

#include <QSize>
#include <QString>
#include <functional>

class QApplication;
class QObject;
class QWidget;

namespace sys {
class SingleInstance;
}

namespace shell {

// The name of the single-instance lock.
inline const QString kInstanceLockName = QStringLiteral("lzErpApp");
// The edition identifier the update check is run with.
inline const QString kUpdateEdition = QStringLiteral("erpwtq");

// Step 1: takes the lock. When another copy holds it, tells the operator
// ("应用程序已经运行。 ") and returns false: this copy must end without touching anything.
// A lock that cannot be taken for any other reason does not stop the start.
bool AcquireSingleInstance(sys::SingleInstance &lock);

// Qt's own texts in Chinese (standard buttons, file and input dialogs, the edit boxes' context
// menus): file dialogs get their Chinese columns (FileDialogTexts.h) and Qt's translation
// "qtbase_zh_CN" is installed once per process. False
// when it was not found (the texts stay English; the program goes on).
bool LoadQtTranslations();

// Step 2 and 3: Qt's translations, title, hint colours and the process-wide formats.
void InitApplication(QApplication &app);

// Step 4: true for a screen narrower than 1024 or lower than 768 pixels.
bool ScreenTooSmall(const QSize &screen);
// Shows the small-screen notice when the primary screen is too small.
void CheckScreenSize();

// Step 5: the connection mode from SysSet.ini of the program directory into DBType.
void ReadStartMode();

// Step 6: the account-set manager; true when a set was entered. Requests termination otherwise.
bool RunAccountSetManager();

// Step 7: creates the data module `dm` (owned by `owner`) and connects it; a failed connection
// has shown its messages and requested termination. An error while loading the settings is
// shown and start-up goes on with what was loaded.
void CreateDataModule(QObject *owner);

// Step 8: the update check CheckUpdate("erpwtq"), or the function installed in its place (tests
// install one so no updater is started). It may start the updater and request termination.
using UpdateCheckFn = std::function<void(const QString &edition)>;
void SetUpdateCheck(UpdateCheckFn fn);
void RunUpdateCheck();

// Step 9: the login dialog; true when the operator logged in.
bool RunLogin();

// Step 10: the main window and the home page "TfrmUI" as its first tab. Returns the window
// (owned by the caller).
QWidget *CreateMainWindow();

// Steps 2 to 12 after the lock was taken: returns the exit code of the message loop (0 when the
// loop was not entered because termination was requested).
int RunStartUp(QApplication &app);

} // namespace shell
