// The program's entry point: one copy per machine, then the start-up sequence of the shell.
#include "core/MsgBox.h"
#include "core/UnitBaseInput.h"
#include "platform/sys/SingleInstance.h"
#include "shell/StartUp.h"
#include "wiring/Wiring.h"

#include <QApplication>

namespace {

// The last line of defence: an exception that escaped an event handler is shown to the operator
// instead of unwinding through Qt's event loop (which would end the process).
class LzApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception &e) {
            ErrMsg(ExceptionText(e), QStringLiteral("错误提示"));
        } catch (...) {
            ErrMsg(QStringLiteral("发生未知错误。"), QStringLiteral("错误提示"));
        }
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    LzApplication app(argc, argv);
    // Qt's own buttons and dialogs speak Chinese from the first box on.
    shell::LoadQtTranslations();

    // Taken before anything else and held until the message loop has ended.
    sys::SingleInstance lock(shell::kInstanceLockName);
    if (!shell::AcquireSingleInstance(lock))
        return 0;

    // Every subsystem tells the main window how to open its windows before anything is shown.
    RegisterAllSubsystems();
    const int rc = shell::RunStartUp(app);
    lock.unlock();
    return rc;
}
