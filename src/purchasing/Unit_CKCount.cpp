#include "purchasing/Unit_CKCount.h"

#include "core/UnitDm.h"
#include "purchasing/rules/PurchaseStatistics.h"

TReportSpec TfrmCKCount::Spec()
{
    return PairCountSpec(purchasing::stats::PurchaseReceiptsAndReturns(), QStringLiteral("frmCKCount"),
                         QStringLiteral("采购进货退货统计表"), dm ? &dm->fdCKCount : nullptr, QStringLiteral("mmCKCount"),
                         QStringLiteral("生成采购收货退货统计报表出错,请重试："));
}

TfrmCKCount::TfrmCKCount(QWidget *parent)
    : TfrmTradeCount(Spec(),
                     [](int g) {
                         return trade::stats::PairColumns(purchasing::stats::PurchaseReceiptsAndReturns(),
                                                          trade::stats::PairGrouping(g));
                     },
                     parent)
{
}
