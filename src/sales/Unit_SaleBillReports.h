// The sales totals over the heads of deliveries as report windows on the report frame:
// - "每日商品送货统计", "每月商品送货统计", "年终销售报表" by whole bill (TfrmDaySaleBill,
//   TfrmMonthSaleBill, TfrmYearSaleBill): one family, the granularity its only parameter; they
//   export but neither print nor open bills;
// - "按客户统计送货" (TfrmKhSum) and "按经手人统计报表" (TfrmEmpSum): per customer and per handler,
//   with the audit-state choice, printed with their print kinds.
// Each is one description (SaleBillPeriodSpec, SalePartySpec) over the statements of
// sales/rules/SalesBillReports.h.
#pragma once

#include "core/UnitBaseQueryManager.h"
#include "sales/rules/SalesBillReports.h"

TReportSpec SaleBillPeriodSpec(sales::billreports::Granularity g);
TReportSpec SalePartySpec(sales::billreports::Party p);

// A report window of one of these descriptions.
class TfrmSaleBillReport : public TfrmBaseQueryManager
{
    Q_OBJECT
public:
    explicit TfrmSaleBillReport(const TReportSpec &spec, QWidget *parent = nullptr);
};

// Registers the five windows under the classes the main menu opens.
void RegisterSaleBillReportWindows();
