#include "sales/SalesRegistry.h"

#include "core/BillKindWindows.h"
#include "core/UnitLineReport.h"
#include "sales/Unit_SXCH.h"
#include "sales/Unit_SXCHBill.h"
#include "sales/Unit_SXCHD.h"
#include "sales/Unit_SXCHDBill.h"
#include "sales/Unit_SXCHDCount.h"
#include "sales/Unit_XSCount.h"
#include "sales/Unit_SXTH.h"
#include "sales/Unit_SXTHBill.h"
#include "sales/Unit_SaleBillReports.h"
#include "sales/rules/SalesRules.h"

void RegisterSales()
{
    RegisterSalesWindows();
    RegisterSalesAudits();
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
}

void RegisterSalesAudits()
{
    sales::RegisterSalesAuditHooks();
}
