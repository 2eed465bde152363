#include "inventory/StockReportRegistry.h"

#include "core/MainForm.h"
#include "inventory/Unit_CKDBDetail.h"
#include "inventory/Unit_KCPDDetail.h"
#include "inventory/Unit_OtherCount.h"
#include "inventory/Unit_SPCKDetail.h"
#include "inventory/Unit_SPRKDetail.h"

void RegisterStockBillReports()
{
    RegisterTabWindow(QStringLiteral("TfrmSPRKDetail"), QStringLiteral("其它入库明细表"),
                      []() -> QWidget * { return new TfrmSPRKDetail; });
    RegisterTabWindow(QStringLiteral("TfrmSPCKDetail"), QStringLiteral("其它出库明细表"),
                      []() -> QWidget * { return new TfrmSPCKDetail; });
    RegisterTabWindow(QStringLiteral("TfrmKCPDDetail"), QStringLiteral("仓库盘点明细表"),
                      []() -> QWidget * { return new TfrmKCPDDetail; });
    RegisterTabWindow(QStringLiteral("TfrmCKDBDetail"), QStringLiteral("仓库调货明细表"),
                      []() -> QWidget * { return new TfrmCKDBDetail; });
    RegisterTabWindow(QStringLiteral("TfrmOtherCount"), QStringLiteral("其它入库出库统计表"),
                      []() -> QWidget * { return new TfrmOtherCount; });
}
