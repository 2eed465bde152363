// The inventory subsystem with the main window and the bill-kind registries: its tab windows (the
// lists of other receipts and issues, transfers and stocktaking, the stock view, the line reports,
// statistics and ledgers), the stock warning of the start-up and the editors of its bill kinds. Its
// part in the audit of every kind that moves stock is its rules' hook table
// (inventory/rules/BillAudit.h).
#pragma once

// Everything below.
void RegisterInventory();

// The tab windows, each under its class name and caption as the main menu opens it, and the stock
// warning window the main window shows at start-up.
void RegisterInventoryWindows();

// The editors of other receipts and issues, transfers and stocktaking sheets.
void RegisterInventoryEditors();
