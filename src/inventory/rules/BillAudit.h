// Inventory's part in the audit of every stock-moving bill, as one table of hooks of the audit
// frame of core (core/rules/AuditFrame.h), which changes the head's state only from the state the
// database holds and runs everything in one transaction:
//
//   transfers (DB)               check: the stored bill moves between two warehouses and no line
//                                a negative quantity (TransferRules.h)
//   stocktaking sheets (PD)      check: no goods on two lines, no negative counted quantity
//                                (StocktakingRules.h)
//   every kind that moves stock  posting: the stock of the stored lines as if one at a time in
//                                line order (by set: read without locks and written where
//                                unchanged, rows changed meanwhile posted again under locks taken
//                                in one fixed order, see PostStockLines)
//
// A bill stored by another writer is checked as its editor checks it. Lists and editors audit
// through that frame, so both post the same stock.
#pragma once

#include "core/rules/AuditFrame.h"

#include <vector>

namespace inventory {

// The rows above; the postings for every kind of the kind table that moves stock.
std::vector<bills::BillHook> AuditHookTable();

} // namespace inventory
