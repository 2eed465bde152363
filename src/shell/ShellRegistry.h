// Registers the shell's own windows and commands with the main window's registry: the home page
// and the about box. Called once at start-up, before the main window is created.
#pragma once

void RegisterShellWindows();
