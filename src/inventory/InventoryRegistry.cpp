/*
 * Hands the inventory windows over to the registries of the main window and of the bill kinds. One
 * table pairs the list class and the editor class of the kinds RK, CK, DB and PD; the window half
 * takes the lists from it and the editor half the editors, so a kind added to the table reaches
 * both. The reports, the stock view and the stock warning have no row there and are registered one
 * by one.
 */
#include "inventory/InventoryRegistry.h"

#include "core/BillKindWindows.h"
#include "inventory/Unit_CKDB.h"
#include "inventory/Unit_CKDBBill.h"
#include "inventory/Unit_CKDBDetail.h"
#include "inventory/Unit_InOutDetail.h"
#include "inventory/Unit_InOutSum.h"
#include "inventory/Unit_KCPD.h"
#include "inventory/Unit_KCPDBill.h"
#include "inventory/Unit_KCPDDetail.h"
#include "inventory/Unit_OtherCount.h"
#include "inventory/Unit_SPCK.h"
#include "inventory/Unit_SPCKBill.h"
#include "inventory/Unit_SPCKDetail.h"
#include "inventory/Unit_SPRK.h"
#include "inventory/Unit_SPRKBill.h"
#include "inventory/Unit_SPRKDetail.h"
#include "inventory/Unit_ShowStockWarning.h"
#include "inventory/Unit_ViewStock.h"
#include "core/UnitLineReport.h"

namespace {

// Each kind's list and editor.
std::vector<KindClasses> Kinds()
{
    using I = bills::BillKindId;
    // The table is built afresh for each caller and passed on as a temporary, so the two
    // registrations share no state through it.
    return {
        ClassesOf<TfrmSPRK, TfrmSPRKBill>(I::RK),
        ClassesOf<TfrmSPCK, TfrmSPCKBill>(I::CK),
        ClassesOf<TfrmCKDB, TfrmCKDBBill>(I::DB),
        ClassesOf<TfrmKCPD, TfrmKCPDBill>(I::PD),
    };
}

} // namespace

void RegisterInventory()
{
    RegisterInventoryWindows();
    RegisterInventoryEditors();
}

void RegisterInventoryWindows()
{
    RegisterLists(Kinds());
    // The class comes from the template argument, so the caption is the one thing spelt out here.
    RegisterTabClass<TfrmViewStock>(QStringLiteral("库存查看"));
    // Line reports take their class and caption from their row of the line-report table.
    RegisterLineReportWindow(QStringLiteral("mmSPRKDetail"), NewWindow<TfrmSPRKDetail>);
    RegisterLineReportWindow(QStringLiteral("mmSPCKDetail"), NewWindow<TfrmSPCKDetail>);
    RegisterLineReportWindow(QStringLiteral("mmKCPDDetail"), NewWindow<TfrmKCPDDetail>);
    RegisterLineReportWindow(QStringLiteral("mmCKDBDetail"), NewWindow<TfrmCKDBDetail>);
    RegisterTabClass<TfrmOtherCount>(QStringLiteral("其它入库出库统计表"));
    RegisterTabClass<TfrmInOutDetail>(QStringLiteral("库存出入明细报表"));
    RegisterTabClass<TfrmInOutDetailByUnit>(QStringLiteral("往来单位出入库明细"));
    RegisterTabClass<TfrmInOutDetailByDept>(QStringLiteral("部门出入明细表"));
    RegisterTabClass<TfrmInOutSum>(QStringLiteral("进出存汇总"));
    // Created without an owner, shown modally, freed on return.
    RegisterStockWarning([] {
        // exec() blocks until the window is closed, so the local object outlives its own run; with
        // show() it would be destroyed as soon as the lambda returned.
        TfrmShowStockWarning w;
        w.exec();
    });
}

void RegisterInventoryEditors()
{
    // Reads the same rows as the lists, so a kind cannot have its list registered from here
    // without its editor.
    RegisterEditors(Kinds());
}
