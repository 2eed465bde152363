// The cost tools of the stock view: the average cost of stock rows set by hand, to the goods'
// preset receipt price, or to the last purchase price of the goods in that warehouse. Quantities
// are never touched. Every value is bound; warehouse and goods code are trimmed.
#pragma once

#include "platform/db/Decimal4.h"
#include "platform/db/Value.h"

#include <QString>
#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace inventory {

// A stock row by its key.
struct StockKey
{
    QString ckName;
    QString spCode;
};

// Sets the cost of one stock row; returns the number of rows changed (0 when it is gone).
int SetStockCost(db::Connection &conn, const StockKey &row, db::Decimal4 price);

// Sets the cost of each row to its goods' preset receipt price (SPINPRICE; no goods record: no
// cost), in one transaction. Returns the number of rows changed.
int SetStockCostToPresetPrice(db::Connection &conn, const std::vector<StockKey> &rows);

// The price after discount of the last audited purchase receipt line of the goods into the
// warehouse (latest entry time first, then the later bill code and line); nothing when there is
// none. The value is null when that line has no price.
std::optional<db::Value> LastPurchasePrice(db::Connection &conn, const StockKey &row);

// Sets the cost of each row that has a last purchase price to it, in one transaction; rows
// without one keep their cost. Returns the number of rows changed.
int SetStockCostToLastPurchasePrice(db::Connection &conn, const std::vector<StockKey> &rows);

} // namespace inventory
