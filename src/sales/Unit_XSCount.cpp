/*
 * Joins the deliveries and returns description to this window's names, data-module query, rights
 * key and error text for the shared count window.
 */
#include "sales/Unit_XSCount.h"

#include "core/UnitDm.h"
#include "sales/rules/SalesStatistics.h"

TfrmXSCount::TfrmXSCount(QWidget *parent)
    : TfrmTradeCount(sales::stats::DeliveriesAndReturns(),
                     {"frmXSCount", "销售送货退货统计表", &Tdm::fdXSCount, "mmXSCount",
                      "生成销售送货退货统计报表出错,请重试："},
                     parent)
{
}
