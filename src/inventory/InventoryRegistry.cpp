#include "inventory/InventoryRegistry.h"

#include "core/MainForm.h"
#include "inventory/Unit_SPCK.h"
#include "inventory/Unit_SPRK.h"

void RegisterInventoryWindows()
{
    RegisterTabWindow(QStringLiteral("TfrmSPRK"), QStringLiteral("其它入库管理"),
                      [] { return static_cast<QWidget *>(new TfrmSPRK); });
    RegisterTabWindow(QStringLiteral("TfrmSPCK"), QStringLiteral("其它出库管理"),
                      [] { return static_cast<QWidget *>(new TfrmSPCK); });
}
