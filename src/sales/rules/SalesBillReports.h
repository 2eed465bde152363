// The sales totals summed over the heads of sales deliveries (BUSBILL, BILLTYPE 'XS'): goods
// amount, quantity, discount, amount due and amount received so far, whatever the lines say.
// Returns and customer orders are never read. A NULL amount or quantity counts as 0.
//
// - Per period: one row per day, month ("2026-03") or year ("2026") of the bill date, filtered by
//   customer, handler and audit state. One family: the granularity is the only parameter.
// - Per party: one row per customer or per handler, filtered by customer or handler, with the
//   audit-state choice (audited at opening). The heads are grouped by the integer keys the
//   movement journal keeps for partners and handlers (MOVEKEYCUS by code, or by name for a bill
//   without a code; MOVEKEYMAN by name), so no wide text is sorted; the names are joined after
//   grouping: a customer's current name from the customer records, or, when its record is gone,
//   the name its latest delivery carries.
//
// Statements in the shape the report frame runs (reports::ReportStatement): every filter value
// and the period are bound. This file links no Qt Widgets.
#pragma once

#include "core/rules/ReportConditions.h"

#include <QStringList>

namespace sales::billreports {

// ---- Per day, month, year ------------------------------------------------------------------------

enum class Granularity { Day, Month, Year };

// The panel: "客户名称" (btnUnit/cbbUnit, the bill's customer name as the box shows it),
// "经手人" (btnMan/cbbMan, trimmed), "审核状态" (btnSh/cbbSh, "未审核" / "已审核"). The monthly and
// yearly boxes take no typed text; the daily ones take it for customer and handler.
QList<reports::ReportFilter> PeriodFilters(Granularity g);

// Columns DDATE (a date per day; text "yyyy-mm" or "yyyy" per month or year), BILLMONEY,
// YHMONEY, YSMONEY, GETEDMONEY; ordered by DDATE.
reports::ReportStatement PeriodStatement(Granularity g);

QStringList PeriodMoneyFields();  // the four amounts

// ---- Per customer, per handler -------------------------------------------------------------------

enum class Party { Customer, Handler };

// Customer: "客户名称" (btnUnit/cbbUnit) on the bill's CUSNAME; handler: "经手人" (btnMan/cbbMan)
// on BILLMAN; both compared as the box shows them (untrimmed).
QList<reports::ReportFilter> PartyFilters(Party p);

// Customer: CUSCODE, CUSNAME, BILLMONEY, BILLQTY, YHMONEY, YSMONEY, GETEDMONEY, ordered by code
// (bills without a code after, by name). Handler: BILLMAN, BILLMONEY, YHMONEY, YSMONEY,
// GETEDMONEY, BILLQTY, ordered by name. The audit-state choice applies.
reports::ReportStatement PartyStatement(Party p);

} // namespace sales::billreports
