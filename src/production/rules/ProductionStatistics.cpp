#include "production/rules/ProductionStatistics.h"

#include "core/rules/LineReports.h"
#include "core/rules/SqlText.h"

#include <stdexcept>

namespace production::stats {

namespace {

using bills::BillKindId;

// What a grouping adds to the statement.
struct GroupingSql
{
    QString branch;   // leading columns of each branch
    QString keys;     // grouping keys over the branches (k.)
    QString shown;    // leading result columns (g. and the master record's alias u.)
    QString join;     // the master record of the key, outer joined
    QString order;    // leading sort keys (g.)
};

GroupingSql groupingSql(Grouping g)
{
    switch (g) {
    case Grouping::ByDept:
        // A department whose record is gone still counts, under its id.
        return {QStringLiteral("a.DEPTID AS DEPTID, "), QStringLiteral("k.DEPTID, "),
                QStringLiteral("COALESCE(u.CLASSNAME, CAST(g.DEPTID AS VARCHAR(20))) AS \"部门名称\", "),
                QStringLiteral(" LEFT JOIN ZLEMPLOYEECLASS u ON u.ID = g.DEPTID"), QStringLiteral("g.DEPTID, ")};
    case Grouping::ByHandler:
        return {QStringLiteral("COALESCE(a.BILLMAN, '') AS BILLMAN, "), QStringLiteral("k.BILLMAN, "),
                QStringLiteral("g.BILLMAN AS \"经手人\", "), {}, QStringLiteral("g.BILLMAN, ")};
    case Grouping::ByGoods:
        return {};
    }
    return {};
}

Grouping groupingOf(int choice)
{
    if (choice < 0 || choice > int(Grouping::ByGoods))
        throw std::out_of_range("production statistics: no grouping " + std::to_string(choice));
    return Grouping(choice);
}

// One branch of the kind: its lines with the grouping's columns, the quantity and amount in the
// branch's own pair of columns (the others 0).
QString branch(const GroupingSql &gs, BillKindId kind, const QString &param, int pair, int pairs,
               const std::function<QString(const QString &)> &condition)
{
    const bills::BillKind &k = bills::KindOf(kind);
    QString sql = QStringLiteral("SELECT ") + gs.branch +
                  QStringLiteral("b.SPCODE, b.SPNAME, b.SPKG, b.SPDW, b.SPCOLOR, b.SPPINPAI, b.SPSN");
    for (int p = 0; p < pairs; ++p) {
        const bool own = p == pair;
        const QString zero = QStringLiteral("CAST(0 AS NUMERIC(18,4))");
        sql += QStringLiteral(", %1 AS Q%2, %3 AS M%2")
                   .arg(own ? QStringLiteral("COALESCE(b.SPQTY, 0)") : zero)
                   .arg(p)
                   .arg(own ? QStringLiteral("COALESCE(b.SPMONEY, 0)") : zero);
    }
    return sql + QStringLiteral(" FROM ") + CheckedIdentifier(k.headTable) + QStringLiteral(" a JOIN ") +
           CheckedIdentifier(k.lineTable) +
           QStringLiteral(" b ON b.BILLCODE = a.BILLCODE LEFT JOIN ZLSPINFO c ON c.SPCODE = b.SPCODE"
                          " WHERE a.BILLTYPE = :") +
           param + condition(k.code);
}

// The whole statement over the kinds' branches; the result columns of the sums are named by
// sumTitles, two per kind.
QString compose(Grouping g, const std::vector<std::pair<BillKindId, QString>> &kinds, const QStringList &sumTitles,
                const std::function<QString(const QString &)> &condition)
{
    const GroupingSql gs = groupingSql(g);
    const int pairs = int(kinds.size());
    QStringList branches;
    for (int i = 0; i < pairs; ++i)
        branches << branch(gs, kinds[size_t(i)].first, kinds[size_t(i)].second, i, pairs, condition);
    QString sums, shownSums;
    for (int p = 0; p < pairs; ++p) {
        sums += QStringLiteral(", SUM(k.Q%1) AS Q%1, SUM(k.M%1) AS M%1").arg(p);
        shownSums += QStringLiteral(", g.Q%1 AS \"%2\", g.M%1 AS \"%3\"")
                         .arg(p)
                         .arg(sumTitles.at(2 * p), sumTitles.at(2 * p + 1));
    }
    // The goods columns show the goods record as it is now; without a record, what its lines say.
    auto current = [](const char *column, const QString &title) {
        return QStringLiteral("CASE WHEN s.SPCODE IS NULL THEN g.%1 ELSE s.%1 END AS \"%2\", ")
            .arg(QLatin1String(column), title);
    };
    // Only the issue statistics grouped by department title the goods name "货品名称".
    const QString nameTitle = g == Grouping::ByDept && pairs == 2 ? QStringLiteral("货品名称") : QStringLiteral("商品名称");
    QString shownGoods = QStringLiteral("g.SPCODE AS \"商品编码\", ") + current("SPNAME", nameTitle) +
                         current("SPKG", QStringLiteral("规格型号")) + current("SPDW", QStringLiteral("单位")) +
                         current("SPCOLOR", QStringLiteral("颜色")) + current("SPPINPAI", QStringLiteral("品牌")) +
                         current("SPSN", QStringLiteral("条形码"));
    shownGoods.chop(2);
    return QStringLiteral("SELECT ") + gs.shown + shownGoods + shownSums + QStringLiteral(" FROM (SELECT ") + gs.keys +
           QStringLiteral("k.SPCODE, MAX(k.SPNAME) AS SPNAME, MAX(k.SPKG) AS SPKG, MAX(k.SPDW) AS SPDW, "
                          "MAX(k.SPCOLOR) AS SPCOLOR, MAX(k.SPPINPAI) AS SPPINPAI, MAX(k.SPSN) AS SPSN") +
           sums + QStringLiteral(" FROM (") + branches.join(QStringLiteral(" UNION ALL ")) +
           QStringLiteral(") k GROUP BY ") + gs.keys + QStringLiteral("k.SPCODE) g LEFT JOIN ZLSPINFO s ON s.SPCODE = g.SPCODE") +
           gs.join + QStringLiteral(" ORDER BY ") + gs.order + QStringLiteral("g.SPCODE");
}

QStringList columnsOf(Grouping g, bool issueReturn, const QStringList &sums)
{
    QStringList lead;
    if (g == Grouping::ByDept)
        lead << QStringLiteral("部门名称");
    else if (g == Grouping::ByHandler)
        lead << QStringLiteral("经手人");
    const QString name =
        g == Grouping::ByDept && issueReturn ? QStringLiteral("货品名称") : QStringLiteral("商品名称");
    return lead + QStringList{QStringLiteral("商品编码"), name, QStringLiteral("规格型号"), QStringLiteral("单位"),
                              QStringLiteral("颜色"), QStringLiteral("品牌"), QStringLiteral("条形码")} +
           sums;
}

Statement statement(const std::vector<std::pair<BillKindId, QString>> &kinds, const QStringList &sumTitles)
{
    Statement s;
    for (const auto &[kind, param] : kinds)
        s.fixedParams.push_back({param, bills::KindOf(kind).billType});
    s.compose = [kinds, sumTitles](int choice, const std::function<QString(const QString &)> &condition) {
        return compose(groupingOf(choice), kinds, sumTitles, condition);
    };
    s.query.periodColumn = QStringLiteral("a.dDate");
    s.query.auditColumn = QStringLiteral("a.IsSH");
    s.query.filters = Filters();
    return s;
}

} // namespace

QStringList GroupingItems()
{
    return {QStringLiteral("按部门统计"), QStringLiteral("按经手人统计"), QStringLiteral("按商品统计")};
}

QList<reports::ReportFilter> Filters()
{
    namespace f = reports::filters;
    return QList<reports::ReportFilter>{f::Department(QStringLiteral("btnUnit"), QStringLiteral("cbbUnit")),
                                        f::Handler()} +
           f::Goods() + QList<reports::ReportFilter>{f::Category(), f::Warehouse()};
}

Statement IssueReturnStatement()
{
    return statement({{BillKindId::LR, QStringLiteral("BTLR")}, {BillKindId::LT, QStringLiteral("BTLT")}},
                     IssueReturnSumColumns());
}

QStringList IssueReturnColumns(Grouping g)
{
    return columnsOf(g, true, IssueReturnSumColumns());
}

QStringList IssueReturnSumColumns()
{
    return {QStringLiteral("领用数量"), QStringLiteral("领用金额"), QStringLiteral("退回数量"), QStringLiteral("退回金额")};
}

QStringList IssueReturnQtyColumns()
{
    return {QStringLiteral("领用数量"), QStringLiteral("退回数量")};
}

QStringList IssueReturnMoneyColumns()
{
    return {QStringLiteral("领用金额"), QStringLiteral("退回金额")};
}

Statement ReceiptStatement()
{
    return statement({{BillKindId::SC, QStringLiteral("BTSC")}}, ReceiptSumColumns());
}

QStringList ReceiptColumns(Grouping g)
{
    return columnsOf(g, false, ReceiptSumColumns());
}

QStringList ReceiptSumColumns()
{
    return {QStringLiteral("入库数量"), QStringLiteral("入库金额")};
}

QStringList ReceiptQtyColumns()
{
    return {QStringLiteral("入库数量")};
}

QStringList ReceiptMoneyColumns()
{
    return {QStringLiteral("入库金额")};
}

} // namespace production::stats
