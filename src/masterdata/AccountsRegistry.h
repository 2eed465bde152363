// Registration of the settlement-account list and the customer-price window with the main window.
#pragma once

// Registers TfrmZlBank ("结算帐户管理", menu command mmZlBank) and TfrmCustomPrice ("销售价格设置",
// menu command mmCustomPrice) as tab windows.
void RegisterAccountsWindows();
