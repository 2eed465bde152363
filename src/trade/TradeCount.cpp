#include "trade/TradeCount.h"

#include "platform/db/Query.h"

#include <algorithm>

TfrmTradeCount::TfrmTradeCount(const TReportSpec &spec, std::function<QStringList(int)> columns, QWidget *parent)
    : TfrmBaseQueryLeftManager(parent)
{
    TReportSpec s = spec;
    s.choiceColumns = std::move(columns);
    SetReportSpec(s);
}

namespace {

TReportSpec countSpec(const reports::ReportStatement &st, const QString &formName, const QString &caption,
                      db::Query *query, const QString &rightsKey, const QString &errorPrefix)
{
    TReportSpec s;
    s.formName = formName;
    s.caption = caption;
    s.query = query;
    TakeStatement(s, st);
    s.notes = {QStringLiteral("默认只统计已审核单据，可在“状态选项”中改为统计未审核单据或全部单据。")};
    s.autoColWidth = true;
    s.rightsKey = rightsKey;
    s.errorPrefix = errorPrefix;
    s.errorAsWarning = true;
    s.printKind = -1;  // the statistics neither print nor open bills: "打印" and "查看" are hidden
    return s;
}

} // namespace

TReportSpec PairCountSpec(const trade::stats::PairReport &r, const QString &formName, const QString &caption,
                          db::Query *query, const QString &rightsKey, const QString &errorPrefix)
{
    namespace st = trade::stats;
    TReportSpec s = countSpec(st::PairStatement(r), formName, caption, query, rightsKey, errorPrefix);
    s.choiceCaption = QStringLiteral("统计类型");
    s.choiceItems = st::PairGroupingItems(r);
    s.sumFields = r.sumTitles;
    s.countFields = st::PairQtyColumns(r);
    s.moneyFields = st::PairMoneyColumns(r);
    return s;
}

TReportSpec OrderCountSpec(const trade::stats::OrderReport &r, const QString &formName, const QString &caption,
                           db::Query *query, const QString &rightsKey, const QString &errorPrefix)
{
    namespace st = trade::stats;
    TReportSpec s = countSpec(st::OrderStatement(r), formName, caption, query, rightsKey, errorPrefix);
    s.sumFields = st::OrderSumColumns();
    s.countFields = st::OrderQtyColumns();
    s.moneyFields = st::OrderMoneyColumns();
    return s;
}
