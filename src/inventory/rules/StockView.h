// The stock view's statement and its alert counts, without the window.
#pragma once

#include "platform/db/Value.h"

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

// The stock list statement every load starts from. It selects no value column: the database
// multiplies two four-place numbers at eight places and overflows its 64 bits above about
// 92 billion, so one such row would fail the whole list. AddStockValueField gives the value.
QString StockListSql();

// A stock row's value "库存金额": cost × quantity, exact, rounded half to even at four places (a
// NULL cost or quantity reads as 0); NULL for a product beyond the range of the program's numbers
// (about 922 trillion), which no posting can produce.
db::Value StockValue(const db::Value &price, const db::Value &qty);

// Adds the calculated field SPMONEY, StockValue of the row's SPPRICE and SPQTY, to the stock list.
void AddStockValueField(db::DataSet &ds);

} // namespace stockview
