#include "sales/rules/SalesPeriodReports.h"

#include "core/rules/LineReports.h"
#include "core/rules/MovementJournal.h"
#include "sales/rules/GoodsPickerFilters.h"
#include "platform/db/DataSet.h"

#include <algorithm>
#include <limits>

namespace sales::periodreports {

namespace {

using reports::FilterSource;
using reports::ReportFilter;

// Parts of the statement the filters apply to: the journal row, the delivery head, the goods.
const QString kJournal = QStringLiteral("j");
const QString kHead = QStringLiteral("head");
const QString kGoods = QStringLiteral("goods");

ReportFilter onSide(ReportFilter f, const QString &side, const QString &column)
{
    f.side = side;
    f.column = column;
    return f;
}

// The goods' current texts per goods key; without a goods record, those of its latest line.
QString goodsTexts()
{
    QString texts;
    for (const char *column : {"SPNAME", "SPKG", "SPDW", "SPPINPAI", "SPCOLOR", "SPSN"})
        texts += QStringLiteral(", CASE WHEN c.SPCODE IS NULL THEN (SELECT FIRST 1 l.%1 FROM BUSBILL_2 l "
                                "WHERE l.SPCODE = sk.SPCODE ORDER BY l.BILLCODE DESC, l.SH DESC) ELSE c.%1 END AS %1")
                     .arg(QLatin1String(column));
    return QStringLiteral("SELECT sk.ID, sk.SPCODE") + texts +
           QStringLiteral(" FROM MOVEKEYSP sk LEFT JOIN ZLSPINFO c ON c.SPCODE = sk.SPCODE");
}

// The totals per period and goods key (g: P, GOODSID, SPQTY, SPMONEY).
QString totals(Granularity g, const std::function<QString(const QString &)> &condition)
{
    const PeriodSql p = PeriodExpressions(g);
    // A row without goods has no key and no texts, so no row of the report.
    QString where = QStringLiteral("j.KIND = :KINDXS AND j.DDATE BETWEEN :dBegin AND :dEnd AND j.GOODSID IS NOT NULL") +
                    condition(kJournal);
    // Filters of the head and of the goods narrow the journal rows before they are totalled.
    const QString head = condition(kHead);
    if (!head.isEmpty())
        where += QStringLiteral(" AND EXISTS (SELECT 1 FROM BUSBILL a WHERE a.BILLCODE = j.BILLCODE") + head +
                 QLatin1Char(')');
    const QString goods = condition(kGoods);
    if (!goods.isEmpty())
        where += QStringLiteral(" AND j.GOODSID IN (SELECT sk.ID FROM MOVEKEYSP sk LEFT JOIN ZLSPINFO c "
                                "ON c.SPCODE = sk.SPCODE WHERE 1=1") +
                 goods + QLatin1Char(')');
    return QStringLiteral("(SELECT ") + p.key +
           QStringLiteral(" AS P, j.GOODSID, SUM(COALESCE(j.QTY, 0)) AS SPQTY, SUM(COALESCE(j.AMOUNT, 0)) AS SPMONEY "
                          "FROM MOVEJOURNAL j WHERE ") +
           where + QStringLiteral(" GROUP BY 1, 2) g");
}

QString compose(Granularity g, const std::function<QString(const QString &)> &condition)
{
    // The texts are worked out once per goods key and matched to the totals by the key (a hash
    // join: "+ 0" keeps the key's index out of it), not looked up again for every period.
    return QStringLiteral("SELECT ") + PeriodExpressions(g).shown +
           QStringLiteral(" AS DDATE, t.SPCODE, t.SPNAME, t.SPKG, t.SPDW, t.SPPINPAI, t.SPCOLOR, t.SPSN, g.SPQTY, "
                          "g.SPMONEY FROM ") +
           totals(g, condition) + QStringLiteral(" JOIN (") + goodsTexts() +
           QStringLiteral(") t ON t.ID = g.GOODSID + 0 ORDER BY g.P, t.SPCODE");
}

reports::ReportStatement statementOf(Granularity g, bool texts)
{
    reports::ReportStatement s;
    s.fixedParams.push_back({QStringLiteral("KINDXS"), db::Value(journal::JournalKind(bills::BillKindId::XS))});
    s.query.beginParams = {QStringLiteral("dBegin")};
    s.query.endParams = {QStringLiteral("dEnd")};
    s.query.filters = Filters();
    if (texts)
        s.compose = [g](int, const std::function<QString(const QString &)> &condition) { return compose(g, condition); };
    else
        // Unordered: sorting the rows by the code in the database sorts the code at its declared
        // width with every row (RowOrder puts them in order by integers).
        s.compose = [g](int, const std::function<QString(const QString &)> &condition) {
            return QStringLiteral("SELECT ") + PeriodExpressions(g).shown +
                   QStringLiteral(" AS DDATE, g.GOODSID, g.SPQTY, g.SPMONEY FROM ") + totals(g, condition);
        };
    return s;
}

} // namespace

PeriodSql PeriodExpressions(Granularity g)
{
    switch (g) {
    case Granularity::Day:
        return {QStringLiteral("j.DDATE"), QStringLiteral("g.P")};
    case Granularity::Month:
        return {QStringLiteral("EXTRACT(YEAR FROM j.DDATE) * 100 + EXTRACT(MONTH FROM j.DDATE)"),
                QStringLiteral("CAST(CAST(g.P / 100 AS VARCHAR(4)) || '-' || LPAD(MOD(g.P, 100), 2, '0') AS VARCHAR(10))")};
    case Granularity::Year:
        return {QStringLiteral("EXTRACT(YEAR FROM j.DDATE)"), QStringLiteral("CAST(g.P AS VARCHAR(10))")};
    }
    return {};
}

QList<ReportFilter> Filters()
{
    namespace f = reports::filters;
    ReportFilter man = f::Handler();
    man.caption = QStringLiteral("经手人");
    QList<ReportFilter> out{
        onSide(f::Partner(QStringLiteral("客户名称")), kHead, QStringLiteral("a.CUSNAME")),
        onSide(man, kHead, QStringLiteral("a.BILLMAN")),
        onSide(f::Lookup(QStringLiteral("btnMoneyType"), QStringLiteral("cbbMoneyType"), QStringLiteral("结算方式"), 7,
                         QString()),
               kHead, QStringLiteral("a.MONEYTYPE")),
        onSide(f::Lookup(QStringLiteral("btnShType"), QStringLiteral("cbbShType"), QStringLiteral("送货方式"), 8,
                         QString()),
               kHead, QStringLiteral("a.SHTYPE")),
    };
    // The goods filters compare the goods the rows show: the code of the journal's key, the other
    // texts of the current goods record.
    const QList<ReportFilter> goods = GoodsPickerFilters();
    for (int i = 0; i < goods.size(); ++i)
        out << onSide(goods.at(i), kGoods, (i == 0 ? QStringLiteral("sk.") : QStringLiteral("c.")) + goods.at(i).pickField);
    out << onSide(f::Category(), kGoods, QStringLiteral("c.CLASSID"));

    ReportFilter audit;
    audit.checkName = QStringLiteral("btnSh");
    audit.boxName = QStringLiteral("cbbSh");
    audit.caption = QStringLiteral("审核状态");
    audit.source = FilterSource::Items;
    audit.items = {QStringLiteral("未审核"), QStringLiteral("已审核")};
    audit.itemValues = {db::Value(false), db::Value(true)};
    audit.typing = false;
    out << onSide(audit, kJournal, QStringLiteral("j.ISSH"));
    return out;
}

reports::ReportStatement Statement(Granularity g)
{
    return statementOf(g, true);
}

reports::ReportStatement TotalsStatement(Granularity g)
{
    return statementOf(g, false);
}

QString GoodsTextsSql()
{
    // The unique index of the codes gives them in order without a sort.
    return goodsTexts() + QStringLiteral(" ORDER BY sk.SPCODE");
}

std::vector<int> RowOrder(const db::DataSet &totals, const QHash<int, int> &placeOfGoods)
{
    const int rows = totals.recordCount();
    const int period = totals.requireField(QStringLiteral("DDATE"));
    const int goods = totals.requireField(QStringLiteral("GOODSID"));
    // The period as a number in its order: a day by its day number, "2026-03" as 202603, "2026"
    // as 2026. The rows come grouped by period, so a text is read into a number once.
    QString lastText;
    int64_t lastKey = 0;
    auto periodKey = [&](const db::Value &v) -> int64_t {
        if (v.type() == db::FieldType::Date)
            return v.asDate().toJulianDay();
        const QString text = v.asString();
        if (text != lastText) {
            lastText = text;
            const int dash = text.indexOf(QLatin1Char('-'));
            lastKey = dash < 0 ? text.toLongLong() : text.left(dash).toLongLong() * 100 + text.mid(dash + 1).toLongLong();
        }
        return lastKey;
    };
    std::vector<std::pair<int64_t, int>> keys;
    keys.reserve(size_t(rows));
    for (int r = 0; r < rows; ++r)
        keys.push_back({periodKey(totals.value(r, period)) * (int64_t(1) << 32) +
                            placeOfGoods.value(totals.value(r, goods).asInt(), std::numeric_limits<int>::max()),
                        r});
    std::sort(keys.begin(), keys.end());
    std::vector<int> order;
    order.reserve(keys.size());
    for (const auto &k : keys)
        order.push_back(k.second);
    return order;
}

} // namespace sales::periodreports
