// The window of the trade statistics (trade/rules/TradeStatistics.h): a report with a filter
// panel whose grid shows the statement's own columns, which change with the grouping. The four
// statistics of purchasing and sales are made by it from their report (bills and their returns
// side by side, or orders) and the few facts of the window (TfrmCKCount, TfrmCKJHDCount,
// TfrmXSCount, TfrmSXCHDCount).
#pragma once

#include "core/UnitBaseQueryManager.h"
#include "trade/rules/TradeStatistics.h"

class Tdm;

// What a statistics window of the family says of itself.
struct TradeCountFacts
{
    const char *formName;      // "frmCKCount"
    const char *caption;       // "采购进货退货统计表"
    db::Query Tdm::*query;     // the data module's report query
    const char *rightsKey;     // "mmCKCount"
    const char *errorPrefix;   // shown, as a warning, before the reason a run failed
};

class TfrmTradeCount : public TfrmBaseQueryManager
{
    Q_OBJECT
protected:
    TfrmTradeCount(const trade::stats::PairReport &report, const TradeCountFacts &facts, QWidget *parent);
    TfrmTradeCount(const trade::stats::OrderReport &report, const TradeCountFacts &facts, QWidget *parent);
};
