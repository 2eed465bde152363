// The stocktaking windows: the list the main menu opens as a tab (TfrmKCPD, "仓库盘点管理", menu
// item and rights key mmCKPD) and the editor in the bill-kind registry. The audit of the kind is
// registered with the other inventory audits (InventoryRegistry.h).
#pragma once

void RegisterStocktakingWindows();
