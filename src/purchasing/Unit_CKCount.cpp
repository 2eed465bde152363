/*
 * Gives the trade statistics window the statement of receipts and returns, its names and texts,
 * and the Tdm member to use as a member pointer.
 */
#include "purchasing/Unit_CKCount.h"

#include "core/UnitDm.h"
#include "purchasing/rules/PurchaseStatistics.h"

TfrmCKCount::TfrmCKCount(QWidget *parent)
    : TfrmTradeCount(purchasing::stats::PurchaseReceiptsAndReturns(),
                     {"frmCKCount", "采购进货退货统计表", &Tdm::fdCKCount, "mmCKCount",
                      "生成采购收货退货统计报表出错,请重试："},
                     parent)
{
}
