// The statements and filter panels of the material and production statistics:
// - "领料出库退回统计": material issues and material returns of a period summed side by side (issued
//   quantity and amount, returned quantity and amount), per department, per handler or per goods;
// - "生产入库统计": production receipts summed (quantity and amount received) by the same groupings.
//
// Each is one statement in the shape the report frame takes (reports::ReportStatement): compose
// gives the text of a grouping (its index in GroupingItems()), and the panel's filters add the
// period, audit-state and filter terms with every value bound; the department and the goods
// category are bound as integers.
//
// Sums group by codes: the department by its id, the goods by their code, handlers by name (bills
// refer to employees by name); the names shown are the current ones of the master records, outer
// joined, so the lines of a renamed department count under its new name, those of a deleted
// department under its id, and those of goods whose record is gone under what their lines say.
// A NULL quantity or amount counts as 0. Both read the movement journal
// (inventory/rules/JournalStatistics.h): the department is the journal row's own, the handler,
// warehouse and goods code its keys, the other goods texts those of the lines.
//
// This file links no Qt Widgets.
#pragma once

#include "core/rules/ReportConditions.h"

#include <QStringList>

namespace production::stats {

using Statement = reports::ReportStatement;

enum class Grouping { ByDept = 0, ByHandler = 1, ByGoods = 2 };

// The items of "统计类型" in the order of Grouping.
QStringList GroupingItems();

// The panel of both: department, handler, the six goods filters, category and warehouse.
QList<reports::ReportFilter> Filters();

// Material issues and returns side by side.
Statement IssueReturnStatement();
QStringList IssueReturnColumns(Grouping g);
QStringList IssueReturnSumColumns();    // "领用数量", "领用金额", "退回数量", "退回金额"
QStringList IssueReturnQtyColumns();
QStringList IssueReturnMoneyColumns();

// Production receipts.
Statement ReceiptStatement();
QStringList ReceiptColumns(Grouping g);
QStringList ReceiptSumColumns();        // "入库数量", "入库金额"
QStringList ReceiptQtyColumns();
QStringList ReceiptMoneyColumns();

} // namespace production::stats
