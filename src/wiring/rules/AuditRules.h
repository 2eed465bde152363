// What the audit of every kind runs: the hook tables of every rules library registered with the
// audit frame of core (core/rules/AuditFrame.h). Each row of a table names its kind and its point,
// so what a kind's audit does in which order is read off the tables, whatever the order they are
// registered in:
//
//   kind                      guard            check                 posting              extra               ledger
//   RK CK LR LT SC ZZ CX      -                -                     inventory.stock      -                   -
//   DB                        -                inventory.transfer    inventory.stock      -                   -
//   PD                        -                inventory.stocktaking inventory.stock      -                   -
//   JH                        finance.settled  -                     inventory.stock      purchasing.extras   finance.due
//   TH XT                     finance.settled  -                     inventory.stock      -                   finance.due
//   XS                        finance.settled  -                     inventory.stock      sales.extras        finance.due
//   SK FK                     -                -                     finance.settlement   -                   -
//   RS RF SZ                  -                -                     finance.balances     -                   -
//   JD XD BOM                 the state alone
//   YS YF                     no audit; their delete guard is finance's
// (The orders' delete and edit guards are purchasing's and sales'.)
//
// The program registers these at start-up (src/wiring) beside its auditor on the data module's
// connection; rules tests and benchmarks register the same, so they audit as the program does.
// This library links no Qt Widgets.
#pragma once

// Registers every table; registering again replaces each hook by itself.
void RegisterAuditRules();
