/*
 * Pairs each production bill kind with its list and editor class and registers them, together with
 * the line reports and the statistics. Lists and editors are both registered from the Kinds()
 * table, so a row added there reaches both. RegisterProduction runs the two steps, windows first.
 */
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

namespace {

// Each kind's list and editor.
std::vector<KindClasses> Kinds()
{
    using I = bills::BillKindId;
    // The list class comes first, the editor second: LR gives TfrmLRCH and TfrmLRCHBill. Spelling
    // varies in case between classes, as in TfrmSPZZ and TfrmSpZZBill.
    return {
        ClassesOf<TfrmBOM, TfrmBOMBill>(I::BOM),
        ClassesOf<TfrmLRCH, TfrmLRCHBill>(I::LR),
        ClassesOf<TfrmLRTH, TfrmLRTHBill>(I::LT),
        ClassesOf<TfrmSCRK, TfrmSCRKBill>(I::SC),
        ClassesOf<TfrmSPZZ, TfrmSpZZBill>(I::ZZ),
        ClassesOf<TfrmSpCX, TfrmSpCXBill>(I::CX),
    };
}

} // namespace

void RegisterProduction()
{
    RegisterProductionWindows();
    RegisterProductionEditors();
}

void RegisterProductionWindows()
{
    RegisterLists(Kinds());
    // Line reports take their class and caption from their row of the line-report table.
    RegisterLineReportWindow(QStringLiteral("mmLRCHDetail"));
    RegisterLineReportWindow(QStringLiteral("mmLRTHDetail"));
    RegisterLineReportWindow(QStringLiteral("mmSCRKDetail"));
    // These three name a class of their own because it changes the row's description: the head
    // captions, and for ZZ and CX the rights key.
    RegisterLineReportWindow(QStringLiteral("mmBOMDetail"), NewWindow<TfrmBOMDetail>);
    RegisterLineReportWindow(QStringLiteral("mmZZDetail"), NewWindow<TfrmSPZZDetail>);
    RegisterLineReportWindow(QStringLiteral("mmCXDetail"), NewWindow<TfrmSPCXDetail>);
    // The statistics are registered by class with a caption given here. Their Spec() holds the
    // same caption, so change both together.
    RegisterTabClass<TfrmLRCount>(QStringLiteral("领料出库退回统计"));
    RegisterTabClass<TfrmSCCount>(QStringLiteral("生产入库统计"));
}

void RegisterProductionEditors()
{
    RegisterEditors(Kinds());
}
