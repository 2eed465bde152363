/*
 * Turns a report description and the operator's panel values into SQL text with bound parameters.
 * Names from the description are checked and concatenated, while values travel only as parameters;
 * a bad description raises a logic error and unusable input a ReportInputError. Conditions are
 * built per side of a statement and their parameters merged by name, so a filter shared by several
 * sides is bound once. The rest resolves category trees, period presets and the kind of bill
 * behind a report row.
 */
#include "core/rules/ReportConditions.h"

#include "platform/db/Query.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace reports {

namespace {

// Accepted names go straight into SQL text, so letters are limited to ASCII by explicit ranges and
// the first character must be a letter.
bool isIdentifier(const QString &s)
{
    if (s.isEmpty() || s.size() > 63)
        return false;
    auto letter = [](QChar c) {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
    };
    if (!letter(s.at(0)))
        return false;
    for (QChar c : s) {
        const bool ok = letter(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                        c == QLatin1Char('_') || c == QLatin1Char('$');
        if (!ok)
            return false;
    }
    return true;
}

// Returns the trimmed reference ready for concatenation; a failure is a mistake in the
// description, hence a logic error and not an input error.
QString checkedColumn(const QString &ref)
{
    const QString c = ref.trimmed();
    if (!IsColumnRef(c))
        throw std::logic_error("report description: not a column: " + ref.toStdString());
    return c;
}

// "(col IN (:p_0,...) OR col IN (...))" for any number of ids, each a bound parameter.
QString idListTerm(const QString &column, const QString &param, const QList<int> &ids, SqlParams &params)
{
    QStringList lists;
    // 3200 ids give three lists, 0 to 1499, 1500 to 2999 and 3000 to 3199. The index i runs on
    // across them, so parameter names stay unique. At least one id is expected.
    for (int from = 0; from < ids.size(); from += kMaxInList) {
        QStringList names;
        const int to = std::min<int>(from + kMaxInList, ids.size());
        for (int i = from; i < to; ++i) {
            const QString name = QStringLiteral("%1_%2").arg(param).arg(i);
            names << QLatin1Char(':') + name;
            params.push_back({name, db::Value(ids.at(i))});
        }
        lists << column + QStringLiteral(" IN (") + names.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    if (lists.size() == 1)
        return lists.first();
    // The brackets keep the OR together, since the caller puts this term behind an AND.
    return QLatin1Char('(') + lists.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

// Adds the parameters not bound yet (a filter's parameter has one value on every side).
void mergeParams(SqlParams &into, const SqlParams &more)
{
    for (const auto &p : more) {
        // Names are compared without case, and the value bound first wins over a later one.
        bool known = false;
        for (const auto &q : into)
            known = known || q.first.compare(p.first, Qt::CaseInsensitive) == 0;
        if (!known)
            into.push_back(p);
    }
}

QString categoryError(const QString &text)
{
    return QStringLiteral("类别选择无效，请重新选择：") + text;
}

} // namespace

bool IsColumnRef(const QString &ref)
{
    // The split keeps empty parts, so "a.", ".b" and an empty text fail the identifier check;
    // "a.b.c" fails on its count.
    const QStringList parts = ref.split(QLatin1Char('.'));
    if (parts.size() > 2)
        return false;
    for (const QString &p : parts)
        if (!isIdentifier(p))
            return false;
    return true;
}

std::optional<int> CategoryIdOf(const QString &text)
{
    // "12)Tools" gives 12; a text without ")" or with anything but a number before it gives
    // nothing.
    const int close = text.indexOf(QLatin1Char(')'));
    if (close < 0)
        return std::nullopt;
    bool ok = false;
    const int id = text.left(close).trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

SqlCondition BuildCondition(const ReportQuery &q, const ReportInput &in, const QString &side)
{
    SqlCondition c;
    if (!q.periodColumn.isEmpty()) {
        c.text += QStringLiteral(" AND ") + checkedColumn(q.periodColumn) + QStringLiteral(" BETWEEN :dBegin AND :dEnd");
        c.params.push_back({QStringLiteral("dBegin"), db::Value(in.begin)});
        c.params.push_back({QStringLiteral("dEnd"), db::Value(in.end)});
    }
    for (int i = 0; i < q.filters.size(); ++i) {
        const ReportFilter &f = q.filters.at(i);
        // Checked ahead of the skips below, so a wrong column throws even while its box is
        // unticked.
        const QString column = checkedColumn(f.column);
        // Filters and values are paired by position; filters beyond the supplied values count as
        // not set.
        if (i >= in.values.size())
            break;
        const FilterValue &v = in.values.at(i);
        if (!v.on || v.text.trimmed().isEmpty())
            continue;
        // A call without a side therefore takes only the filters that name no side.
        if (!f.side.isEmpty() && f.side.compare(side, Qt::CaseInsensitive) != 0)
            continue;
        // Numbered by position in the description, not by the terms written, so skipped filters do
        // not shift the names and every side uses the same one.
        const QString param = QStringLiteral("f%1").arg(i);
        switch (f.match) {
        case FilterMatch::Equals: {
            db::Value value(f.trimmed ? v.text.trimmed() : v.text);
            // The shown text is swapped for the value at the same index. Without itemValues the
            // text itself is compared and is not checked against the items.
            if (f.source == FilterSource::Items && !f.itemValues.isEmpty()) {
                const int at = f.items.indexOf(v.text.trimmed());
                if (at < 0 || at >= f.itemValues.size())
                    throw ReportInputError(QStringLiteral("无效的选项：") + v.text);
                value = f.itemValues.at(at);
            }
            c.text += QStringLiteral(" AND ") + column + QStringLiteral("=:") + param;
            c.params.push_back({param, value});
            break;
        }
        case FilterMatch::CategoryTree: {
            QList<int> ids = v.categoryIds;
            // Without a prepared list only the category named in the text is matched, not those
            // below it.
            if (ids.isEmpty()) {
                const auto id = CategoryIdOf(v.text);
                if (!id)
                    throw ReportInputError(categoryError(v.text));
                ids << *id;
            }
            c.text += QStringLiteral(" AND ") + idListTerm(column, param, ids, c.params);
            break;
        }
        case FilterMatch::Id: {
            const auto id = CategoryIdOf(v.text);
            if (!id)
                throw ReportInputError(categoryError(v.text));
            c.text += QStringLiteral(" AND ") + column + QStringLiteral("=:") + param;
            c.params.push_back({param, db::Value(*id)});
            break;
        }
        }
    }
    // AuditChoice::All adds no term, so both states pass.
    if (!q.auditColumn.isEmpty()) {
        const QString column = checkedColumn(q.auditColumn);
        if (in.audit == AuditChoice::Audited)
            c.text += QStringLiteral(" AND ") + column + QStringLiteral("=TRUE");
        else if (in.audit == AuditChoice::NotAudited)
            c.text += QStringLiteral(" AND ") + column + QStringLiteral("=FALSE");
    }
    return c;
}

SqlParams PeriodParams(const ReportQuery &q, const ReportInput &in)
{
    SqlParams p;
    for (const QString &n : q.beginParams)
        p.push_back({n, db::Value(in.begin)});
    for (const QString &n : q.endParams)
        p.push_back({n, db::Value(in.end)});
    return p;
}

BuiltStatement BuildStatement(const ReportStatement &s, const ReportInput &in, int choice)
{
    BuiltStatement b;
    // Fixed parameters go in first and so keep their value if the condition or the period names
    // the same one.
    b.params = s.fixedParams;
    if (s.compose) {
        // Each time compose asks for a side's condition, that side's parameters are merged as
        // well; a side it never asks for binds nothing. The callback refers to locals, so it must
        // be used only during this call.
        b.sql = s.compose(choice, [&](const QString &side) {
            const SqlCondition c = BuildCondition(s.query, in, side);
            mergeParams(b.params, c.params);
            return c.text;
        });
    } else {
        const SqlCondition c = BuildCondition(s.query, in);
        // The condition starts with " AND ", so something must stand before it, hence "1=1". The
        // where text gets no brackets and the tail no separating space; both must bring their own
        // if needed.
        b.sql = s.select + QStringLiteral(" WHERE ") +
                (s.where.trimmed().isEmpty() ? QStringLiteral("1=1") : s.where) + c.text + s.tail;
        mergeParams(b.params, c.params);
    }
    mergeParams(b.params, PeriodParams(s.query, in));
    return b;
}

QList<int> CategorySubtree(db::Connection &conn, const QString &classTable, int id)
{
    if (!isIdentifier(classTable.trimmed()))
        throw std::logic_error("report description: not a table: " + classTable.toStdString());
    // Parent id to child ids. Rows with a null parent are nobody's child and are left out.
    QHash<int, QList<int>> children;
    db::Query q(conn, QStringLiteral("SELECT ID, PARENTID FROM ") + classTable.trimmed());
    q.open();
    for (int r = 0; r < q.recordCount(); ++r) {
        const db::Value parent = q.value(r, 1);
        if (!parent.isNull())
            children[int(parent.asInt())] << int(q.value(r, 0).asInt());
    }
    q.close();
    // The SELECT has no ORDER BY, so sorting here is what makes the sibling order fixed.
    for (auto it = children.begin(); it != children.end(); ++it)
        std::sort(it->begin(), it->end());

    // Depth first, each category before those below it, siblings by id.
    QList<int> out{id};
    // The starting id is marked at once, so a loop leading back to it ends. It is returned even
    // when the table has no such row. With 1 above 2 and 3, and 2 above 4, the result is 1, 2, 4,
    // 3.
    QSet<int> seen{id};
    std::vector<std::pair<int, int>> stack{{id, 0}};  // category, next child to visit
    while (!stack.empty()) {
        auto &[node, next] = stack.back();
        const QList<int> &kids = children.value(node);
        if (next >= kids.size()) {
            stack.pop_back();
            continue;
        }
        // next refers into the stack, so it is advanced before push_back, which may move the
        // elements.
        const int child = kids.at(next++);
        if (seen.contains(child))
            continue;
        seen.insert(child);
        out << child;
        stack.push_back({child, 0});
    }
    return out;
}

// ---- Periods -----------------------------------------------------------------------------------

Period MonthOf(const QDate &day)
{
    const QDate first(day.year(), day.month(), 1);
    return {first, QDate(day.year(), day.month(), first.daysInMonth())};
}

Period YearOf(int year)
{
    return {QDate(year, 1, 1), QDate(year, 12, 31)};
}

QStringList MonthPresetItems()
{
    return {QStringLiteral("本月"), QStringLiteral("上月"), QStringLiteral("下月"), QStringLiteral("近2月"),
            QStringLiteral("近6月"), QStringLiteral("今年"), QStringLiteral("上半年"), QStringLiteral("下半年")};
}

std::optional<Period> MonthPreset(const QString &item, const QDate &today, const QDate &shownEnd)
{
    const QString t = item.trimmed();
    const int y = today.year();
    const QDate thisMonth(y, today.month(), 1);
    if (t == QStringLiteral("本月"))
        return MonthOf(today);
    if (t == QStringLiteral("上月") || t == QStringLiteral("下月")) {
        // Counting from the shown end lets repeated choices step on month by month; an invalid
        // date falls back to the current month.
        const QDate shown = shownEnd.isValid() ? QDate(shownEnd.year(), shownEnd.month(), 1) : thisMonth;
        return MonthOf(shown.addMonths(t == QStringLiteral("上月") ? -1 : 1));
    }
    if (t == QStringLiteral("近2月"))
        return Period{thisMonth.addMonths(-1), MonthOf(today).end};
    // The current month counts as one of the six: in March the period runs from 1 October to 31
    // March.
    if (t == QStringLiteral("近6月"))
        return Period{thisMonth.addMonths(-5), MonthOf(today).end};
    if (t == QStringLiteral("今年"))
        return YearOf(y);
    if (t == QStringLiteral("上半年"))
        return Period{QDate(y, 1, 1), QDate(y, 6, 30)};
    if (t == QStringLiteral("下半年"))
        return Period{QDate(y, 7, 1), QDate(y, 12, 31)};
    return std::nullopt;
}

QStringList YearPresetItems()
{
    QStringList items{QStringLiteral("今年"), QStringLiteral("去年")};
    // YearPreset accepts the same range of 2 to 10, so change both together.
    for (int n = 2; n <= 10; ++n)
        items << QStringLiteral("近%1年").arg(n);
    return items;
}

std::optional<Period> YearPreset(const QString &item, const QDate &today)
{
    const QString t = item.trimmed();
    const int y = today.year();
    if (t == QStringLiteral("今年"))
        return YearOf(y);
    if (t == QStringLiteral("去年"))
        return YearOf(y - 1);
    if (t.startsWith(QStringLiteral("近")) && t.endsWith(QStringLiteral("年"))) {
        bool ok = false;
        // Takes what stands between the first and last character. For 3 in 2024 the period is 2022
        // to 2024, the current year included to its end.
        const int n = t.mid(1, t.size() - 2).toInt(&ok);
        if (ok && n >= 2 && n <= 10)
            return Period{QDate(y - (n - 1), 1, 1), QDate(y, 12, 31)};
    }
    return std::nullopt;
}

// ---- The bill a row opens ----------------------------------------------------------------------

ViewRule ViewFixed(bills::BillKindId kind)
{
    ViewRule r;
    r.by = ViewRule::By::Fixed;
    r.kind = kind;
    return r;
}

ViewRule ViewByKindColumn(const QString &column)
{
    ViewRule r;
    r.by = ViewRule::By::KindColumn;
    r.column = column;
    return r;
}

ViewRule ViewByStored(const QString &headTable, const QString &billTypeColumn)
{
    // headTableColumn stays empty, as KindOfRow reads it only when no fixed head table is given.
    ViewRule r;
    r.by = ViewRule::By::Stored;
    r.headTable = headTable;
    r.column = billTypeColumn;
    return r;
}

const bills::BillKind *KindOfRow(const ViewRule &rule, const std::function<db::Value(const QString &)> &field)
{
    switch (rule.by) {
    case ViewRule::By::None:
        return nullptr;
    case ViewRule::By::Fixed:
        return &bills::KindOf(rule.kind);
    case ViewRule::By::KindColumn:
        return bills::FindKind(field(rule.column).asString().trimmed());
    case ViewRule::By::Stored: {
        // A fixed head table wins over the row's own column. An empty billtype column passes a
        // null value to the lookup.
        const QString table = rule.headTable.isEmpty() ? field(rule.headTableColumn).asString().trimmed()
                                                       : rule.headTable;
        const db::Value billType = rule.column.isEmpty() ? db::Value() : field(rule.column);
        return bills::KindOfStored(table, billType);
    }
    }
    return nullptr;
}

} // namespace reports
