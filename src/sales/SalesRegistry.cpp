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
    RegisterListClass<TfrmSXCH>(I::XS);
    RegisterListClass<TfrmSXTH>(I::XT);
    RegisterListClass<TfrmSXCHD>(I::XD);
    // Line reports take their class and caption from their row of the line-report table.
    RegisterLineReportWindow(QStringLiteral("mmSXCHDetail"));
    RegisterLineReportWindow(QStringLiteral("mmSXTHDetail"));
    RegisterLineReportWindow(QStringLiteral("mmSXCHDDetail"));
    RegisterEditorClass<TfrmSXCHBill>(I::XS);
    RegisterEditorClass<TfrmSXTHBill>(I::XT);
    RegisterEditorClass<TfrmSXCHDBill>(I::XD);
    RegisterSaleBillReportWindows();
    RegisterTabWindow(QStringLiteral("TfrmXSCount"), QStringLiteral("销售送货退货统计表"),
                      []() -> QWidget * { return new TfrmXSCount; });
    RegisterTabWindow(QStringLiteral("TfrmSXCHDCount"), QStringLiteral("客户订单统计表"),
                      []() -> QWidget * { return new TfrmSXCHDCount; });
    RegisterTabWindow(QStringLiteral("TfrmDaySale"), QStringLiteral("每日商品送货统计"), []() -> QWidget * { return new TfrmDaySale; });
    RegisterTabWindow(QStringLiteral("TfrmMonthSale"), QStringLiteral("每月商品送货统计"), []() -> QWidget * { return new TfrmMonthSale; });
    RegisterTabWindow(QStringLiteral("TfrmYearSale"), QStringLiteral("年终销售报表"), []() -> QWidget * { return new TfrmYearSale; });
    RegisterTabWindow(QStringLiteral("TfrmBillLRSum"), QStringLiteral("整张销售送货单利润统计"), []() -> QWidget * { return new TfrmBillLRSum; });
    RegisterTabWindow(QStringLiteral("TfrmSpLR"), QStringLiteral("商品利润明细"), []() -> QWidget * { return new TfrmSpLR; });
}
