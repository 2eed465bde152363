// The stock view's statement and its alert counts, without the window.
#pragma once

#include <QString>

namespace db {
class DataSet;
}

namespace stockview {

// The counts of "库存汇总提醒": quantity below 0; above the upper limit where it is not 0; below
// the lower limit where it is not 0 (a NULL number reads as 0).
struct AlertCounts
{
    int negative = 0;
    int aboveHigh = 0;
    int belowLow = 0;
};
AlertCounts CountAlerts(const db::DataSet &ds);

// The stock list statement every load starts from.
QString StockListSql();

} // namespace stockview
