#include "sales/rules/SalesPeriodReports.h"

#include "core/rules/LineReports.h"
#include "core/rules/MovementJournal.h"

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

// The period key of a journal row (grouped as a narrow number) and the text shown for it.
struct PeriodSql
{
    QString key, shown;
};

PeriodSql periodSql(Granularity g)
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
    const PeriodSql p = periodSql(g);
    QString where = QStringLiteral("j.KIND = :KINDXS AND j.DDATE BETWEEN :dBegin AND :dEnd") + condition(kJournal);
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
    return QStringLiteral("SELECT ") + periodSql(g).shown +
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
        s.compose = [g](int, const std::function<QString(const QString &)> &condition) {
            // In the order of the full statement: by period, then by goods code.
            return QStringLiteral("SELECT ") + periodSql(g).shown +
                   QStringLiteral(" AS DDATE, g.GOODSID, g.SPQTY, g.SPMONEY FROM ") + totals(g, condition) +
                   QStringLiteral(" JOIN MOVEKEYSP sk ON sk.ID = g.GOODSID + 0 ORDER BY g.P, sk.SPCODE");
        };
    return s;
}

} // namespace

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
    // The goods filters take the goods picker's columns and compare the goods the rows show: the
    // code of the journal's key, the other texts of the current goods record.
    const char *const columns[] = {"SPCODE", "SPNAME", "SPKG", "SPPINPAI", "SPCOLOR", "SPSN"};
    QList<ReportFilter> goods = f::Goods();
    for (int i = 0; i < goods.size(); ++i) {
        ReportFilter g = goods.at(i);
        g.source = FilterSource::Goods;
        g.pickField = QString::fromLatin1(columns[i]);
        out << onSide(g, kGoods, (i == 0 ? QStringLiteral("sk.") : QStringLiteral("c.")) + g.pickField);
    }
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
    return goodsTexts();
}

} // namespace sales::periodreports
