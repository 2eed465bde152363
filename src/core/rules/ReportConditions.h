// What a report window filters by, and the condition built from it.
//
// A report (line report, statistics, ledger, period report) describes its filter panel as a list
// of ReportFilter rows: the tick box and its box, where the box's value comes from (a picker, a
// lookup list, the warehouses, fixed items or typing), the column it compares and which part of
// the statement it applies to. BuildCondition turns the panel's values into " AND ..." terms with
// every value a bound parameter; column names come only from the descriptions and are checked.
//
// The period presets of the report panels, and the rule by which "查看" finds the kind of bill of
// a row, are here too. This file links no Qt Widgets: rules and their tests use it without a window.
#pragma once

#include "core/rules/BillKinds.h"
#include "platform/db/Value.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace db {
class Connection;
}

namespace reports {

// Named parameters of a condition (the same shape as the list windows' SqlParams).
using SqlParams = std::vector<std::pair<QString, db::Value>>;

// " AND ..." terms (empty when nothing applies) and their parameters.
struct SqlCondition
{
    QString text;
    SqlParams params;
};

// A value of the panel that cannot be used (a category text without an id, an item the box does
// not offer); what() is the text shown to the operator.
class ReportInputError : public std::runtime_error
{
public:
    explicit ReportInputError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Where a filter box takes its value from.
enum class FilterSource {
    Typed,       // typing only
    Goods,       // the goods picker (empty bill kind): column pickField of the chosen goods
    Partner,     // the partner picker: column pickField (CUSNAME) of the chosen partner
    Employee,    // the employee picker: column pickField (EMPNAME)
    Category,    // the category picker on the class table pickField: "<id>)<name>"
    Lookup,      // the lookup list lookupType (1 colours, 2 brands, 3 models (规格), 10, 11 ...)
    Warehouses,  // its own list: every warehouse name, refilled at each drop-down
    Items        // its own list: the fixed items
};

// How the box's value is compared with the column.
enum class FilterMatch {
    Equals,        // column = the text (trimmed unless the filter says otherwise)
    CategoryTree,  // column IN (the category and every category below it)
    Id,            // column = the id before ")" as a number (departments), no sub-categories
};

struct ReportFilter
{
    QString checkName;     // the tick box: "btnCK"
    QString boxName;       // its box: "cbbCK"
    QString caption;       // the tick box's text: "仓库名称"
    FilterSource source = FilterSource::Typed;
    QString pickField;     // Goods/Partner/Employee: column of the chosen row; Category: class table
    int lookupType = 0;    // Lookup: the list number
    QStringList items;     // Items: the box's entries
    QList<db::Value> itemValues;  // Items: the value compared for each entry (empty: the entry text)
    QString column;        // "a.CKNAME": an optional alias, a dot, a column
    FilterMatch match = FilterMatch::Equals;
    QString side;          // part of the statement it applies to; empty: every part
    bool trimmed = true;   // false: the text is compared as the box shows it (partner names)
    bool typing = true;    // false: the box takes no typed keys
    bool clearOnCancel = false;  // a picker closed without a choice empties the box
};

// One filter as the panel holds it.
struct FilterValue
{
    bool on = false;        // tick box ticked
    QString text;           // the box's text as shown
    QList<int> categoryIds; // CategoryTree: the category and those below it (see CategorySubtree)
};

// The audit-state choice "状态选项".
enum class AuditChoice { Audited, NotAudited, All };

// The panel's filters and how the period and the audit state enter the statement.
struct ReportQuery
{
    // "a.dDate": the term " AND a.dDate BETWEEN :dBegin AND :dEnd" is part of every condition.
    // Empty: the period enters only through the statement's own parameters below.
    QString periodColumn;
    // Named parameters of the statement bound to the first and the last day of the period
    // (statements whose branches each restrict their own dates).
    QStringList beginParams, endParams;
    // "a.ISSH": the audit-state choice adds " AND a.ISSH=TRUE" or "=FALSE"; empty: no choice.
    QString auditColumn;
    QList<ReportFilter> filters;
};

struct ReportInput
{
    QDate begin, end;
    AuditChoice audit = AuditChoice::Audited;
    QList<FilterValue> values;  // one per filter of the description, in its order
};

// The database takes at most this many values in one IN list.
constexpr int kMaxInList = 1500;

// The terms of the condition for one part of the statement: the period (when periodColumn is
// set), each ticked filter whose trimmed text is not empty and that applies to side, then the
// audit state. Values are bound: the period as :dBegin/:dEnd, filter i as :f<i> (a category list
// as :f<i>_<n>, at most kMaxInList in one IN list, lists joined by OR). The same filter has the
// same parameter on every side, so one statement may carry several sides' conditions.
// Throws std::logic_error for a column that is not a plain (alias.)identifier and
// ReportInputError for a value that cannot be used.
SqlCondition BuildCondition(const ReportQuery &q, const ReportInput &in, const QString &side = {});

// The statement's own period parameters (beginParams, endParams) with their dates.
SqlParams PeriodParams(const ReportQuery &q, const ReportInput &in);

// A report's statement as the report frame runs it: select + " WHERE " + where (or "1=1") + the
// panel's condition + tail, with fixedParams bound; or, when compose is set, the whole text it
// returns for the chosen grouping (the index of "统计类型") and each side's condition.
struct ReportStatement
{
    QString select;
    QString where;
    SqlParams fixedParams;
    QString tail;
    std::function<QString(int choice, const std::function<QString(const QString &side)> &condition)> compose;
    ReportQuery query;  // period, audit state and the panel's filters
};

// The text and every parameter of a statement over the panel's input; a parameter named by
// several parts is bound once.
struct BuiltStatement
{
    QString sql;
    SqlParams params;
};
BuiltStatement BuildStatement(const ReportStatement &s, const ReportInput &in, int choice = 0);

// True for "COL" or "alias.COL" made of plain identifiers.
bool IsColumnRef(const QString &ref);

// The id of a category text "<id>)<name>" (the text before ")"); nothing when it is none.
std::optional<int> CategoryIdOf(const QString &text);

// The category and every category below it in the class table ("ZLSPCLASS" ...), depth first and
// by id within a level, read with one statement; a category met twice (a loop in damaged data)
// is not walked again. Throws std::logic_error for a table name that is not an identifier.
QList<int> CategorySubtree(db::Connection &conn, const QString &classTable, int id);

// ---- Periods ---------------------------------------------------------------------------------

struct Period
{
    QDate begin, end;
    bool operator==(const Period &o) const { return begin == o.begin && end == o.end; }
};

Period MonthOf(const QDate &day);
Period YearOf(int year);

// The month presets "月份选择" in their order, and the period of one: "本月", "近2月", "近6月",
// "今年", "上半年", "下半年" count from today, "上月" and "下月" from the month of the end date
// shown. Nothing for another text.
QStringList MonthPresetItems();
std::optional<Period> MonthPreset(const QString &item, const QDate &today, const QDate &shownEnd);

// The year presets "年份选择": "今年", "去年", "近2年" ... "近10年".
QStringList YearPresetItems();
std::optional<Period> YearPreset(const QString &item, const QDate &today);

// ---- The bill a row opens ----------------------------------------------------------------------

// How "查看" finds the kind of bill of a report row; the row's bill code is codeColumn.
struct ViewRule
{
    enum class By {
        None,        // rows open nothing
        Fixed,       // every row is a bill of kind
        KindColumn,  // column holds the kind's key ("RK", "ZZ" ...)
        Stored       // the row's head table (headTable, or the value of headTableColumn) and its
                     // BILLTYPE value (column; empty for tables of one kind)
    };
    By by = By::None;
    bills::BillKindId kind = bills::BillKindId::RK;
    QString column;
    QString headTable;
    QString headTableColumn;
    QString codeColumn = QStringLiteral("BILLCODE");
};

ViewRule ViewFixed(bills::BillKindId kind);
ViewRule ViewByKindColumn(const QString &column);
ViewRule ViewByStored(const QString &headTable, const QString &billTypeColumn);

// The kind of the row whose values field() gives; nullptr when the rule finds none.
const bills::BillKind *KindOfRow(const ViewRule &rule, const std::function<db::Value(const QString &)> &field);

} // namespace reports
