/*
 * Turns the choice of a stock report into a statement for the report frame, by two routes. A line
 * report is looked up as a row of the shared line-report family, and both its bill kind and its
 * statement are taken from that row. The statistics have no fixed text: their statement carries a
 * compose function, which receives the grouping's index, describes the grouping as a shape and
 * lets the journal code write the SQL. The result's column titles are spelled out both in that
 * shape and in the column lists at the end, so the two must change together.
 */
#include "inventory/rules/ReportSqlStockBills.h"

#include "core/rules/LineReports.h"
#include "inventory/rules/JournalStatistics.h"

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
    // The switch has no default, so this is reached only by a value cast from outside the
    // enumeration.
    throw std::logic_error("no such stock line report");
}

// ---- Statistics ----------------------------------------------------------------------------

QString otherCountSql(int choice, const std::function<QString(const QString &)> &condition)
{
    // The index is checked before the cast: -1 and 3 throw, 0 to 2 pass. The bound names the last
    // grouping, so one added after ByGoods must move it.
    if (choice < 0 || choice > int(OtherCountGrouping::ByGoods))
        throw std::out_of_range("other receipt and issue statistics: no grouping " + std::to_string(choice));
    const auto grouping = OtherCountGrouping(choice);
    namespace js = journalstats;
    js::Shape shape;
    // The kinds run in the order of the sum titles: CK with the two 出库 columns, then RK with the
    // two 入库 columns.
    shape.kinds = {bills::BillKindId::CK, bills::BillKindId::RK};
    shape.sumTitles = OtherCountSumColumns();
    // ByGoods matches neither branch and keeps the shape's default key and key titles.
    if (grouping == OtherCountGrouping::ByPartner) {
        shape.key = js::Key::Partner;
        shape.keyTitles[0] = QStringLiteral("单位编码");
        shape.keyTitles[1] = QStringLiteral("单位名称");
    } else if (grouping == OtherCountGrouping::ByHandler) {
        shape.key = js::Key::Handler;
        shape.keyTitles[0] = QStringLiteral("经手人");
    }
    // OtherCountColumns makes the same choice of title for the goods name; the two must agree.
    shape.goodsNameTitle =
        grouping == OtherCountGrouping::ByPartner ? QStringLiteral("货品名称") : QStringLiteral("商品名称");
    return js::Compose(shape, condition);
}

} // namespace

// ---- Line reports ------------------------------------------------------------------------------

bills::BillKindId KindOfLineReport(LineReport r)
{
    return rowOf(r).kind;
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
    namespace js = journalstats;
    namespace f = reports::filters;
    Statement s;
    s.compose = &otherCountSql;
    js::SetPeriodAndAudit(s.query);
    // The partner and the types as the bills hold them; each type narrows its own kind's rows.
    const bills::BillKind &ck = bills::KindOf(bills::BillKindId::CK);
    const bills::BillKind &rk = bills::KindOf(bills::BillKindId::RK);
    // Both type filters come from the same function; the issue one is given control names of its
    // own, while the receipt one keeps those it came with.
    ReportFilter outType = js::On(f::InOutType(QStringLiteral("出库类型"), 11), ck.code, QStringLiteral("a.InOutType"));
    outType.checkName = QStringLiteral("btnCkType");
    outType.boxName = QStringLiteral("cbbCKType");
    const ReportFilter inType = js::On(f::InOutType(QStringLiteral("入库类型"), 10), rk.code, QStringLiteral("a.InOutType"));
    s.query.filters << js::On(f::Partner(), js::kHead, QStringLiteral("a.CUSNAME"))
                    << js::On(f::Handler(), js::kMan, QStringLiteral("m.MANNAME")) << js::GoodsFilters()
                    << js::On(f::Warehouse(), js::kStore, QStringLiteral("w.CKNAME")) << outType << inType;
    return s;
}

QStringList OtherCountColumns(OtherCountGrouping g)
{
    // Stays empty for ByGoods. With seven goods columns and four sums, the groupings have 13, 12
    // and 11 columns in enumeration order.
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
