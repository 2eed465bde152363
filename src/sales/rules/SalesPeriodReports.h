// The sales of goods per day, per month and per year: the lines of sales deliveries (returns and
// orders are not read) summed per goods and per day, month or year of the bill date, drafts and
// audited deliveries alike unless the audit-state filter "审核状态" picks one of them.
//
// The statement reads the movement journal (core/rules/MovementJournal.h): the deliveries' rows
// of the period are totalled per period and goods key over narrow integers, and the goods code and
// the goods' current texts are joined to the result rows alone. A goods renamed since its lines
// were written is one row under its current name; a goods whose record is gone still counts,
// under the texts of one of its lines (the latest by bill code). A NULL quantity or amount counts
// as 0. The filters of the delivery head (customer, handler, settlement and delivery method) are
// tested against the head of each journal row, the goods filters against the goods code and the
// goods' current record, so they pick the same goods the rows show.
//
// This file links no Qt Widgets.
#pragma once

#include "core/rules/ReportConditions.h"

#include <QHash>
#include <QStringList>

#include <vector>

namespace db {
class DataSet;
}

namespace sales::periodreports {

enum class Granularity { Day, Month, Year };

// The period key of a journal row `j` (grouped as a narrow number) and the text shown for it from
// the grouped key `g.P`.
struct PeriodSql
{
    QString key, shown;
};
PeriodSql PeriodExpressions(Granularity g);

// The panel in its order: customer, handler, settlement method, delivery method, the six goods
// filters, the goods category and the audit state.
QList<reports::ReportFilter> Filters();

// The statement: columns DDATE (the bill date; "2026-03" for a month; "2026" for a year), SPCODE,
// SPNAME, SPKG, SPDW, SPPINPAI, SPCOLOR, SPSN, SPQTY, SPMONEY, ordered by period and goods code.
// The period is bound as :dBegin and :dEnd, including both ends.
reports::ReportStatement Statement(Granularity g);

// The same rows without their texts, for a window that joins them itself: DDATE, GOODSID (the
// journal's goods key), SPQTY, SPMONEY, in no set order; and the texts per goods key in the order
// of the goods codes: ID, SPCODE, SPNAME, SPKG, SPDW, SPPINPAI, SPCOLOR, SPSN (the statement's own
// texts, so the two give the same rows). A window that is to show a month of a large book fetches
// narrow rows and a text per goods rather than the texts of every goods in every period, and puts
// the rows in order itself (RowOrder): ordered by a code, the database would sort the code at its
// declared width with every row.
reports::ReportStatement TotalsStatement(Granularity g);
QString GoodsTextsSql();

// The order of the statement for the rows of TotalsStatement (all fetched): by period, then by the
// goods' place among the texts of GoodsTextsSql (0 first; a goods without one last). Gives the
// row shown at each place, for db::Query::setRowOrder.
std::vector<int> RowOrder(const db::DataSet &totals, const QHash<int, int> &placeOfGoods);

} // namespace sales::periodreports
