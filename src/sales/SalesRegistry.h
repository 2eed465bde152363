// The sales subsystem with the main window and the bill-kind registries: the lists of sales
// deliveries, returns and customer orders under the classes the main menu opens, and sales' audit
// hooks (order progress, the settled flag, the guards of deliveries, returns and orders).
#pragma once

// Everything below.
void RegisterSales();

void RegisterSalesWindows();
// The hooks; the auditors of the kinds come with inventory (the kinds that move stock) and with
// the state-only auditors (orders).
void RegisterSalesAudits();
