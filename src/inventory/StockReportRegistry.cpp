/*
 * Registers five report windows with the main window, each through a factory that makes a new
 * parentless window when called. Four go in under their menu key alone, which must match a row of
 * the line-report table.
 */
#include "inventory/StockReportRegistry.h"

#include "core/MainForm.h"
#include "inventory/Unit_CKDBDetail.h"
#include "inventory/Unit_KCPDDetail.h"
#include "inventory/Unit_OtherCount.h"
#include "inventory/Unit_SPCKDetail.h"
#include "inventory/Unit_SPRKDetail.h"

void RegisterStockBillReports()
{
    RegisterLineReportWindow(QStringLiteral("mmSPRKDetail"),
                      []() -> QWidget * { return new TfrmSPRKDetail; });
    RegisterLineReportWindow(QStringLiteral("mmSPCKDetail"),
                      []() -> QWidget * { return new TfrmSPCKDetail; });
    RegisterLineReportWindow(QStringLiteral("mmKCPDDetail"),
                      []() -> QWidget * { return new TfrmKCPDDetail; });
    RegisterLineReportWindow(QStringLiteral("mmCKDBDetail"),
                      []() -> QWidget * { return new TfrmCKDBDetail; });
    // Not a line report, so its class name and caption are given here instead of coming from that
    // table.
    RegisterTabWindow(QStringLiteral("TfrmOtherCount"), QStringLiteral("其它入库出库统计表"),
                      []() -> QWidget * { return new TfrmOtherCount; });
}
