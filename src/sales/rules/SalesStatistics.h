// The sales statistics: deliveries and sales returns side by side, and customer orders. Both
// are the trade statistics' shapes (trade/rules/TradeStatistics.h) over the sales kinds.
//
// This file links no Qt Widgets.
#pragma once

#include "trade/rules/TradeStatistics.h"

namespace sales::stats {

// Sales deliveries and sales returns.
trade::stats::PairReport DeliveriesAndReturns();
// Customer orders.
trade::stats::OrderReport CustomerOrders();

} // namespace sales::stats
