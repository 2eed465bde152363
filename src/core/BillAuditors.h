// The auditor of each bill kind (bills::RegisterBillAuditor): the audit frame of core
// (core/rules/AuditFrame.h) with the hooks registered for the kind, on the data module's
// connection, for the logged-in operator. Lists and editors of every kind audit through it.
#pragma once

#include "core/rules/BillKinds.h"

// Registers the frame's auditor for the kind.
void RegisterFrameAuditor(bills::BillKindId kind);
// Registers it for every kind of the kind table that moves no stock: their audit sets the
// state alone, plus whatever hooks their subsystems register. The kinds that move stock get theirs
// from the subsystem that registers their postings, so none is audited without them.
void RegisterStateOnlyAuditors();
