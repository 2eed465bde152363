// Purchasing's part in the audit of its bills, as one table of hooks of the audit frame of core
// (core/rules/AuditFrame.h), beside inventory's stock postings and finance's settlement rules:
// - purchase receipts (JH), extra: the purchase order they name advances, the list's audit sets
//   the settled flag and un-audit clears it;
// - purchase orders (JD), delete and edit guards: one that goods came against under audited
//   receipts cannot be deleted, nor edited to lose a line's received quantity or to gain a line
//   of goods such a receipt holds that the order had no line of.
// What a save writes for these kinds is their row of the kind table (BillKind::store).
//
// This library links no Qt Widgets.
#pragma once

#include "core/rules/AuditFrame.h"

#include <vector>

namespace purchasing {

std::vector<bills::BillHook> AuditHookTable();

} // namespace purchasing
