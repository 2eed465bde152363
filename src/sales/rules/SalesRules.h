// Sales' part in the audit of its bills, as one table of hooks of the audit frame of core
// (core/rules/AuditFrame.h), beside inventory's stock postings and finance's settlement rules, on
// the goods-bill rules it shares with purchasing (trade/rules/GoodsBillRules.h):
// - sales deliveries (XS), extra: the customer order they name advances, the list's audit sets
//   the settled flag and un-audit clears it;
// - customer orders (XD), delete and edit guards: one that goods went out against under audited
//   deliveries cannot be deleted, nor edited to lose a line's delivered quantity or to gain a
//   line of goods such a delivery holds that the order had no line of.
// What a save writes for these kinds is their row of the kind table (BillKind::store).
//
// This library links no Qt Widgets.
#pragma once

#include "core/rules/AuditFrame.h"

#include <vector>

namespace sales {

std::vector<bills::BillHook> AuditHookTable();

} // namespace sales
