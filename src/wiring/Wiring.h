// Connects the subsystems at start-up: each registers its menu commands' windows, and the hooks
// through which lower layers reach pickers and printing of higher ones are filled in here, the one
// place that sees every layer.
#pragma once

void RegisterAllSubsystems();
