// The signals a desktop sends a program it wants gone: SIGTERM (logout, shutdown, a process
// manager), SIGHUP (the terminal or session closed) and SIGINT (Ctrl+C). They end the program as
// "直接退出" does: no question, every tab window closed, the account set detached, exit code 0.
#pragma once

namespace shell {

// Installs the handlers. The handler only notes the signal; the event loop acts on it. Call once,
// after the application object exists and before the first database attachment (the data layer
// keeps these handlers when the engine installs its own at that attachment).
void InstallTerminationSignals();

// What a termination signal does, callable directly: termination is requested and every event
// loop ends, modal windows' loops included, so the start-up sequence closes the main window
// without the exit dialog and the process ends.
void ExitDirectly();

} // namespace shell
