/*
 * Builds the filters and SQL of two profit reports over audited sales deliveries, one row per bill
 * and one per line. The bill report totals the costs in the journal and takes them from the amount
 * receivable; the line report uses the cost kept on each line. Each statement's compose callback
 * splices the filter conditions into its SQL. The line report is sorted by the database, while the
 * bill report comes unsorted and BillRowOrder works out its order from the fetched rows.
 */
#include "sales/rules/ProfitReports.h"

#include "core/rules/LineReports.h"
#include "core/rules/MovementJournal.h"
#include "sales/rules/GoodsPickerFilters.h"
#include "platform/db/DataSet.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace sales::profit {

namespace {

using reports::ReportFilter;

// Where the category filter goes: a test of the goods record of each line.
const QString kGoods = QStringLiteral("goods");

QList<ReportFilter> partnerAndHandler()
{
    namespace f = reports::filters;
    ReportFilter man = f::Handler();
    man.caption = QStringLiteral("经手人");
    man.column = QStringLiteral("a.BILLMAN");
    ReportFilter cus = f::Partner(QStringLiteral("客户名称"));
    cus.column = QStringLiteral("a.CUSNAME");
    // The customer must stay first: LineFilters sets the trimming on entry 0.
    return {cus, man};
}

} // namespace

QList<ReportFilter> BillFilters()
{
    return partnerAndHandler();
}

reports::ReportStatement BillStatement()
{
    reports::ReportStatement s;
    // The same bill kind under two codes: KINDXS is compared with the journal's KIND, BTXS with
    // the BILLTYPE of the bill head.
    s.fixedParams = {{QStringLiteral("KINDXS"), db::Value(journal::JournalKind(bills::BillKindId::XS))},
                     {QStringLiteral("BTXS"), db::Value(bills::KindOf(bills::BillKindId::XS).billType)}};
    s.query.beginParams = {QStringLiteral("dBegin")};
    s.query.endParams = {QStringLiteral("dEnd")};
    s.query.filters = BillFilters();
    // The costs totalled per bill over the journal; the heads joined to the totals, their filters
    // applied there (one head per total).
    s.compose = [](int, const std::function<QString(const QString &)> &condition) {
        // Dates and audit state narrow the journal before it is grouped. The inner join leaves out
        // a bill with no audited journal row in the period. Costs of 30 and 45 on a bill with 100
        // receivable give SPINMONEY 75 and MYMONEY 25; a null amount receivable counts as 0. The
        // condition text follows a finished WHERE clause, so it has to bring its own AND.
        return QStringLiteral(
                   "SELECT a.BILLCODE, a.DDATE, a.CUSCODE, a.CUSNAME, a.BILLMAN, a.BILLMONEY, a.YHMONEY, a.YSMONEY, "
                   "g.SPINMONEY, COALESCE(a.YSMONEY, 0) - g.SPINMONEY AS MYMONEY "
                   "FROM (SELECT j.BILLCODE, SUM(COALESCE(j.COST, 0)) AS SPINMONEY FROM MOVEJOURNAL j "
                   "WHERE j.KIND = :KINDXS AND j.ISSH = TRUE AND j.DDATE BETWEEN :dBegin AND :dEnd "
                   "GROUP BY j.BILLCODE) g JOIN BUSBILL a ON a.BILLCODE = g.BILLCODE "
                   "WHERE a.BILLTYPE = :BTXS AND a.ISSH = TRUE") +
               condition(QString());
    };
    return s;
}

namespace {

// Texts compared as the database compares them: UTF-8 bytes, the shorter padded with blanks.
int compareAsDatabase(const QByteArray &a, const QByteArray &b)
{
    const qsizetype common = std::min(a.size(), b.size());
    if (const int c = std::memcmp(a.constData(), b.constData(), size_t(common)))
        return c;
    // The common part is equal here, so only the tail of the longer text can decide, read against
    // blanks.
    const QByteArray &longer = a.size() > b.size() ? a : b;
    for (qsizetype i = common; i < longer.size(); ++i) {
        const auto ch = static_cast<unsigned char>(longer[i]);
        // The first non-blank byte of the tail decides. With a "AB" and b "A", B is above a blank,
        // so a comes after b; with a tab in its place a comes first. "A" and "A" with trailing
        // blanks never get here and compare equal.
        if (ch != ' ')
            return (ch < ' ') == (&longer == &a) ? -1 : 1;
    }
    return 0;
}

} // namespace

