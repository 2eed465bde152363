/*
 * Composes the SQL that totals delivery heads by period, customer or handler. Each statement
 * starts from baseStatement, takes its filters from the matching filter function and keeps a
 * compose lambda, which puts the caller's condition text inside an inner grouped select g. The
 * outer select then turns the grouped keys into what the rows show. The lambdas capture by value,
 * so a statement stays usable after the function that built it has returned.
 */
#include "sales/rules/SalesBillReports.h"

#include "core/rules/BillKinds.h"
#include "core/rules/LineReports.h"
#include "core/rules/SqlText.h"

namespace sales::billreports {

namespace {

using reports::FilterSource;
using reports::ReportFilter;

// Both the bound bill type and the head table are read from this one row, so the two cannot
// disagree.
const bills::BillKind &delivery()
{
    return bills::KindOf(bills::BillKindId::XS);
}

// The head sums every statement shares, NULL counting as 0.
QString headSums(const QStringList &columns)
{
    // The alias a is fixed here, so the FROM beside these sums must name the head table a. Each
    // sum keeps its column's name, which lets the outer select read it as g.BILLMONEY.
    QStringList sums;
    for (const QString &c : columns)
        sums << QStringLiteral("SUM(COALESCE(a.%1, 0)) AS %1").arg(c);
    return sums.join(QStringLiteral(", "));
}

QString prefixed(const QString &alias, const QStringList &columns)
{
    QStringList out;
    for (const QString &c : columns)
        out << alias + QLatin1Char('.') + c;
    return out.join(QStringLiteral(", "));
}

// Binds :BT, which the composed texts compare with BILLTYPE. The period column is written with the
// alias a, so the condition text belongs in the inner select, where a is the head table.
reports::ReportStatement baseStatement()
{
    reports::ReportStatement s;
    s.fixedParams.push_back({QStringLiteral("BT"), delivery().billType});
    s.query.periodColumn = QStringLiteral("a.dDate");
    return s;
}

ReportFilter customerFilter(bool typing)
{
    ReportFilter f = reports::filters::Partner(QStringLiteral("客户名称"));
    f.typing = typing;
    return f;
}

ReportFilter handlerFilter(bool typing, bool trimmed)
{
    ReportFilter f = reports::filters::Handler();
    f.caption = QStringLiteral("经手人");
    f.typing = typing;
    f.trimmed = trimmed;
    return f;
}

} // namespace

// ---- Per day, month, year ------------------------------------------------------------------------

QList<ReportFilter> PeriodFilters(Granularity g)
{
    // Only the daily window lets customer and handler be typed.
    const bool typing = g == Granularity::Day;
    ReportFilter state;
    state.checkName = QStringLiteral("btnSh");
    state.boxName = QStringLiteral("cbbSh");
    state.caption = QStringLiteral("审核状态");
    state.source = FilterSource::Items;
    state.items = QStringList{QStringLiteral("未审核"), QStringLiteral("已审核")};
    // Paired with items by position: 未审核 filters on false, 已审核 on true. Reorder both lists
    // together.
    state.itemValues = {db::Value(false), db::Value(true)};
    state.column = QStringLiteral("a.ISSH");
    state.typing = false;
    return {customerFilter(typing), handlerFilter(typing, true), state};
}

reports::ReportStatement PeriodStatement(Granularity g)
{
    // The period key is grouped as numbers and shown as text after grouping.
    QString keys, groupBy, shown, order;
    switch (g) {
    case Granularity::Day:
        keys = groupBy = QStringLiteral("a.DDATE");
        shown = QStringLiteral("g.DDATE");
        order = QStringLiteral("g.DDATE");
        break;
    case Granularity::Month:
        keys = QStringLiteral("EXTRACT(YEAR FROM a.DDATE) AS Y, EXTRACT(MONTH FROM a.DDATE) AS M");
        groupBy = QStringLiteral("EXTRACT(YEAR FROM a.DDATE), EXTRACT(MONTH FROM a.DDATE)");
        // Y 2026 and M 3 become '2026-03': LPAD turns '3' into '03'. The rows are ordered by the
        // two numbers, not by this text.
        shown = QStringLiteral("CAST(CAST(g.Y AS VARCHAR(4)) || '-' || LPAD(CAST(g.M AS VARCHAR(2)), 2, '0') AS VARCHAR(10))");
        order = QStringLiteral("g.Y, g.M");
        break;
    case Granularity::Year:
        keys = QStringLiteral("EXTRACT(YEAR FROM a.DDATE) AS Y");
        groupBy = QStringLiteral("EXTRACT(YEAR FROM a.DDATE)");
        shown = QStringLiteral("CAST(g.Y AS VARCHAR(10))");
        order = QStringLiteral("g.Y");
        break;
    }
    reports::ReportStatement s = baseStatement();
    s.query.filters = PeriodFilters(g);
    const QString head = CheckedIdentifier(delivery().headTable);
    const QStringList money = PeriodMoneyFields();
    // The condition text directly follows a complete WHERE term, so it has to be empty or begin
    // with AND. It stands before GROUP BY, so it picks heads before they are summed.
    s.compose = [=](int, const std::function<QString(const QString &)> &condition) {
        return QStringLiteral("SELECT ") + shown + QStringLiteral(" AS DDATE, ") + prefixed(QStringLiteral("g"), money) +
               QStringLiteral(" FROM (SELECT ") + keys + QStringLiteral(", ") + headSums(money) +
               QStringLiteral(" FROM ") + head + QStringLiteral(" a WHERE a.BILLTYPE = :BT") + condition(QString()) +
               QStringLiteral(" GROUP BY ") + groupBy + QStringLiteral(") g ORDER BY ") + order;
    };
    return s;
}

QStringList PeriodMoneyFields()
{
    return {QStringLiteral("BILLMONEY"), QStringLiteral("YHMONEY"), QStringLiteral("YSMONEY"), QStringLiteral("GETEDMONEY")};
}

// ---- Per customer, per handler -------------------------------------------------------------------

QList<ReportFilter> PartyFilters(Party p)
{
    if (p == Party::Customer)
        return {customerFilter(true)};
    return {handlerFilter(true, false)};
}

reports::ReportStatement PartyStatement(Party p)
{
    reports::ReportStatement s = baseStatement();
    // The audit choice is set as a column of the query here; the period statement has it as an
    // ordinary filter instead.
    s.query.auditColumn = QStringLiteral("a.ISSH");
    s.query.filters = PartyFilters(p);
    const QString head = CheckedIdentifier(delivery().headTable);
    const QStringList sums{QStringLiteral("BILLMONEY"), QStringLiteral("BILLQTY"), QStringLiteral("YHMONEY"),
                           QStringLiteral("YSMONEY"), QStringLiteral("GETEDMONEY")};
    if (p == Party::Customer) {
        // pc matches a bill by its trimmed code; pn is tried only when the code is blank, so a
        // coded bill never falls back to a name key. A bill matching neither is still summed,
        // under a null K, because the joins are outer.
        s.compose = [=](int, const std::function<QString(const QString &)> &condition) {
            // A bill names its customer by code, or by name alone when it has no code; the key
            // table keeps both trimmed. A customer whose record is gone shows the name of its
            // latest delivery.
            return QStringLiteral(
                       "SELECT COALESCE(k.CUSCODE, '') AS CUSCODE, COALESCE(c.CUSNAME, k.CUSNAME, "
                       "(SELECT FIRST 1 b.CUSNAME FROM %1 b WHERE b.CUSCODE = k.CUSCODE AND b.BILLTYPE = :BT "
                       "ORDER BY b.DDATE DESC, b.BILLCODE DESC)) AS CUSNAME, ")
                       .arg(head) +
                   prefixed(QStringLiteral("g"), sums) +
                   QStringLiteral(" FROM (SELECT COALESCE(pc.ID, pn.ID) AS K, ") + headSums(sums) +
                   QStringLiteral(" FROM %1 a"
                                  " LEFT JOIN MOVEKEYCUS pc ON pc.CUSCODE = TRIM(a.CUSCODE)"
                                  " LEFT JOIN MOVEKEYCUS pn ON TRIM(COALESCE(a.CUSCODE, '')) = ''"
                                  " AND pn.CUSNAME = TRIM(COALESCE(a.CUSNAME, ''))"
                                  " WHERE a.BILLTYPE = :BT")
                       .arg(head) +
                   condition(QString()) +
                   QStringLiteral(" GROUP BY COALESCE(pc.ID, pn.ID)) g"
                                  " LEFT JOIN MOVEKEYCUS k ON k.ID = g.K"
                                  " LEFT JOIN ZLCUSTOM c ON c.CUSCODE = k.CUSCODE"
                                  " ORDER BY k.CUSCODE NULLS LAST, k.CUSNAME");
        };
    } else {
        // The same five columns as sums, in the order the handler rows show them. A name added
        // here must be in sums too, or g has no such column.
        const QStringList shown{QStringLiteral("BILLMONEY"), QStringLiteral("YHMONEY"), QStringLiteral("YSMONEY"),
                                QStringLiteral("GETEDMONEY"), QStringLiteral("BILLQTY")};
        s.compose = [=](int, const std::function<QString(const QString &)> &condition) {
            // ORDER BY 1 sorts by the shown name, after COALESCE, so bills whose handler has no
            // key come out under an empty name rather than NULL and sort as such.
            return QStringLiteral("SELECT COALESCE(k.MANNAME, '') AS BILLMAN, ") + prefixed(QStringLiteral("g"), shown) +
                   QStringLiteral(" FROM (SELECT m.ID AS K, ") + headSums(sums) +
                   QStringLiteral(" FROM %1 a LEFT JOIN MOVEKEYMAN m ON m.MANNAME = TRIM(COALESCE(a.BILLMAN, ''))"
                                  " WHERE a.BILLTYPE = :BT")
                       .arg(head) +
                   condition(QString()) +
                   QStringLiteral(" GROUP BY m.ID) g LEFT JOIN MOVEKEYMAN k ON k.ID = g.K ORDER BY 1");
        };
    }
    return s;
}

} // namespace sales::billreports
