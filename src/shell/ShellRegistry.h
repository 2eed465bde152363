// Registers every window and command of the shell with the main window's registry: the home page
// and the about box, the administration tools (settings, operator manager, SQL tool, clear data),
// the operator's own identity (password, hint question, lock), backup, restore, restart and exit,
// and the exit dialog as the main window's close query. Called once at start-up, before the main
// window is created.
#pragma once

void RegisterShellWindows();
