/*
 * Builds the report statements for material issues with returns and for production receipts, both
 * over the movement journal. Each goes through statement(), whose compose callback checks the
 * grouping index, works out the column titles and hands a shape to js::Compose. The public column
 * functions take their titles from the same columnsOf, so they agree with the composed statement.
 */
#include "production/rules/ProductionStatistics.h"

#include "core/rules/Fields.h"
#include "core/rules/LineReports.h"
#include "inventory/rules/JournalStatistics.h"

#include <stdexcept>

namespace production::stats {

namespace {

using bills::BillKindId;

// The cast itself checks nothing, so the range is tested first: 0 to 2 pass, -1 and 3 throw. The
// test relies on ByGoods being the last value of Grouping.
Grouping groupingOf(int choice)
{
    if (choice < 0 || choice > int(Grouping::ByGoods))
        throw std::out_of_range("production statistics: no grouping " + std::to_string(choice));
    return Grouping(choice);
}

// Titles run in the order group key, goods, sums. Grouping by goods has no key column, so its list
// starts with the goods titles.
QStringList columnsOf(Grouping g, bool issueReturn, const QStringList &sums)
{
    QStringList lead;
    if (g == Grouping::ByDept)
        lead << fields::Caption(QStringLiteral("CLASSNAME"));
    else if (g == Grouping::ByHandler)
        lead << fields::Caption(QStringLiteral("BILLMAN"));
    // The goods name is "货品名称" beside the department of an issue and return.
    const QString name = g == Grouping::ByDept && issueReturn ? QStringLiteral("货品名称") : QString();
    return lead + fields::ReportGoodsTitles(name) + sums;
}

// The statistics of the kinds, a quantity and an amount of each titled by sumTitles, over the
// movement journal.
Statement statement(const std::vector<BillKindId> &kinds, const QStringList &sumTitles)
{
    namespace js = inventory::journalstats;
    Statement s;
    // kinds and sumTitles are captured by value because compose is called after this function has
    // returned.
    s.compose = [kinds, sumTitles](int choice, const std::function<QString(const QString &)> &condition) {
        const Grouping g = groupingOf(choice);
        js::Shape shape;
        shape.kinds = kinds;
        shape.sumTitles = sumTitles;
        // Two kinds mean issue and return; the receipt statement passes one.
        const QStringList columns = columnsOf(g, kinds.size() == 2, sumTitles);
        if (g != Grouping::ByGoods) {
            // Grouping by goods skips this and leaves the shape's key at its default.
            shape.key = g == Grouping::ByDept ? js::Key::Dept : js::Key::Handler;
            shape.keyTitles[0] = columns.at(0);
        }
        // The goods name is the second goods title: index 1 when grouping by goods, index 2 when a
        // department or handler column stands in front.
        shape.goodsNameTitle = columns.at(g == Grouping::ByGoods ? 1 : 2);
        return js::Compose(shape, condition);
    };
    js::SetPeriodAndAudit(s.query);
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
    namespace js = inventory::journalstats;
    // The department is the journal row's own; the handler and warehouse compare the journal's keys.
    return QList<reports::ReportFilter>{js::On(f::Department(QStringLiteral("btnUnit"), QStringLiteral("cbbUnit")),
                                               js::kJournal, QStringLiteral("j.DEPTID")),
                                        js::On(f::Handler(), js::kMan, QStringLiteral("m.MANNAME"))} +
           js::GoodsFilters() + QList<reports::ReportFilter>{js::On(f::Warehouse(), js::kStore, QStringLiteral("w.CKNAME"))};
}

Statement IssueReturnStatement()
{
    // The order of the kinds matches the sum titles: LR comes first with the "领用" pair, LT second
    // with the "退回" pair.
    return statement({BillKindId::LR, BillKindId::LT}, IssueReturnSumColumns());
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
    // These repeat the first and third titles of IssueReturnSumColumns, so a changed title has to
    // change in both places.
    return {QStringLiteral("领用数量"), QStringLiteral("退回数量")};
}

QStringList IssueReturnMoneyColumns()
{
    return {QStringLiteral("领用金额"), QStringLiteral("退回金额")};
}

Statement ReceiptStatement()
{
    return statement({BillKindId::SC}, ReceiptSumColumns());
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
    // The same text as the second title of ReceiptSumColumns; keep the two alike.
    return {QStringLiteral("入库金额")};
}

} // namespace production::stats