// Sorts row numbers and leaves the rows where they are: entry k is the fetched row to show at
// place k. Rows dated the 5th, 3rd and 4th give 1, 2, 0. An empty result gives an empty order.
std::vector<int> BillRowOrder(const db::DataSet &rows)
{
    const int n = rows.recordCount();
    const int date = rows.requireField(QStringLiteral("DDATE"));
    const int code = rows.requireField(QStringLiteral("BILLCODE"));
    // Each row's date and code are converted once here, not again in every comparison of the sort.
    struct Key
    {
        int64_t day;
        QByteArray code;
        int row;
    };
    std::vector<Key> keys;
    keys.reserve(size_t(n));
    for (int r = 0; r < n; ++r) {
        const db::Value d = rows.value(r, date);
        // A null date gets the smallest possible key, so such bills come before all dated ones.
        keys.push_back({d.isNull() ? std::numeric_limits<int64_t>::min() : d.asDate().toJulianDay(),
                        rows.value(r, code).asString().toUtf8(), r});
    }
    std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        return a.day != b.day ? a.day < b.day : compareAsDatabase(a.code, b.code) < 0;
    });
    std::vector<int> order;
    order.reserve(keys.size());
    for (const Key &k : keys)
        order.push_back(k.row);
    return order;
}

QList<ReportFilter> LineFilters()
{
    namespace f = reports::filters;
    QList<ReportFilter> out = partnerAndHandler();
    // Per line, the customer's name is compared trimmed, as the other values are.
    out[0].trimmed = true;
    // The goods filters compare the line's copies.
    for (ReportFilter g : GoodsPickerFilters()) {
        // The picker's field SPCODE becomes the column b.SPCODE, b being the alias of BUSBILL_2 in
        // LineStatement.
        g.column = QStringLiteral("b.") + g.pickField;
        out << g;
    }
    ReportFilter category = f::Category();
    category.column = QStringLiteral("c.CLASSID");
    // Has to be set before the loop below, which fills empty sides only. Under "lines" the
    // condition would land outside the subquery, where the alias c does not exist.
    category.side = kGoods;
    out << category;
    // Every filter but the category applies to the head and its lines.
    for (ReportFilter &x : out)
        if (x.side.isEmpty())
            x.side = QStringLiteral("lines");
    return out;
}

reports::ReportStatement LineStatement()
{
    reports::ReportStatement s;
    s.fixedParams = {{QStringLiteral("BTXS"), db::Value(bills::KindOf(bills::BillKindId::XS).billType)}};
    s.query.beginParams = {QStringLiteral("dBegin")};
    s.query.endParams = {QStringLiteral("dEnd")};
    s.query.filters = LineFilters();
    s.compose = [](int, const std::function<QString(const QString &)> &condition) {
        // One row per delivery line. A null amount or cost counts as 0 in the profit, so a line of
        // 80 without a cost shows a profit of 80, though SPINMONEY itself stays null.
        QString sql = QStringLiteral(
                          "SELECT a.DDATE, b.BILLCODE, a.CUSCODE, a.CUSNAME, a.BILLMAN, b.SPCODE, b.SPNAME, b.SPKG, "
                          "b.SPDW, b.SPPINPAI, b.SPCOLOR, b.SPSN, b.SPQTY, b.SPPRICE, b.JK, b.JKPRICE, b.SPMONEY, "
                          "b.SPINPRICE AS MYPRICE, b.SPINMONEY, COALESCE(b.SPMONEY, 0) - COALESCE(b.SPINMONEY, 0) AS MYMONEY "
                          "FROM BUSBILL a JOIN BUSBILL_2 b ON b.BILLCODE = a.BILLCODE "
                          "WHERE a.BILLTYPE = :BTXS AND a.ISSH = TRUE AND a.DDATE BETWEEN :dBegin AND :dEnd") +
                      condition(QStringLiteral("lines"));
        // The subquery is added only when a category condition is set; otherwise it would drop
        // lines whose goods code is no longer in ZLSPINFO. EXISTS, unlike a join, cannot repeat a
        // line when several goods records match.
        const QString goods = condition(kGoods);
        if (!goods.isEmpty())
            sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM ZLSPINFO c WHERE c.SPCODE = b.SPCODE") + goods +
                   QLatin1Char(')');
        return sql + QStringLiteral(" ORDER BY a.DDATE, b.BILLCODE, b.SH");
    };
    return s;
}

} // namespace sales::profit
