#include "purchasing/Unit_CKJHDCount.h"

#include "core/UnitDm.h"
#include "purchasing/rules/PurchaseStatistics.h"

TReportSpec TfrmCKJHDCount::Spec()
{
    return OrderCountSpec(purchasing::stats::PurchaseOrders(), QStringLiteral("frmCKJHDCount"),
                          QStringLiteral("采购订货单统计表"), dm ? &dm->fdCKJHDCount : nullptr,
                          QStringLiteral("mmCKJHDCount"), QStringLiteral("生成采购订单统计报表出错,请重试："));
}

TfrmCKJHDCount::TfrmCKJHDCount(QWidget *parent)
    : TfrmTradeCount(Spec(), [](int) { return trade::stats::OrderColumns(purchasing::stats::PurchaseOrders()); },
                     parent)
{
}
