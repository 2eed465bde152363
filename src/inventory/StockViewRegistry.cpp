#include "inventory/StockViewRegistry.h"

#include "core/MainForm.h"
#include "inventory/Unit_ShowStockWarning.h"
#include "inventory/Unit_ViewStock.h"

void RegisterStockViewWindows()
{
    RegisterTabWindow(QStringLiteral("TfrmViewStock"), QStringLiteral("库存查看"),
                      []() -> QWidget * { return new TfrmViewStock; });
    // Created without an owner, shown modally, freed on return.
    RegisterStockWarning([] {
        TfrmShowStockWarning w;
        w.exec();
    });
}
