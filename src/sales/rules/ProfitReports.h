// The gross profit of audited sales deliveries in a period, measured against the cost stored with
// each delivery line (SPINMONEY, a missing cost counting as 0). Drafts, returns and orders are
// never read.
//
// - Per delivery: the amount due (YSMONEY, 0 when missing) less the cost of its lines. The costs
//   are totalled per bill over the movement journal's narrow rows and the heads joined to the
//   totals, so a delivery without lines does not appear and a line whose goods record is gone
//   still counts.
// - Per delivery line: the line amount less the line cost, the head discount not subtracted; one
//   row per line with the line's own copied texts, read heads first (the period's delivery heads,
//   then their lines by the bill code). Lines whose goods record is gone are listed too; the
//   category filter picks lines of goods that have a record.
//
// This file links no Qt Widgets.
#pragma once

#include "core/rules/ReportConditions.h"

#include <vector>

namespace db {
class DataSet;
}

namespace sales::profit {

// Per delivery: customer and handler filters; columns BILLCODE, DDATE, CUSCODE, CUSNAME, BILLMAN,
// BILLMONEY, YHMONEY, YSMONEY, SPINMONEY, MYMONEY, in no set order: the window puts them in the
// order of date and bill code (BillRowOrder). Ordered by the database, the sort would carry the
// head's wide texts at their declared widths.
QList<reports::ReportFilter> BillFilters();
reports::ReportStatement BillStatement();
// The order for the rows of BillStatement (all fetched): by date (none first), then by bill code
// compared as the database compares texts (their UTF-8 bytes, the shorter one padded with
// blanks). Gives the row shown at each place, for db::Query::setRowOrder.
std::vector<int> BillRowOrder(const db::DataSet &rows);

// Per line: customer, handler, the six goods filters (the line's copies) and the category;
// columns DDATE, BILLCODE, CUSCODE, CUSNAME, BILLMAN, SPCODE, SPNAME, SPKG, SPDW, SPPINPAI,
// SPCOLOR, SPSN, SPQTY, SPPRICE, JK, JKPRICE, SPMONEY, MYPRICE, SPINMONEY, MYMONEY; ordered by date,
// bill code and line, as the line reports are.
QList<reports::ReportFilter> LineFilters();
reports::ReportStatement LineStatement();

} // namespace sales::profit
