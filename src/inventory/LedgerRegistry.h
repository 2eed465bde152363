// The movement ledgers and the in/out/stock summary as tab windows of the main menu.
#pragma once

// Registers TfrmInOutDetail (menu item mmJXCDetail), TfrmInOutDetailByUnit (mmInOutDetailByUnit),
// TfrmInOutDetailByDept (mmInOutDetailByDept) and TfrmInOutSum (mmJXCSUM) with the main window.
void RegisterLedgerWindows();
