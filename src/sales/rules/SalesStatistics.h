// The sales statistics: deliveries and sales returns side by side, and customer orders. Both
// are the trade statistics' shapes (purchasing/rules/TradeStatistics.h) over the sales kinds.
//
// This file links no Qt Widgets.
#pragma once

#include "trade/rules/TradeStatistics.h"

namespace sales::stats {

// Sales deliveries and sales returns.
purchasing::stats::PairReport DeliveriesAndReturns();
// Customer orders.
purchasing::stats::OrderReport CustomerOrders();

} // namespace sales::stats
