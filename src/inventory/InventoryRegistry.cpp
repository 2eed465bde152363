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

template <class Window>
void tab(const QString &cls, const QString &caption)
{
    RegisterTabWindow(cls, caption, []() -> QWidget * { return new Window; });
}

} // namespace

void RegisterInventory()
{
    RegisterInventoryWindows();
    RegisterInventoryEditors();
}

void RegisterInventoryWindows()
{
    using I = bills::BillKindId;
    RegisterListClass<TfrmSPRK>(I::RK);
    RegisterListClass<TfrmSPCK>(I::CK);
    RegisterListClass<TfrmCKDB>(I::DB);
    RegisterListClass<TfrmKCPD>(I::PD);
    tab<TfrmViewStock>(QStringLiteral("TfrmViewStock"), QStringLiteral("库存查看"));
    // Line reports take their class and caption from their row of the line-report table.
    RegisterLineReportWindow(QStringLiteral("mmSPRKDetail"), []() -> QWidget * { return new TfrmSPRKDetail; });
    RegisterLineReportWindow(QStringLiteral("mmSPCKDetail"), []() -> QWidget * { return new TfrmSPCKDetail; });
    RegisterLineReportWindow(QStringLiteral("mmKCPDDetail"), []() -> QWidget * { return new TfrmKCPDDetail; });
    RegisterLineReportWindow(QStringLiteral("mmCKDBDetail"), []() -> QWidget * { return new TfrmCKDBDetail; });
    tab<TfrmOtherCount>(QStringLiteral("TfrmOtherCount"), QStringLiteral("其它入库出库统计表"));
    tab<TfrmInOutDetail>(QStringLiteral("TfrmInOutDetail"), QStringLiteral("库存出入明细报表"));
    tab<TfrmInOutDetailByUnit>(QStringLiteral("TfrmInOutDetailByUnit"), QStringLiteral("往来单位出入库明细"));
    tab<TfrmInOutDetailByDept>(QStringLiteral("TfrmInOutDetailByDept"), QStringLiteral("部门出入明细表"));
    tab<TfrmInOutSum>(QStringLiteral("TfrmInOutSum"), QStringLiteral("进出存汇总"));
    // Created without an owner, shown modally, freed on return.
    RegisterStockWarning([] {
        TfrmShowStockWarning w;
        w.exec();
    });
}

void RegisterInventoryEditors()
{
    using I = bills::BillKindId;
    RegisterEditorClass<TfrmSPRKBill>(I::RK);
    RegisterEditorClass<TfrmSPCKBill>(I::CK);
    RegisterEditorClass<TfrmCKDBBill>(I::DB);
    RegisterEditorClass<TfrmKCPDBill>(I::PD);
}
