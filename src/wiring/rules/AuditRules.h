// What the audit of every kind runs: the hook tables of every rules library registered with the
// audit frame of core (core/rules/AuditFrame.h). Each row of a table names its kind and its point,
// so what a kind's audit does in which order is read off the tables, whatever the order they are
// registered in; tests/wiring/rules/AuditTableTest.cpp holds what each kind's audit runs.
//
// The program registers these at start-up (src/wiring) beside its auditor on the data module's
// connection; rules tests and benchmarks register the same, so they audit as the program does.
// This library links no Qt Widgets.
#pragma once

// Registers every table; registering again replaces each hook by itself.
void RegisterAuditRules();
