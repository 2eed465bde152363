/*
 * Turns a statistics report and its window's facts into the TReportSpec the base window works
 * from. countSpec fills the part both report kinds share, pairSpec and orderSpec add columns and
 * sums, and each constructor passes the result to SetReportSpec.
 */
#include "trade/TradeCount.h"

#include "core/UnitDm.h"
#include "platform/db/Query.h"

namespace st = trade::stats;

namespace {

TReportSpec countSpec(const reports::ReportStatement &statement, const TradeCountFacts &f)
{
    TReportSpec s;
    s.formName = QString::fromLatin1(f.formName);
    s.caption = QString::fromUtf8(f.caption);
    // f.query is a pointer to member, so without a data module there is nothing to apply it to and
    // the query stays null.
    s.query = dm ? &(dm->*f.query) : nullptr;
    TakeStatement(s, statement);
    s.notes = {QStringLiteral("默认只统计已审核单据，可在“状态选项”中改为统计未审核单据或全部单据。")};
    s.autoColWidth = true;
    s.rightsKey = QString::fromLatin1(f.rightsKey);
    s.errorPrefix = QString::fromUtf8(f.errorPrefix);
    s.errorAsWarning = true;
    s.printKind = -1;  // the statistics neither print nor open bills: "打印" and "查看" are hidden
    return s;
}

TReportSpec pairSpec(const st::PairReport &r, const TradeCountFacts &f)
{
    TReportSpec s = countSpec(st::PairStatement(r), f);
    s.choiceCaption = QStringLiteral("统计类型");
    s.choiceItems = st::PairGroupingItems(r);
    // r is captured by copy, since the spec keeps this function beyond the life of the
    // constructor's reference.
    s.choiceColumns = [r](int g) { return st::PairColumns(r, st::PairGrouping(g)); };
    s.sumFields = r.sumTitles;
    s.countFields = st::PairQtyColumns(r);
    s.moneyFields = st::PairMoneyColumns(r);
    return s;
}

TReportSpec orderSpec(const st::OrderReport &r, const TradeCountFacts &f)
{
    TReportSpec s = countSpec(st::OrderStatement(r), f);
    // Orders have no grouping to choose, so the number passed in is ignored.
    s.choiceColumns = [r](int) { return st::OrderColumns(r); };
    s.sumFields = st::OrderSumColumns();
    s.countFields = st::OrderQtyColumns();
    s.moneyFields = st::OrderMoneyColumns();
    return s;
}

} // namespace

TfrmTradeCount::TfrmTradeCount(const st::PairReport &report, const TradeCountFacts &facts, QWidget *parent)
    : TfrmBaseQueryManager(parent)
{
    SetReportSpec(pairSpec(report, facts));
}

TfrmTradeCount::TfrmTradeCount(const st::OrderReport &report, const TradeCountFacts &facts, QWidget *parent)
    : TfrmBaseQueryManager(parent)
{
    SetReportSpec(orderSpec(report, facts));
}
