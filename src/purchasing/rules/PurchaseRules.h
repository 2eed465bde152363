// Purchasing's part in the audit of its bills, registered with the audit frame of core
// (core/rules/AuditFrame.h) beside inventory's stock postings:
// - purchase receipts (JH): the purchase order they name advances, the list's audit sets the
//   settled flag and un-audit clears it, and a payment line that names one keeps it audited;
// - purchase returns (TH): a payment line that names one keeps it audited;
// - purchase orders (JD): one that goods came against under audited receipts cannot be deleted,
//   nor edited to lose a line's received quantity.
// What a save writes for these kinds is their row of the kind table (BillKind::store).
//
// This library links no Qt Widgets.
#pragma once

namespace purchasing {

void RegisterPurchaseAuditHooks();

} // namespace purchasing
