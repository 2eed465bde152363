#include "sales/Unit_SXCHDCount.h"

#include "core/UnitDm.h"
#include "sales/rules/SalesStatistics.h"

TReportSpec TfrmSXCHDCount::Spec()
{
    return OrderCountSpec(sales::stats::CustomerOrders(), QStringLiteral("frmSXCHDCount"),
                          QStringLiteral("客户订单统计表"), dm ? &dm->fdSXCHDCount : nullptr,
                          QStringLiteral("mmSXCHDCount"), QStringLiteral("生成客户订单统计报表出错,请重试："));
}

TfrmSXCHDCount::TfrmSXCHDCount(QWidget *parent)
    : TfrmTradeCount(Spec(), [](int) { return trade::stats::OrderColumns(sales::stats::CustomerOrders()); },
                     parent)
{
}
