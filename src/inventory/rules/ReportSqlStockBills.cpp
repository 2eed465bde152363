#include "inventory/rules/ReportSqlStockBills.h"

#include "core/rules/LineReports.h"
#include "core/rules/MovementJournal.h"
#include "core/rules/SqlText.h"

#include <stdexcept>

namespace inventory::linereports {

namespace {

using reports::ReportFilter;

// The row of the family table that describes the report.
const reports::LineReportRow &rowOf(LineReport r)
{
    switch (r) {
    case LineReport::SPRK:
        return reports::LineReport(QStringLiteral("mmSPRKDetail"));
    case LineReport::SPCK:
        return reports::LineReport(QStringLiteral("mmSPCKDetail"));
    case LineReport::KCPD:
        return reports::LineReport(QStringLiteral("mmKCPDDetail"));
    case LineReport::CKDB:
        return reports::LineReport(QStringLiteral("mmCKDBDetail"));
    }
    throw std::logic_error("no such stock line report");
}

// ---- Statistics ----------------------------------------------------------------------------

// Parts of the statement the panel's filters apply to, besides the kinds' own codes (the receipt
// and the issue type): the bill's head, its line, the goods key with the goods record, the handler
// key and the warehouse key.
const QString kHead = QStringLiteral("head");
const QString kLine = QStringLiteral("line");
const QString kGoods = QStringLiteral("goods");
const QString kMan = QStringLiteral("man");
const QString kStore = QStringLiteral("store");

const bills::BillKind &issues()
{
    return bills::KindOf(bills::BillKindId::CK);
}

const bills::BillKind &receipts()
{
    return bills::KindOf(bills::BillKindId::RK);
}

// The journal rows the statistics sum (alias j): both kinds in the period and audit state, narrowed
// by each part's filters. The handler, warehouse and goods filters compare the journal's keys; the
// partner and the types compare the head and the goods texts the line, as the bills hold them.
QString journalRows(const std::function<QString(const QString &)> &condition)
{
    // Every part's terms end with the audit state's (BuildCondition's order); it is added once.
    const QString audit = condition(QString());
    auto own = [&](const QString &side) {
        QString t = condition(side);
        if (t.endsWith(audit))
            t.chop(audit.size());
        return t;
    };
    const bills::BillKind &out = issues(), &in = receipts();
    QString w = QStringLiteral("j.KIND IN (%1, %2) AND j.DDATE BETWEEN :dBegin AND :dEnd")
                    .arg(journal::JournalKind(out.id))
                    .arg(journal::JournalKind(in.id)) +
                audit;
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
    if (!line.isEmpty())
        w += QStringLiteral(" AND EXISTS (SELECT 1 FROM ") + CheckedIdentifier(in.lineTable) +
             QStringLiteral(" b WHERE b.BILLCODE = j.BILLCODE AND b.SH = j.SH") + line + QLatin1Char(')');
    // The head's filters, and each kind's type filter on its own rows only.
    const QString head = own(kHead);
    QStringList kinds;
    bool narrowed = false;
    for (const bills::BillKind *k : {&out, &in}) {
        const QString t = head + own(k->code);
        narrowed = narrowed || !t.isEmpty();
        kinds << QStringLiteral("j.KIND = %1").arg(journal::JournalKind(k->id)) +
                     (t.isEmpty() ? QString()
                                  : QStringLiteral(" AND EXISTS (SELECT 1 FROM ") + CheckedIdentifier(k->headTable) +
                                        QStringLiteral(" a WHERE a.BILLCODE = j.BILLCODE") + t + QLatin1Char(')'));
    }
    if (narrowed)
        w += QStringLiteral(" AND (") + kinds.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    return w;
}

QString otherCountSql(int choice, const std::function<QString(const QString &)> &condition)
{
    if (choice < 0 || choice > int(OtherCountGrouping::ByGoods))
        throw std::out_of_range("other receipt and issue statistics: no grouping " + std::to_string(choice));
    const auto grouping = OtherCountGrouping(choice);
    const QString rows = journalRows(condition);
    const int out = journal::JournalKind(issues().id), in = journal::JournalKind(receipts().id);

    // What the grouping adds: its key, its leading columns, the master record naming it, its order.
    QString key, shown, joins, order;
    switch (grouping) {
    case OtherCountGrouping::ByPartner:
        key = QStringLiteral("j.PARTNERID");
        // A partner without a code is known by its name; one whose record is gone shows the
        // greatest name its counted bills carry.
        shown = QStringLiteral("COALESCE(pk.CUSCODE, '') AS \"单位编码\", CASE WHEN pu.CUSCODE IS NOT NULL THEN "
                               "pu.CUSNAME WHEN pk.CUSCODE IS NULL THEN pk.CUSNAME ELSE (SELECT MAX(h.CUSNAME) "
                               "FROM MOVEJOURNAL j JOIN ") +
                CheckedIdentifier(receipts().headTable) + QStringLiteral(" h ON h.BILLCODE = j.BILLCODE WHERE ") +
                rows + QStringLiteral(" AND j.PARTNERID = g.PARTNERID) END AS \"单位名称\", ");
        joins = QStringLiteral(" LEFT JOIN MOVEKEYCUS pk ON pk.ID = g.PARTNERID LEFT JOIN ZLCUSTOM pu ON pu.CUSCODE = "
                               "pk.CUSCODE");
        order = QStringLiteral("COALESCE(pk.CUSCODE, ''), CASE WHEN pk.CUSCODE IS NULL THEN pk.CUSNAME ELSE '' END, ");
        break;
    case OtherCountGrouping::ByHandler:
        key = QStringLiteral("j.MANID");
        shown = QStringLiteral("COALESCE(mk.MANNAME, '') AS \"经手人\", ");
        joins = QStringLiteral(" LEFT JOIN MOVEKEYMAN mk ON mk.ID = g.MANID");
        order = QStringLiteral("COALESCE(mk.MANNAME, ''), ");
        break;
    case OtherCountGrouping::ByGoods:
        break;
    }
    const QString groupKeys = key.isEmpty() ? QString() : key + QStringLiteral(", ");

    // The goods columns show the goods record as it is now; without a record, the greatest text
    // the group's counted lines carry.
    auto goods = [&](const char *column, const char *title) {
        return QStringLiteral("CASE WHEN gr.SPCODE IS NULL THEN (SELECT MAX(l.%1) FROM MOVEJOURNAL j JOIN %2 l ON "
                              "l.BILLCODE = j.BILLCODE AND l.SH = j.SH WHERE ")
                   .arg(QLatin1String(column), CheckedIdentifier(receipts().lineTable)) +
               rows + QStringLiteral(" AND j.GOODSID IS NOT DISTINCT FROM g.GOODSID") +
               (key.isEmpty() ? QString() : QStringLiteral(" AND %1 = g.%2").arg(key, key.mid(2))) +
               QStringLiteral(") ELSE gr.%1 END AS \"%2\", ").arg(QLatin1String(column), QString::fromUtf8(title));
    };
    const char *nameTitle = grouping == OtherCountGrouping::ByPartner ? "货品名称" : "商品名称";
    auto sum = [](int kind, const char *column, const char *as) {
        return QStringLiteral("SUM(CASE WHEN j.KIND = %1 THEN COALESCE(j.%2, 0) ELSE 0 END) AS %3")
            .arg(kind)
            .arg(QLatin1String(column), QLatin1String(as));
    };
    return QStringLiteral("SELECT ") + shown + QStringLiteral("gk.SPCODE AS \"商品编码\", ") +
           goods("SPNAME", nameTitle) + goods("SPKG", "规格型号") + goods("SPDW", "单位") + goods("SPCOLOR", "颜色") +
           goods("SPPINPAI", "品牌") + goods("SPSN", "条形码") +
           QStringLiteral("g.OQ AS \"出库数量\", g.OM AS \"出库金额\", g.IQ AS \"入库数量\", g.IM AS \"入库金额\" "
                          "FROM (SELECT ") +
           groupKeys + QStringLiteral("j.GOODSID, ") + sum(out, "QTY", "OQ") + QStringLiteral(", ") +
           sum(out, "AMOUNT", "OM") + QStringLiteral(", ") + sum(in, "QTY", "IQ") + QStringLiteral(", ") +
           sum(in, "AMOUNT", "IM") + QStringLiteral(" FROM MOVEJOURNAL j WHERE ") + rows +
           QStringLiteral(" GROUP BY ") + groupKeys +
           QStringLiteral("j.GOODSID) g LEFT JOIN MOVEKEYSP gk ON gk.ID = g.GOODSID LEFT JOIN ZLSPINFO gr ON "
                          "gr.SPCODE = gk.SPCODE") +
           joins + QStringLiteral(" ORDER BY ") + order + QStringLiteral("gk.SPCODE");
}

} // namespace

// ---- Line reports ------------------------------------------------------------------------------

bills::BillKindId KindOfLineReport(LineReport r)
{
    return rowOf(r).kind;
}

QString LineReportKey(LineReport r)
{
    return rowOf(r).key;
}

Statement LineReportStatement(LineReport r)
{
    return reports::LineReportStatement(rowOf(r));
}

// ---- Other receipt and issue statistics --------------------------------------------------------

QStringList OtherCountGroupingItems()
{
    return {QStringLiteral("按往来单位统计"), QStringLiteral("按经手人统计"), QStringLiteral("按商品统计")};
}

Statement OtherCountStatement()
{
    Statement s;
    s.compose = &otherCountSql;
    // The period is the statement's own; the audit state is a term of every part.
    s.query.beginParams = {QStringLiteral("dBegin")};
    s.query.endParams = {QStringLiteral("dEnd")};
    s.query.auditColumn = QStringLiteral("j.ISSH");
    namespace f = reports::filters;
    auto on = [](ReportFilter filter, const QString &side, const char *column) {
        filter.side = side;
        filter.column = QLatin1String(column);
        return filter;
    };
    ReportFilter outType = on(f::InOutType(QStringLiteral("出库类型"), 11), issues().code, "a.InOutType");
    outType.checkName = QStringLiteral("btnCkType");
    outType.boxName = QStringLiteral("cbbCKType");
    const ReportFilter inType = on(f::InOutType(QStringLiteral("入库类型"), 10), receipts().code, "a.InOutType");
    // The goods code is the journal's key; the other goods texts are those the lines carry.
    const char *const lineColumns[] = {"sk.SPCODE", "b.SpName", "b.SpKg", "b.SpPinPai", "b.SpColor", "b.SpSn"};
    QList<ReportFilter> goods = f::Goods();
    for (int i = 0; i < goods.size(); ++i)
        goods[i] = on(goods.at(i), i == 0 ? kGoods : kLine, lineColumns[i]);
    s.query.filters << on(f::Partner(), kHead, "a.CUSNAME") << on(f::Handler(), kMan, "m.MANNAME") << goods
                    << on(f::Category(), kGoods, "c.ClassID") << on(f::Warehouse(), kStore, "w.CKNAME") << outType
                    << inType;
    return s;
}

QStringList OtherCountColumns(OtherCountGrouping g)
{
    QStringList lead;
    if (g == OtherCountGrouping::ByPartner)
        lead = {QStringLiteral("单位编码"), QStringLiteral("单位名称")};
    else if (g == OtherCountGrouping::ByHandler)
        lead = {QStringLiteral("经手人")};
    return lead + QStringList{QStringLiteral("商品编码"),
                              g == OtherCountGrouping::ByPartner ? QStringLiteral("货品名称") : QStringLiteral("商品名称"),
                              QStringLiteral("规格型号"), QStringLiteral("单位"), QStringLiteral("颜色"),
                              QStringLiteral("品牌"), QStringLiteral("条形码")} +
           OtherCountSumColumns();
}

QStringList OtherCountSumColumns()
{
    return {QStringLiteral("出库数量"), QStringLiteral("出库金额"), QStringLiteral("入库数量"), QStringLiteral("入库金额")};
}

QStringList OtherCountQtyColumns()
{
    return {QStringLiteral("出库数量"), QStringLiteral("入库数量")};
}

QStringList OtherCountMoneyColumns()
{
    return {QStringLiteral("出库金额"), QStringLiteral("入库金额")};
}

} // namespace inventory::linereports
