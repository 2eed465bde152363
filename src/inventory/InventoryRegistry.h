// The inventory subsystem with the main window and the bill-kind registries: its tab windows (the
// lists of other receipts and issues, transfers and stocktaking, the stock view, the line reports,
// statistics and ledgers), the stock warning of the start-up, the editors of its bill kinds, and
// the stock postings of every kind that moves stock, through which those kinds are audited.
#pragma once

// Everything below.
void RegisterInventory();

// The tab windows, each under its class name and caption as the main menu opens it, and the stock
// warning window the main window shows at start-up.
void RegisterInventoryWindows();

// The editors of other receipts and issues, transfers and stocktaking sheets, and the audits.
void RegisterInventoryBills();
void RegisterInventoryEditors();
// The audit hooks (checks on stored transfers and stocktaking sheets, the stock postings) of every
// kind of the kind table that moves stock, and the auditor of each such kind.
void RegisterInventoryAudits();
