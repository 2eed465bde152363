// How far an order has come, read from its quantities: the ordered quantity (BILLQTY) and the
// quantity delivered or received against it so far (BILLDHQTY). An order is complete once the
// second reaches the first (more than ordered counts as complete), in every place that asks.
#pragma once

#include "platform/db/Value.h"

#include <QString>

namespace bills {

// Complete: both known and done >= ordered.
bool OrderComplete(const db::Value &ordered, const db::Value &done);
// The progress text of an order list: "已完成" when complete, "部份到货" when something but not
// all arrived (a negative quantity too), "未到货" when nothing arrived; empty when either
// quantity is unknown (null).
QString OrderProgressText(const db::Value &ordered, const db::Value &done);

} // namespace bills
