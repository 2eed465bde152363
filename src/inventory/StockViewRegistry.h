// The stock view and the stock warning list with the main window.
#pragma once

// Registers the tab window TfrmViewStock ("库存查看", menu item mmViewStock) and the stock
// warning window the main window shows at start-up.
void RegisterStockViewWindows();
