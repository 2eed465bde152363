/*
 * Ties the sales windows to the names and bill kinds they are registered under. RegisterSales
 * hands over to RegisterSalesWindows, which goes from the list and editor pairs to the line
 * reports, the totals over bill heads and the remaining statistics.
 */
#include "sales/SalesRegistry.h"

#include "core/BillKindWindows.h"
#include "core/UnitLineReport.h"
#include "sales/SalesGoodsReports.h"
#include "sales/Unit_SXCH.h"
#include "sales/Unit_SXCHBill.h"
#include "sales/Unit_SXCHD.h"
#include "sales/Unit_SXCHDBill.h"
#include "sales/Unit_SXCHDCount.h"
#include "sales/Unit_XSCount.h"
#include "sales/Unit_SXTH.h"
#include "sales/Unit_SXTHBill.h"
#include "sales/Unit_SaleBillReports.h"

void RegisterSales()
{
    RegisterSalesWindows();
}

void RegisterSalesWindows()
{
    using I = bills::BillKindId;
    RegisterKinds({
        ClassesOf<TfrmSXCH, TfrmSXCHBill>(I::XS),
        ClassesOf<TfrmSXTH, TfrmSXTHBill>(I::XT),
        ClassesOf<TfrmSXCHD, TfrmSXCHDBill>(I::XD),
    });
    // Line reports take their class and caption from their row of the line-report table.
    RegisterLineReportWindow(QStringLiteral("mmSXCHDetail"));
    RegisterLineReportWindow(QStringLiteral("mmSXTHDetail"));
    RegisterLineReportWindow(QStringLiteral("mmSXCHDDetail"));
    RegisterSaleBillReportWindows();
    // From here on each text repeats the caption in the window's own description, so change both
    // together.
    RegisterTabClass<TfrmXSCount>(QStringLiteral("销售送货退货统计表"));
    RegisterTabClass<TfrmSXCHDCount>(QStringLiteral("客户订单统计表"));
    // The whole-bill totals registered above use these same three captions; only the class
    // differs, TfrmDaySaleBill there and TfrmDaySale here.
    RegisterTabClass<TfrmDaySale>(QStringLiteral("每日商品送货统计"));
    RegisterTabClass<TfrmMonthSale>(QStringLiteral("每月商品送货统计"));
    RegisterTabClass<TfrmYearSale>(QStringLiteral("年终销售报表"));
    RegisterTabClass<TfrmBillLRSum>(QStringLiteral("整张销售送货单利润统计"));
    RegisterTabClass<TfrmSpLR>(QStringLiteral("商品利润明细"));
}
