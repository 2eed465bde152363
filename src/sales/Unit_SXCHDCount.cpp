/*
 * Joins the customer-order description to this window's names, data-module query, rights key and
 * error text for the shared count window.
 */
#include "sales/Unit_SXCHDCount.h"

#include "core/UnitDm.h"
#include "sales/rules/SalesStatistics.h"

TfrmSXCHDCount::TfrmSXCHDCount(QWidget *parent)
    : TfrmTradeCount(sales::stats::CustomerOrders(),
                     {"frmSXCHDCount", "客户订单统计表", &Tdm::fdSXCHDCount, "mmSXCHDCount",
                      "生成客户订单统计报表出错,请重试："},
                     parent)
{
}
