// The process around the start-up sequence: the application object, the termination signals,
// the single-instance lock, the registrations and then RunStartUp(). main() is two lines over this, so every program that runs the shell runs it the
// same way.
#pragma once

#include <QApplication>
#include <functional>

namespace shell {

// The last line of defence: an exception that escaped an event handler is shown to the operator
// instead of unwinding through Qt's event loop (which would end the process).
class ProgramApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};

// Everything main() does once the application object exists; returns the process's exit code.
// `registerAll` tells the main window how to open every subsystem's windows.
int RunProgram(QApplication &app, const std::function<void()> &registerAll);

} // namespace shell
