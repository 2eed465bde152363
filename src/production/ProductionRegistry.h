// The production and assembly subsystem with the main window and the bill-kind registries: its
// tab windows (the lists of bills of materials, material issues and returns, production receipts,
// assemblies and disassemblies, their line reports and the statistics) and the editors of its
// bill kinds. Their audits are the kinds' own: inventory posts the stock of the kinds that move
// it, and a bill of materials audits by its state.
#pragma once

// Everything below.
void RegisterProduction();

// The tab windows, each under its class name and caption as the main menu opens it.
void RegisterProductionWindows();
// The editors of the six kinds.
void RegisterProductionEditors();
