// The purchasing subsystem with the main window and the bill-kind registries: the lists of purchase
// receipts, returns and orders under the classes the main menu opens, their editors, line reports
// and statistics. Purchasing's part in the audit of its kinds is its rules' hook table
// (purchasing/rules/PurchaseRules.h).
#pragma once

// Everything below.
void RegisterPurchasing();

void RegisterPurchasingWindows();
