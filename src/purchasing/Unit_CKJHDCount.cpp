/*
 * Gives the trade statistics window the statement of purchase orders, its names and texts, and the
 * Tdm member to use as a member pointer.
 */
#include "purchasing/Unit_CKJHDCount.h"

#include "core/UnitDm.h"
#include "purchasing/rules/PurchaseStatistics.h"

TfrmCKJHDCount::TfrmCKJHDCount(QWidget *parent)
    : TfrmTradeCount(purchasing::stats::PurchaseOrders(),
                     {"frmCKJHDCount", "采购订货单统计表", &Tdm::fdCKJHDCount, "mmCKJHDCount",
                      "生成采购订单统计报表出错,请重试："},
                     parent)
{
}
