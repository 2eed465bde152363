// The program's auditor of every bill kind (bills::RegisterBillAuditor): the audit frame of core
// (bills::AuditStoredBill with a connection, core/rules/AuditFrame.h) with the hooks registered
// for the kind, on the data module's connection, for the logged-in operator. Lists and editors of
// every kind audit through it.
#pragma once

void RegisterFrameAuditor();
