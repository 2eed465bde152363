// The transfer windows: the list the main menu opens as a tab, and the editor in the bill-kind
// registry. (The transfer's audit is registered with the other inventory audits.)
#pragma once

// Registers the tab window TfrmCKDB ("仓库调货管理", menu item mmCKDB) with the main window and
// the transfer editor TfrmCKDBBill for the kind DB.
void RegisterTransferWindows();
