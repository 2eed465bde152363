#include "inventory/rules/ReportSqlStockBills.h"

#include "core/rules/LineReports.h"
#include "core/rules/SqlText.h"

#include <stdexcept>

namespace inventory::linereports {

namespace {

using reports::ReportFilter;

ReportFilter inOutType(const char *caption, int lookupType, const QString &side)
{
    ReportFilter f = reports::filters::InOutType(QString::fromUtf8(caption), lookupType);
    f.side = side;
    return f;
}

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

// What a grouping adds to the statement: its columns in each branch, its grouping keys and
// aggregates over the union, its result columns and the master table that names it.
struct GroupingSql
{
    QString branch;   // leading columns of each branch
    QString keys;     // grouping keys over the union (k.)
    QString names;    // aggregated names over the union
    QString shown;    // leading result columns (g. and the master record's alias u.)
    QString join;     // the master record of the key, outer joined
    QString order;    // leading sort keys (g.)
};

GroupingSql groupingSql(OtherCountGrouping g)
{
    switch (g) {
    case OtherCountGrouping::ByPartner:
        // Bills with a partner code count under that code; bills without one under the name they
        // carry, so typed partners stay apart.
        return {QStringLiteral("COALESCE(a.CUSCODE, '') AS CUSCODE, "
                               "CASE WHEN COALESCE(a.CUSCODE, '') = '' THEN COALESCE(a.CUSNAME, '') "
                               "ELSE '' END AS CUSKEY, a.CUSNAME AS CUSNAME, "),
                QStringLiteral("k.CUSCODE, k.CUSKEY, "),
                QStringLiteral("MAX(k.CUSNAME) AS CUSNAME, "),
                QStringLiteral("g.CUSCODE AS \"单位编码\", "
                               "CASE WHEN u.CUSCODE IS NULL THEN g.CUSNAME ELSE u.CUSNAME END AS \"单位名称\", "),
                QStringLiteral(" LEFT JOIN ZLCUSTOM u ON u.CUSCODE = g.CUSCODE AND g.CUSCODE <> ''"),
                QStringLiteral("g.CUSCODE, g.CUSKEY, ")};
    case OtherCountGrouping::ByHandler:
        return {QStringLiteral("COALESCE(a.BILLMAN, '') AS BILLMAN, "), QStringLiteral("k.BILLMAN, "), {},
                QStringLiteral("g.BILLMAN AS \"经手人\", "), {}, QStringLiteral("g.BILLMAN, ")};
    case OtherCountGrouping::ByGoods:
        return {};
    }
    return {};
}

QString otherCountSql(int choice, const std::function<QString(const QString &)> &condition)
{
    if (choice < 0 || choice > int(OtherCountGrouping::ByGoods))
        throw std::out_of_range("other receipt and issue statistics: no grouping " + std::to_string(choice));
    const auto grouping = OtherCountGrouping(choice);
    const GroupingSql gs = groupingSql(grouping);
    const bills::BillKind &ck = bills::KindOf(bills::BillKindId::CK);
    const bills::BillKind &rk = bills::KindOf(bills::BillKindId::RK);

    // One branch per kind: the issue branch fills the issue columns, the receipt branch the
    // receipt columns; a NULL quantity or amount counts as 0.
    auto branch = [&](const bills::BillKind &k, const QString &param, bool issue) {
        const QString zero = QStringLiteral("CAST(0 AS NUMERIC(18,4))");
        const QString qty = QStringLiteral("COALESCE(b.SPQTY, 0)");
        const QString money = QStringLiteral("COALESCE(b.SPMONEY, 0)");
        return QStringLiteral("SELECT ") + gs.branch +
               QStringLiteral("b.SPCODE, b.SPNAME, b.SPKG, b.SPDW, b.SPCOLOR, b.SPPINPAI, b.SPSN, ") +
               (issue ? qty : zero) + QStringLiteral(" AS SPQTY, ") + (issue ? money : zero) +
               QStringLiteral(" AS SPMONEY, ") + (issue ? zero : qty) + QStringLiteral(" AS TSPQTY, ") +
               (issue ? zero : money) + QStringLiteral(" AS TSPMONEY FROM ") + CheckedIdentifier(k.headTable) +
               QStringLiteral(" a JOIN ") + CheckedIdentifier(k.lineTable) +
               QStringLiteral(" b ON b.BILLCODE = a.BILLCODE LEFT JOIN ZLSPINFO c ON c.SPCODE = b.SPCODE"
                              " WHERE a.BILLTYPE = :") +
               param + condition(k.code);
    };
    // The goods columns show the goods record as it is now; without a record, what its lines say.
    auto current = [](const char *column, const char *title) {
        return QStringLiteral("CASE WHEN s.SPCODE IS NULL THEN g.%1 ELSE s.%1 END AS \"%2\", ")
            .arg(QLatin1String(column), QString::fromUtf8(title));
    };
    const char *nameTitle = grouping == OtherCountGrouping::ByPartner ? "货品名称" : "商品名称";
    return QStringLiteral("SELECT ") + gs.shown + QStringLiteral("g.SPCODE AS \"商品编码\", ") +
           current("SPNAME", nameTitle) + current("SPKG", "规格型号") + current("SPDW", "单位") +
           current("SPCOLOR", "颜色") + current("SPPINPAI", "品牌") + current("SPSN", "条形码") +
           QStringLiteral("g.OQ AS \"出库数量\", g.OM AS \"出库金额\", g.IQ AS \"入库数量\", g.IM AS \"入库金额\" "
                          "FROM (SELECT ") +
           gs.keys + gs.names +
           QStringLiteral("k.SPCODE, MAX(k.SPNAME) AS SPNAME, MAX(k.SPKG) AS SPKG, MAX(k.SPDW) AS SPDW, "
                          "MAX(k.SPCOLOR) AS SPCOLOR, MAX(k.SPPINPAI) AS SPPINPAI, MAX(k.SPSN) AS SPSN, "
                          "SUM(k.SPQTY) AS OQ, SUM(k.SPMONEY) AS OM, SUM(k.TSPQTY) AS IQ, SUM(k.TSPMONEY) AS IM "
                          "FROM (") +
           branch(ck, QStringLiteral("BTCK"), true) + QStringLiteral(" UNION ALL ") +
           branch(rk, QStringLiteral("BTRK"), false) + QStringLiteral(") k GROUP BY ") + gs.keys +
           QStringLiteral("k.SPCODE) g LEFT JOIN ZLSPINFO s ON s.SPCODE = g.SPCODE") + gs.join +
           QStringLiteral(" ORDER BY ") + gs.order + QStringLiteral("g.SPCODE");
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
    const bills::BillKind &ck = bills::KindOf(bills::BillKindId::CK);
    const bills::BillKind &rk = bills::KindOf(bills::BillKindId::RK);
    Statement s;
    s.fixedParams = {{QStringLiteral("BTCK"), ck.billType}, {QStringLiteral("BTRK"), rk.billType}};
    s.compose = &otherCountSql;
    s.query.periodColumn = QStringLiteral("a.dDate");
    s.query.auditColumn = QStringLiteral("a.IsSH");
    ReportFilter outType = inOutType("出库类型", 11, ck.code);
    outType.checkName = QStringLiteral("btnCkType");
    outType.boxName = QStringLiteral("cbbCKType");
    ReportFilter inType = inOutType("入库类型", 10, rk.code);
    namespace f = reports::filters;
    s.query.filters << f::Partner() << f::Handler() << f::Goods() << f::Category() << f::Warehouse() << outType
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
