#include "shell/Program.h"

#include "core/MsgBox.h"
#include "core/UnitBaseInput.h"
#include "core/UnitDm.h"
#include "platform/sys/SingleInstance.h"
#include "platform/ui/PickOnly.h"
#include "platform/ui/SpinBoxKeys.h"
#include "shell/StartUp.h"
#include "shell/TerminationSignals.h"

namespace shell {

bool ProgramApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    } catch (...) {
        ErrMsg(QStringLiteral("发生未知错误。"));
    }
    return false;
}

int RunProgram(QApplication &app, const std::function<void()> &registerAll)
{
    // Qt's own buttons and dialogs speak Chinese from the first box on.
    LoadQtTranslations();
    // Every spin box takes an input method's digits and separators as the keys they stand for,
    // and every date box a date typed with any separator and a click on a section.
    ui::FilterSpinBoxKeys();
    // A box closed to typing takes no input method's text.
    ui::CloseBoxesToInputMethods();
    InstallTerminationSignals();

    // Taken before any window opens and held until the account set is detached.
    sys::SingleInstance lock(kInstanceLockName);
    if (!AcquireSingleInstance(lock))
        return 0;

    // Every subsystem tells the main window how to open its windows before anything is shown.
    if (registerAll)
        registerAll();
    const int rc = RunStartUp(app);
    // A copy started now may open the set at once.
    if (dm)
        dm->DisconnectAll();
    lock.unlock();
    return rc;
}

} // namespace shell
