// The inventory windows the main menu opens as tabs, and the inventory bill kinds' editors and
// audits in the bill-kind registries.
#pragma once

// Registers the tab windows TfrmSPRK ("其它入库管理", menu item mmSPRK) and TfrmSPCK
// ("其它出库管理", mmSPCK) with the main window.
void RegisterInventoryWindows();

// Registers the editors of the inventory bills and the audit of every kind whose stock postings
// this subsystem owns alone (other receipt and issue, transfer, stocktaking).
void RegisterInventoryBills();
void RegisterInventoryEditors();
void RegisterInventoryAudits();
