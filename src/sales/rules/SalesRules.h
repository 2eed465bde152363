// Sales' part in the audit of its bills, registered with the audit frame of core
// (core/rules/AuditFrame.h) beside inventory's stock postings, on the goods-bill rules it shares
// with purchasing (trade/rules/GoodsBillRules.h):
// - sales deliveries (XS): the customer order they name advances, the list's audit sets the
//   settled flag and un-audit clears it, and a receipt line that names one keeps it audited;
// - sales returns (XT): a receipt line that names one keeps it audited;
// - customer orders (XD): one that goods went out against under audited deliveries cannot be
//   deleted, nor edited to lose a line's delivered quantity.
// What a save writes for these kinds is their row of the kind table (BillKind::store).
//
// This library links no Qt Widgets.
#pragma once

namespace sales {

void RegisterSalesAuditHooks();

} // namespace sales
