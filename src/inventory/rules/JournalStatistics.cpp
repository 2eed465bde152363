/*
 * Builds the SQL text of the stock statistics over the movement journal, with the filter, period
 * and audit settings that go with it. Compose() checks the shape, gets one WHERE text from
 * journalRows() and puts it into the grouped inner query and into the fallback subqueries, so a
 * fallback text comes from the same rows that were counted. The caller's condition function
 * supplies the terms of each side; On() and GoodsFilters() give filters the sides and aliases that
 * journalRows() expects. Nothing is run here: the named parameters stay in the text for the caller
 * to bind.
 */
#include "inventory/rules/JournalStatistics.h"

#include "core/rules/Fields.h"
#include "core/rules/LineReports.h"
#include "core/rules/MovementJournal.h"
#include "core/rules/SqlText.h"

#include <stdexcept>

namespace inventory::journalstats {

// The header's extern declaration gives these constants external linkage; a const at namespace
// scope would otherwise be visible in this file alone.
const QString kJournal = QStringLiteral("journal");
const QString kHead = QStringLiteral("head");
const QString kLine = QStringLiteral("line");
const QString kGoods = QStringLiteral("goods");
const QString kMan = QStringLiteral("man");
const QString kStore = QStringLiteral("store");

namespace {

int journalKindOf(bills::BillKindId kind)
{
    // Zero stands for a kind the journal does not hold. Passing it on would give a sum over no
    // rows instead of an error.
    const int k = journal::JournalKind(kind);
    if (k == 0)
        throw std::logic_error("journal statistics: a kind the journal does not hold");
    return k;
}

// The journal rows summed (alias j): the kinds in the period and audit state, narrowed by each
// part's filters.
QString journalRows(const Shape &shape, const std::function<QString(const QString &)> &condition)
{
    // Every part's terms end with the audit state's (BuildCondition's order); it is added once.
    const QString audit = condition(QString());
    auto own = [&](const QString &side) {
        QString t = condition(side);
        // With " AND j.ISSH = TRUE" as the audit text, " AND w.CKNAME = :p AND j.ISSH = TRUE"
        // becomes " AND w.CKNAME = :p". An empty audit text passes the test too and chops nothing.
        if (t.endsWith(audit))
            t.chop(audit.size());
        return t;
    };
    const bills::BillKind &first = bills::KindOf(shape.kinds.front());
    QStringList kinds;
    for (bills::BillKindId k : shape.kinds)
        kinds << QString::number(journalKindOf(k));
    QString w = QStringLiteral("j.KIND IN (") + kinds.join(QStringLiteral(", ")) +
                QStringLiteral(") AND j.DDATE BETWEEN :dBegin AND :dEnd") + audit + own(kJournal);
    // Narrows the journal by a key table: the ids whose key row meets the side's terms. The terms
    // are added after arg() has run, so a percent sign in them is not taken for a place marker.
    // With no terms nothing is added, which keeps rows whose key is NULL; IN would drop them.
    auto keyed = [&](const QString &side, const char *column, const char *keyTable, const char *alias,
                     const char *join) {
        const QString t = own(side);
        if (!t.isEmpty())
            w += QStringLiteral(" AND j.%1 IN (SELECT %3.ID FROM %2 %3%4 WHERE 1=1")
                     .arg(QLatin1String(column), QLatin1String(keyTable), QLatin1String(alias), QLatin1String(join)) +
                 t + QLatin1Char(')');
    };
    keyed(kGoods, "GOODSID", "MOVEKEYSP", "sk", " LEFT JOIN ZLSPINFO c ON c.SPCODE = sk.SPCODE");
    keyed(kMan, "MANID", "MOVEKEYMAN", "m", "");
    keyed(kStore, "CKID", "MOVEKEYCK", "w", "");
    const QString line = own(kLine);
    // The first kind's line table serves for all kinds, because Compose() has refused shapes with
    // different tables before calling here.
    if (!line.isEmpty())
        w += QStringLiteral(" AND EXISTS (SELECT 1 FROM ") + CheckedIdentifier(first.lineTable) +
             QStringLiteral(" b WHERE b.BILLCODE = j.BILLCODE AND b.SH = j.SH") + line + QLatin1Char(')');
    // The head's filters, and each kind's own filters on its own rows only.
    const QString head = own(kHead);
    // A kind without filters keeps its bare term, or its rows would be lost from the OR list. With
    // kinds 1 and 2 and a filter on the first only, the text is (j.KIND = 1 AND EXISTS (...) OR
    // j.KIND = 2), and AND binds before OR.
    QStringList perKind;
    bool narrowed = false;
    for (bills::BillKindId id : shape.kinds) {
        const bills::BillKind &k = bills::KindOf(id);
        const QString t = head + own(k.code);
        narrowed = narrowed || !t.isEmpty();
        perKind << QStringLiteral("j.KIND = %1").arg(journalKindOf(id)) +
                       (t.isEmpty() ? QString()
                                    : QStringLiteral(" AND EXISTS (SELECT 1 FROM ") + CheckedIdentifier(k.headTable) +
                                          QStringLiteral(" a WHERE a.BILLCODE = j.BILLCODE") + t + QLatin1Char(')'));
    }
    // Without any head filter the list would only repeat the j.KIND IN term, so it is left out.
    if (narrowed)
        w += QStringLiteral(" AND (") + perKind.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    return w;
}

} // namespace

QString Compose(const Shape &shape, const std::function<QString(const QString &)> &condition)
{
    // Titles are taken by position further down, two per kind: three kinds need exactly six.
    if (shape.kinds.empty() || shape.sumTitles.size() != int(2 * shape.kinds.size()))
        throw std::logic_error("journal statistics: a quantity and an amount per kind");
    const bills::BillKind &first = bills::KindOf(shape.kinds.front());
    for (bills::BillKindId k : shape.kinds)
        if (bills::KindOf(k).headTable != first.headTable || bills::KindOf(k).lineTable != first.lineTable)
            throw std::logic_error("journal statistics: kinds of one head and line table");
    const QString heads = CheckedIdentifier(first.headTable), lines = CheckedIdentifier(first.lineTable);
    const QString rows = journalRows(shape, condition);

    // What the key adds: its journal column, its leading columns, the master record naming it,
    // its order.
    QString key, shown, joins, order;
    // Each case sets the same four pieces. The pieces of the select list and of the order end with
    // a comma and a blank because goods columns follow them; Key::None leaves all four empty and
    // the rows are per goods alone.
    switch (shape.key) {
    case Key::Partner:
        // The name's last branch is reached only when pk.CUSCODE has a value, hence when a key row
        // was found and g.PARTNERID is not NULL; a plain equals sign is therefore enough in its
        // subquery.
        key = QStringLiteral("PARTNERID");
        // A partner without a code is known by its name; one whose record is gone shows the
        // greatest name its counted bills carry.
        shown = QStringLiteral("COALESCE(pk.CUSCODE, '') AS \"%1\", CASE WHEN pu.CUSCODE IS NOT NULL THEN pu.CUSNAME "
                               "WHEN pk.CUSCODE IS NULL THEN pk.CUSNAME ELSE (SELECT MAX(h.CUSNAME) FROM MOVEJOURNAL j "
                               "JOIN %2 h ON h.BILLCODE = j.BILLCODE WHERE ")
                    .arg(shape.keyTitles[0], heads) +
                rows + QStringLiteral(" AND j.PARTNERID = g.PARTNERID) END AS \"%1\", ").arg(shape.keyTitles[1]);
        joins = QStringLiteral(" LEFT JOIN MOVEKEYCUS pk ON pk.ID = g.PARTNERID LEFT JOIN ZLCUSTOM pu ON pu.CUSCODE = "
                               "pk.CUSCODE");
        // Partners without a code share the empty first sort key, so their name is the second; for
        // the others that second key is a constant.
        order = QStringLiteral("COALESCE(pk.CUSCODE, ''), CASE WHEN pk.CUSCODE IS NULL THEN pk.CUSNAME ELSE '' END, ");
        break;
    case Key::Dept:
        key = QStringLiteral("DEPTID");
        // A department whose record is gone still counts, under its id.
        shown = QStringLiteral("COALESCE(du.CLASSNAME, CAST(g.DEPTID AS VARCHAR(20))) AS \"%1\", ").arg(shape.keyTitles[0]);
        joins = QStringLiteral(" LEFT JOIN ZLEMPLOYEECLASS du ON du.ID = g.DEPTID");
        order = QStringLiteral("g.DEPTID, ");
        break;
    case Key::Handler:
        key = QStringLiteral("MANID");
        shown = QStringLiteral("COALESCE(mk.MANNAME, '') AS \"%1\", ").arg(shape.keyTitles[0]);
        joins = QStringLiteral(" LEFT JOIN MOVEKEYMAN mk ON mk.ID = g.MANID");
        order = QStringLiteral("COALESCE(mk.MANNAME, ''), ");
        break;
    case Key::None:
        break;
    }
    const QString groupKeys = key.isEmpty() ? QString() : QStringLiteral("j.") + key + QStringLiteral(", ");

    // The goods columns show the goods record as it is now; without a record, the greatest text
    // the group's counted lines carry.
    auto goods = [&](const QString &column, const QString &title) {
        // IS NOT DISTINCT FROM treats two NULLs as equal, so a group whose goods or key id is NULL
        // still finds its own lines. The subquery repeats the full row condition; with less, it
        // could show a text from a bill that was not counted.
        return QStringLiteral("CASE WHEN gr.SPCODE IS NULL THEN (SELECT MAX(l.%1) FROM MOVEJOURNAL j JOIN %2 l ON "
                              "l.BILLCODE = j.BILLCODE AND l.SH = j.SH WHERE ")
                   .arg(column, lines) +
               rows + QStringLiteral(" AND j.GOODSID IS NOT DISTINCT FROM g.GOODSID") +
               (key.isEmpty() ? QString() : QStringLiteral(" AND j.%1 IS NOT DISTINCT FROM g.%1").arg(key)) +
               QStringLiteral(") ELSE gr.%1 END AS \"%2\", ").arg(column, title);
    };
    QStringList sums, shownSums;
    for (size_t i = 0; i < shape.kinds.size(); ++i) {
        const int kind = journalKindOf(shape.kinds[i]);
        for (const char *column : {"QTY", "AMOUNT"}) {
            // The number of sums so far names the column and picks its title. Two kinds give V0
            // and V1 for the first kind's quantity and amount, V2 and V3 for the second's.
            const int n = int(sums.size());
            sums << QStringLiteral("SUM(CASE WHEN j.KIND = %1 THEN COALESCE(j.%2, 0) ELSE 0 END) AS V%3")
                        .arg(kind)
                        .arg(QLatin1String(column))
                        .arg(n);
            shownSums << QStringLiteral("g.V%1 AS \"%2\"").arg(n).arg(shape.sumTitles.at(n));
        }
    }
    shown += QStringLiteral("gk.SPCODE AS \"%1\", ").arg(fields::Caption(QStringLiteral("SPCODE"))) +
             goods(QStringLiteral("SPNAME"), shape.goodsNameTitle);
    for (const QString &f : fields::ReportGoodsTexts())
        shown += goods(f, fields::Caption(f));
    // Grouping is done on integer ids inside g, and the names are joined to the groups afterwards.
    // The joins are LEFT joins, so a group whose key or goods record is gone stays in the result.
    return QStringLiteral("SELECT ") + shown + shownSums.join(QStringLiteral(", ")) + QStringLiteral(" FROM (SELECT ") +
           groupKeys + QStringLiteral("j.GOODSID, ") + sums.join(QStringLiteral(", ")) +
           QStringLiteral(" FROM MOVEJOURNAL j WHERE ") +
           rows + QStringLiteral(" GROUP BY ") + groupKeys +
           QStringLiteral("j.GOODSID) g LEFT JOIN MOVEKEYSP gk ON gk.ID = g.GOODSID LEFT JOIN ZLSPINFO gr ON "
                          "gr.SPCODE = gk.SPCODE") +
           joins + QStringLiteral(" ORDER BY ") + order + QStringLiteral("gk.SPCODE");
}

// The filter is taken by value, so the caller's own filter stays as it was and only the returned
// copy is moved.
reports::ReportFilter On(reports::ReportFilter filter, const QString &side, const QString &column)
{
    filter.side = side;
    filter.column = column;
    return filter;
}

QList<reports::ReportFilter> GoodsFilters()
{
    // The goods code is the journal's key, so it finds goods whose record is gone too; the other
    // goods texts are those the lines carry.
    const char *const columns[] = {"sk.SPCODE", "b.SpName", "b.SpKg", "b.SpPinPai", "b.SpColor", "b.SpSn"};
    QList<reports::ReportFilter> goods = reports::filters::Goods();
    // Columns are matched by position, so Goods() must yield at most six filters, the goods code
    // first and the others in the order of the table.
    for (int i = 0; i < goods.size(); ++i)
        goods[i] = On(goods.at(i), i == 0 ? kGoods : kLine, QLatin1String(columns[i]));
    return goods << On(reports::filters::Category(), kGoods, QStringLiteral("c.ClassID"));
}

void SetPeriodAndAudit(reports::ReportQuery &q)
{
    // journalRows() writes the date term itself, so no period column is named here; the two
    // parameter names must stay those used in that term.
    q.periodColumn.clear();
    q.beginParams = {QStringLiteral("dBegin")};
    q.endParams = {QStringLiteral("dEnd")};
    q.auditColumn = QStringLiteral("j.ISSH");
}

} // namespace inventory::journalstats
