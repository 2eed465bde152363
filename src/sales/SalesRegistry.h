// The sales subsystem with the main window and the bill-kind registries: the lists of sales
// deliveries, returns and customer orders under the classes the main menu opens, their editors,
// line reports and statistics. Sales' part in the audit of its kinds is its rules' hook table
// (sales/rules/SalesRules.h).
#pragma once

// Everything below.
void RegisterSales();

void RegisterSalesWindows();
