// The purchase statistics: receipts and purchase returns side by side, and purchase orders. Both
// are the trade statistics' shapes (trade/rules/TradeStatistics.h) over the purchase kinds.
//
// This file links no Qt Widgets.
#pragma once

#include "trade/rules/TradeStatistics.h"

namespace purchasing::stats {

// Purchase receipts and purchase returns.
trade::stats::PairReport PurchaseReceiptsAndReturns();
// Purchase orders.
trade::stats::OrderReport PurchaseOrders();

} // namespace purchasing::stats
