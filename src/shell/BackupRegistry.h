// Registers the main window's backup, restore, restart and exit commands and its close handler.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// mmBackup, mmRest, N9 (restart), mmOut (exit) and the exit dialog as the close query.
void RegisterBackupCommands();

namespace shell {

// Starts a program detached; tests replace it. Returns false when it could not be started.
using ProgramLauncher = std::function<bool(const QString &program, const QStringList &args)>;
// Installs a launcher for the restart (empty: the real one); returns the previous one.
ProgramLauncher SetRestartLauncher(ProgramLauncher launcher);

// "重启软件": closes the main window through the exit dialog; when the program is to end, closes
// the account-set connection, starts a new copy once this one has ended and requests
// termination. "X" in the exit dialog cancels the restart.
void RestartProgram();

} // namespace shell
