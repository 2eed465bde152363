#include "sales/Unit_XSCount.h"

#include "core/UnitDm.h"
#include "sales/rules/SalesStatistics.h"

TReportSpec TfrmXSCount::Spec()
{
    return PairCountSpec(sales::stats::DeliveriesAndReturns(), QStringLiteral("frmXSCount"),
                         QStringLiteral("销售送货退货统计表"), dm ? &dm->fdXSCount : nullptr, QStringLiteral("mmXSCount"),
                         QStringLiteral("生成销售送货退货统计报表出错,请重试："));
}

TfrmXSCount::TfrmXSCount(QWidget *parent)
    : TfrmTradeCount(Spec(),
                     [](int g) {
                         return trade::stats::PairColumns(sales::stats::DeliveriesAndReturns(),
                                                          trade::stats::PairGrouping(g));
                     },
                     parent)
{
}
