// The purchasing subsystem with the main window and the bill-kind registries: the lists of purchase
// receipts, returns and orders under the classes the main menu opens, and purchasing's audit hooks
// (order progress, the settled flag, the guards of receipts, returns and orders).
#pragma once

// Everything below.
void RegisterPurchasing();

void RegisterPurchasingWindows();
// The hooks; the auditors of the kinds come with inventory (the kinds that move stock) and with
// the state-only auditors (orders).
void RegisterPurchasingAudits();
