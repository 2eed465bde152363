/*
 * Turns a PairReport or OrderReport into SQL text, a filter list and the captions of the result.
 * Both kinds of report fill a Shape, which compose() writes as an inner query summing journal rows
 * per integer key and an outer query joining names to the sums. The Shape travels by copy inside
 * the statement's compose callback, so the text is built on each call, around the filter condition
 * of that moment. That condition lands in the inner query, so its columns must use j or an alias
 * of kFilterJoins. The column functions restate by hand the order and titles compose() produces,
 * so both sides must change together.
 */
#include "trade/rules/TradeStatistics.h"

#include "core/rules/Fields.h"
#include "core/rules/LineReports.h"
#include "core/rules/MovementJournal.h"
#include "core/rules/SqlText.h"

#include <QRegularExpression>
#include <stdexcept>

namespace trade::stats {

namespace {

using bills::BillKindId;

// What the grouped rows are keyed by besides the goods.
enum class Key { Partner, Handler, None };

// One summed column: a journal column of the rows of one kind (0: of every kind read).
struct Measure
{
    // 0 is free to mean every kind because journalKindOf() refuses it as the number of a real one.
    int kind = 0;
    QString column;  // QTY, AMOUNT, DONEQTY
    QString title;
};

struct Shape
{
    // Must hold at least one kind, since the numbers become the list of an SQL IN.
    std::vector<int> kinds;       // the journal kinds read
    QString headTable, lineTable; // the bills', read for partners and goods without a record
    Key key = Key::None;
    QString partnerCodeTitle, partnerNameTitle;
    QString goodsNameTitle;
    std::vector<Measure> measures;
};

// The master tables a filter of the panel compares, joined to the journal only while the
// condition names their alias. The partner's name is its current one; a partner without a code
// is known by the name its bills carry.
struct FilterJoin
{
    const char *alias;
    const char *join;
};
// The order counts: the join of fc reads fg.SPCODE, so fg has to stand before it. These are LEFT
// JOINs, so a journal row without a master record is dropped only if the condition itself rejects
// it.
const FilterJoin kFilterJoins[] = {
    {"fp", " LEFT JOIN (SELECT k.ID, CASE WHEN u.CUSCODE IS NULL THEN k.CUSNAME ELSE u.CUSNAME END AS CUSNAME "
           "FROM MOVEKEYCUS k LEFT JOIN ZLCUSTOM u ON u.CUSCODE = k.CUSCODE) fp ON fp.ID = j.PARTNERID"},
    {"fm", " LEFT JOIN MOVEKEYMAN fm ON fm.ID = j.MANID"},
    {"fg", " LEFT JOIN MOVEKEYSP fg ON fg.ID = j.GOODSID"},
    {"fc", " LEFT JOIN ZLSPINFO fc ON fc.SPCODE = fg.SPCODE"},
    {"fw", " LEFT JOIN MOVEKEYCK fw ON fw.ID = j.CKID"},
};

QString filterJoins(const QString &condition)
{
    auto uses = [&condition](const char *alias) {
        // The word boundary keeps an alias from matching the tail of a longer name: "fp." is found
        // in "(fp.CUSNAME", not in "xfp.CUSNAME".
        return condition.contains(QRegularExpression(QStringLiteral("\\b%1\\.").arg(QLatin1String(alias))));
    };
    QString joins;
    for (const FilterJoin &f : kFilterJoins) {
        // The goods record is reached through the goods key.
        const bool needed = uses(f.alias) || (QLatin1String(f.alias) == QLatin1String("fg") && uses("fc"));
        if (needed)
            joins += QLatin1String(f.join);
    }
    return joins;
}

// Expects a condition that is empty or brings its own leading AND, because it is appended directly
// after the IN list. The measures must not be empty either: the pieces before them end in a comma.
QString compose(const Shape &s, const QString &condition)
{
    QStringList kinds;
    for (int k : s.kinds)
        kinds << QString::number(k);

    QString groupKeys, shown, joins, order;
    switch (s.key) {
    case Key::Partner:
        // Used in both the inner SELECT and its GROUP BY, where j.GOODSID follows, hence the
        // trailing comma. A new key has to be added to both through this one string.
        groupKeys = QStringLiteral("j.PARTNERID, ");
        // A partner whose record is gone shows the name a bill of its code carries.
        shown = QStringLiteral("pk.CUSCODE AS \"%1\", CASE WHEN u.CUSCODE IS NOT NULL THEN u.CUSNAME "
                               "WHEN pk.CUSCODE IS NULL THEN pk.CUSNAME ELSE (SELECT FIRST 1 h.CUSNAME FROM %3 h "
                               "WHERE h.CUSCODE = pk.CUSCODE) END AS \"%2\", ")
                    .arg(s.partnerCodeTitle, s.partnerNameTitle, CheckedIdentifier(s.headTable));
        // These joins hang on g, the grouped rows, so each name is looked up once per result row
        // and not once per journal row.
        joins = QStringLiteral(" LEFT JOIN MOVEKEYCUS pk ON pk.ID = g.PARTNERID LEFT JOIN ZLCUSTOM u ON u.CUSCODE = pk.CUSCODE");
        order = QStringLiteral("pk.CUSCODE, pk.CUSNAME, ");
        break;
    case Key::Handler:
        groupKeys = QStringLiteral("j.MANID, ");
        shown = QStringLiteral("mk.MANNAME AS \"%1\", ").arg(fields::Caption(QStringLiteral("BILLMAN")));
        joins = QStringLiteral(" LEFT JOIN MOVEKEYMAN mk ON mk.ID = g.MANID");
        order = QStringLiteral("mk.MANNAME, ");
        break;
    case Key::None:
        break;
    }

    // The goods as their record is now; without a record, as a line of theirs says.
    const QString lines = CheckedIdentifier(s.lineTable);
    auto goods = [&lines](const QString &column, const QString &title) {
        // The three texts are replaced in a single arg() call, so a percent sign inside a title is
        // not taken for another placeholder. FIRST 1 keeps the subquery to one value when many
        // lines carry the code.
        return QStringLiteral("CASE WHEN s.SPCODE IS NULL THEN (SELECT FIRST 1 b.%1 FROM %2 b WHERE b.SPCODE = sk.SPCODE) "
                              "ELSE s.%1 END AS \"%3\", ")
            .arg(column, lines, title);
    };
    shown += QStringLiteral("sk.SPCODE AS \"%1\", ").arg(fields::Caption(QStringLiteral("SPCODE"))) +
             goods(QStringLiteral("SPNAME"), s.goodsNameTitle);
    for (const QString &f : fields::ReportGoodsTexts())
        shown += goods(f, fields::Caption(f));

    QStringList sums, shownSums;
    for (size_t i = 0; i < s.measures.size(); ++i) {
        const Measure &m = s.measures[i];
        const QString value = QStringLiteral("COALESCE(j.%1, 0)").arg(CheckedIdentifier(m.column));
        // ELSE 0 gives a goods without rows of that kind a 0 instead of NULL. In a pair report, a
        // delivery of 10 and a return of 3 give V0 = 10 and V2 = 3 in the same row.
        sums << (m.kind == 0 ? QStringLiteral("SUM(%1) AS V%2").arg(value).arg(i)
                             : QStringLiteral("SUM(CASE WHEN j.KIND = %1 THEN %2 ELSE 0 END) AS V%3")
                                   .arg(m.kind)
                                   .arg(value)
                                   .arg(i));
        // The alias number i ties the outer column to the inner sum of the same measure. The title
        // is filled in last, so nothing in it can be replaced by a later arg().
        shownSums << QStringLiteral("g.V%1 AS \"%2\"").arg(i).arg(m.title);
    }

    // The condition is applied before grouping, so it decides which journal rows enter the sums,
    // not which finished rows are shown.
    return QStringLiteral("SELECT ") + shown + shownSums.join(QStringLiteral(", ")) + QStringLiteral(" FROM (SELECT ") +
           groupKeys + QStringLiteral("j.GOODSID, ") + sums.join(QStringLiteral(", ")) +
           QStringLiteral(" FROM MOVEJOURNAL j") + filterJoins(condition) + QStringLiteral(" WHERE j.KIND IN (") +
           kinds.join(QStringLiteral(", ")) + QLatin1Char(')') + condition + QStringLiteral(" GROUP BY ") + groupKeys +
           QStringLiteral("j.GOODSID) g LEFT JOIN MOVEKEYSP sk ON sk.ID = g.GOODSID LEFT JOIN ZLSPINFO s ON s.SPCODE = sk.SPCODE") +
           joins + QStringLiteral(" ORDER BY ") + order + QStringLiteral("sk.SPCODE");
}

int journalKindOf(BillKindId kind)
{
    const int k = journal::JournalKind(kind);
    // Passing 0 on would make a Measure sum the rows of every kind read, so bills and returns
    // would be mixed without an error.
    if (k == 0)
        throw std::logic_error("trade statistics: a kind the journal does not hold");
    return k;
}

Statement statementOf(std::function<QString(int, const QString &)> text, const QList<reports::ReportFilter> &filters)
{
    Statement st;
    // The callback outlives this call, so it keeps its own copy of text.
    st.compose = [text](int choice, const std::function<QString(const QString &)> &condition) {
        return text(choice, condition(QString()));
    };
    // j is the journal's alias in the inner query of compose(); period and audit state are thus
    // tested on single rows.
    st.query.periodColumn = QStringLiteral("j.DDATE");
    st.query.auditColumn = QStringLiteral("j.ISSH");
    st.query.filters = filters;
    return st;
}

} // namespace

QList<reports::ReportFilter> Filters(const QString &partnerCaption, bool partnerTyping, bool categoryClearedOnCancel)
{
    namespace f = reports::filters;
    reports::ReportFilter partner = f::Partner(partnerCaption);
    // The columns set here must use aliases listed in kFilterJoins, because filterJoins() finds
    // the tables to join by looking for those aliases in the condition.
    partner.column = QStringLiteral("fp.CUSNAME");
    partner.typing = partnerTyping;
    reports::ReportFilter handler = f::Handler();
    handler.column = QStringLiteral("fm.MANNAME");
    // The code is the journal's own key, so it finds goods whose record is gone too.
    QList<reports::ReportFilter> goods = f::Goods(QStringLiteral("fc"));
    // Relies on the code filter being the first entry of f::Goods(); the others keep the fc alias
    // passed in.
    goods[0].column = QStringLiteral("fg.SPCODE");
    reports::ReportFilter category = f::Category();
    category.column = QStringLiteral("fc.CLASSID");
    category.clearOnCancel = categoryClearedOnCancel;
    reports::ReportFilter warehouse = f::Warehouse();
    warehouse.column = QStringLiteral("fw.CKNAME");
    return QList<reports::ReportFilter>{partner, handler} + goods + QList<reports::ReportFilter>{category, warehouse};
}

// ---- Bills and their returns side by side ------------------------------------------------------

QStringList PairGroupingItems(const PairReport &r)
{
    // The position of an item is the choice PairStatement() later casts to PairGrouping, so the
    // order must stay partner 0, handler 1, goods 2.
    return {r.partnerItem, QStringLiteral("按经手人统计"), QStringLiteral("按商品统计")};
}

Statement PairStatement(const PairReport &r)
{
    // Checked while the statement is built, before the at(0) to at(3) below; the titles run bill
    // quantity, bill amount, return quantity, return amount.
    if (r.sumTitles.size() != 4)
        throw std::logic_error("trade statistics: four sums");
    Shape shape;
    const int in = journalKindOf(r.kind), back = journalKindOf(r.returnKind);
    shape.kinds = {in, back};
    shape.headTable = bills::KindOf(r.kind).headTable;
    shape.lineTable = bills::KindOf(r.kind).lineTable;
    shape.partnerCodeTitle = r.partnerCodeTitle;
    shape.partnerNameTitle = r.partnerNameTitle;
    shape.measures = {{in, QStringLiteral("QTY"), r.sumTitles.at(0)},
                      {in, QStringLiteral("AMOUNT"), r.sumTitles.at(1)},
                      {back, QStringLiteral("QTY"), r.sumTitles.at(2)},
                      {back, QStringLiteral("AMOUNT"), r.sumTitles.at(3)}};
    return statementOf(
        [shape](int choice, const QString &condition) {
            // Choices 0 to 2 pass; -1 or 3 throws before the cast could produce a value outside
            // the enum.
            if (choice < 0 || choice > int(PairGrouping::ByGoods))
                throw std::out_of_range("trade statistics: no grouping " + std::to_string(choice));
            // The captured shape is const inside the lambda, and each call needs its own key and
            // goods title, so a copy is changed.
            Shape s = shape;
            const auto g = PairGrouping(choice);
            s.key = g == PairGrouping::ByPartner ? Key::Partner : g == PairGrouping::ByHandler ? Key::Handler : Key::None;
            s.goodsNameTitle =
                g == PairGrouping::ByPartner ? QStringLiteral("货品名称") : fields::Caption(QStringLiteral("SPNAME"));
            return compose(s, condition);
        },
        Filters(r.partnerCaption, r.partnerTyping, r.categoryClearedOnCancel));
}

// Follows the SELECT order of compose(): key columns, goods columns, sums. The goods title by
// partner must equal the one PairStatement() sets.
QStringList PairColumns(const PairReport &r, PairGrouping g)
{
    switch (g) {
    case PairGrouping::ByPartner:
        return QStringList{r.partnerCodeTitle, r.partnerNameTitle} +
               fields::ReportGoodsTitles(QStringLiteral("货品名称")) + r.sumTitles;
    case PairGrouping::ByHandler:
        return QStringList{fields::Caption(QStringLiteral("BILLMAN"))} + fields::ReportGoodsTitles() + r.sumTitles;
    case PairGrouping::ByGoods:
        break;
    }
    return fields::ReportGoodsTitles() + r.sumTitles;
}

QStringList PairQtyColumns(const PairReport &r)
{
    // Positions 0 and 2 are the quantities, 1 and 3 the amounts. value() gives an empty text for a
    // missing title, where PairStatement() throws.
    return {r.sumTitles.value(0), r.sumTitles.value(2)};
}

QStringList PairMoneyColumns(const PairReport &r)
{
    return {r.sumTitles.value(1), r.sumTitles.value(3)};
}

// ---- Orders ------------------------------------------------------------------------------------

Statement OrderStatement(const OrderReport &r)
{
    Shape s;
    const int k = journalKindOf(r.kind);
    s.kinds = {k};
    s.headTable = bills::KindOf(r.kind).headTable;
    s.lineTable = bills::KindOf(r.kind).lineTable;
    s.key = Key::Partner;
    s.partnerCodeTitle = r.partnerCodeTitle;
    s.partnerNameTitle = r.partnerNameTitle;
    s.goodsNameTitle = fields::Caption(QStringLiteral("SPNAME"));
    const QStringList titles = OrderSumColumns();
    // Only one kind is read, so kind 0 needs no CASE. The titles are matched by position to QTY,
    // AMOUNT and DONEQTY.
    s.measures = {{0, QStringLiteral("QTY"), titles.at(0)},
                  {0, QStringLiteral("AMOUNT"), titles.at(1)},
                  {0, QStringLiteral("DONEQTY"), titles.at(2)}};
    // Orders have a single grouping, so the choice is ignored.
    return statementOf([s](int, const QString &condition) { return compose(s, condition); },
                       Filters(r.partnerCaption, r.partnerTyping, r.categoryClearedOnCancel));
}

QStringList OrderColumns(const OrderReport &r)
{
    return QStringList{r.partnerCodeTitle, r.partnerNameTitle} + fields::ReportGoodsTitles() +
           OrderSumColumns();
}

QStringList OrderSumColumns()
{
    return {QStringLiteral("订货数量"), QStringLiteral("订货金额"), QStringLiteral("已发货数量")};
}

QStringList OrderQtyColumns()
{
    // The texts must stay identical to those in OrderSumColumns(), which name the columns in the
    // SQL.
    return {QStringLiteral("订货数量"), QStringLiteral("已发货数量")};
}

QStringList OrderMoneyColumns()
{
    return {QStringLiteral("订货金额")};
}

} // namespace trade::stats
