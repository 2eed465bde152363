// The inventory windows the main menu opens as tabs.
#pragma once

// Registers the tab windows TfrmSPRK ("其它入库管理", menu item mmSPRK) and TfrmSPCK
// ("其它出库管理", mmSPCK) with the main window.
void RegisterInventoryWindows();
