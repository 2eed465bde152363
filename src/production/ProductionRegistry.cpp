#include "production/ProductionRegistry.h"

#include "core/BillKindWindows.h"
#include "core/UnitLineReport.h"
#include "production/ProductionReports.h"
#include "production/Unit_BOM.h"
#include "production/Unit_BOMBill.h"
#include "production/Unit_LRCH.h"
#include "production/Unit_LRCHBill.h"
#include "production/Unit_LRTH.h"
#include "production/Unit_LRTHBill.h"
#include "production/Unit_SCRK.h"
#include "production/Unit_SCRKBill.h"
#include "production/Unit_SPZZ.h"
#include "production/Unit_SpCX.h"
#include "production/Unit_SpCXBill.h"
#include "production/Unit_SpZZBill.h"

void RegisterProduction()
{
    RegisterProductionWindows();
    RegisterProductionEditors();
}

void RegisterProductionWindows()
{
    using I = bills::BillKindId;
    RegisterListClass<TfrmBOM>(I::BOM);
    RegisterListClass<TfrmLRCH>(I::LR);
    RegisterListClass<TfrmLRTH>(I::LT);
    RegisterListClass<TfrmSCRK>(I::SC);
    RegisterListClass<TfrmSPZZ>(I::ZZ);
    RegisterListClass<TfrmSpCX>(I::CX);
    // Line reports take their class and caption from their row of the line-report table.
    RegisterLineReportWindow(QStringLiteral("mmLRCHDetail"));
    RegisterLineReportWindow(QStringLiteral("mmLRTHDetail"));
    RegisterLineReportWindow(QStringLiteral("mmSCRKDetail"));
    RegisterLineReportWindow(QStringLiteral("mmBOMDetail"), []() -> QWidget * { return new TfrmBOMDetail; });
    RegisterLineReportWindow(QStringLiteral("mmZZDetail"), []() -> QWidget * { return new TfrmSPZZDetail; });
    RegisterLineReportWindow(QStringLiteral("mmCXDetail"), []() -> QWidget * { return new TfrmSPCXDetail; });
    RegisterTabWindow(QStringLiteral("TfrmLRCount"), QStringLiteral("领料出库退回统计"),
                      []() -> QWidget * { return new TfrmLRCount; });
    RegisterTabWindow(QStringLiteral("TfrmSCCount"), QStringLiteral("生产入库统计"),
                      []() -> QWidget * { return new TfrmSCCount; });
}

void RegisterProductionEditors()
{
    using I = bills::BillKindId;
    RegisterEditorClass<TfrmBOMBill>(I::BOM);
    RegisterEditorClass<TfrmLRCHBill>(I::LR);
    RegisterEditorClass<TfrmLRTHBill>(I::LT);
    RegisterEditorClass<TfrmSCRKBill>(I::SC);
    RegisterEditorClass<TfrmSpZZBill>(I::ZZ);
    RegisterEditorClass<TfrmSpCXBill>(I::CX);
}
