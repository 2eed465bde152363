// "重启软件": this copy ends and a new one starts on the same program directory.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace shell {

// Starts a program detached; tests replace it. Returns false when it could not be started.
using ProgramLauncher = std::function<bool(const QString &program, const QStringList &args)>;
// Installs a launcher for the restart (empty: the real one); returns the previous one.
ProgramLauncher SetRestartLauncher(ProgramLauncher launcher);

// Closes the main window through the exit dialog ("X" there cancels the restart); when the
// program is to end, detaches every attachment of this process (the embedded engine lets one
// process at a time have the set open), starts a new copy that waits until this process has
// ended, and requests termination.
void RestartProgram();

} // namespace shell
