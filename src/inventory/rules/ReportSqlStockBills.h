// The statements and filter panels of the reports over the stock bills: the line reports of other
// receipts, other issues, stocktaking and transfers (one row per bill line beside its head), and
// the other receipt and issue statistics (issues and receipts summed side by side per partner,
// handler or goods).
//
// Each report is one Statement in the shape the report frame takes (reports::ReportStatement): a
// fixed text with its own bound parameters, and the panel's filters from which
// reports::BuildCondition adds the period, audit-state and filter terms, every value bound. The
// tables and BILLTYPE values come from the bill-kind table. The line reports are rows of the
// line-report family (core/rules/LineReports.h); the functions below name them for this subsystem.
//
// The statistics read the movement journal (inventory/rules/JournalStatistics.h): sums group by
// the journal's keys (goods code, partner code; handlers by name, as bills refer to employees by
// name) and show the current names of the master records; lines whose goods or partner record is
// gone still count, under the names the lines carry, and a NULL quantity or amount counts as 0.
// The partner, the receipt and issue types and the goods texts other than the code filter as the
// bills hold them (each type on its own kind's rows only).
//
// This file links no Qt Widgets.
#pragma once

#include "core/rules/ReportConditions.h"

#include <functional>

namespace inventory::linereports {

using Statement = reports::ReportStatement;

// ---- Line reports ------------------------------------------------------------------------------

enum class LineReport { SPRK, SPCK, KCPD, CKDB };

// The kind of bill whose lines the report lists ("查看" opens its editor).
bills::BillKindId KindOfLineReport(LineReport r);

// The report's statement (reports::LineReportStatement of its row): the head (a), its lines (b)
// and the goods record (c, outer joined, so a line whose goods record is gone is still listed),
// ordered by date, bill and line number. The line's own bill code is BILLCODE_1.
Statement LineReportStatement(LineReport r);

// ---- Other receipt and issue statistics --------------------------------------------------------

enum class OtherCountGrouping { ByPartner = 0, ByHandler = 1, ByGoods = 2 };

// The items of "统计类型" in the order of OtherCountGrouping.
QStringList OtherCountGroupingItems();

// The statistics statement: compose gives the text of a grouping (its index in the items).
Statement OtherCountStatement();

// The result columns of a grouping, in order.
QStringList OtherCountColumns(OtherCountGrouping g);

// The four summed columns and which of them are quantities and amounts.
QStringList OtherCountSumColumns();
QStringList OtherCountQtyColumns();
QStringList OtherCountMoneyColumns();

} // namespace inventory::linereports
