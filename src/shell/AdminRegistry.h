// Registers the administration commands of the main menu: the settings dialog, the operator
// manager (a tab window), the SQL tool and the clear-data tool.
#pragma once

void RegisterAdminCommands();
