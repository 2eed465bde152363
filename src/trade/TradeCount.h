// The window of the trade statistics (trade/rules/TradeStatistics.h): a report with a filter
// panel whose grid shows the statement's own columns, which change with the grouping. The four
// statistics of purchasing and sales are descriptions on it (TfrmCKCount, TfrmCKJHDCount,
// TfrmXSCount, TfrmSXCHDCount).
#pragma once

#include "core/UnitBaseQueryManager.h"
#include "trade/rules/TradeStatistics.h"

#include <functional>

class TfrmTradeCount : public TfrmBaseQueryLeftManager
{
    Q_OBJECT
protected:
    // columns: each grouping's own columns.
    TfrmTradeCount(const TReportSpec &spec, std::function<QStringList(int grouping)> columns, QWidget *parent);
};

// The descriptions of the two shapes: window name, caption, query, rights key and the prefix of
// a failure (shown as a warning).
TReportSpec PairCountSpec(const trade::stats::PairReport &r, const QString &formName, const QString &caption,
                          db::Query *query, const QString &rightsKey, const QString &errorPrefix);
TReportSpec OrderCountSpec(const trade::stats::OrderReport &r, const QString &formName, const QString &caption,
                           db::Query *query, const QString &rightsKey, const QString &errorPrefix);
