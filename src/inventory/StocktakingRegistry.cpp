#include "inventory/StocktakingRegistry.h"

#include "core/MainForm.h"
#include "core/rules/BillKinds.h"
#include "inventory/Unit_KCPD.h"
#include "inventory/Unit_KCPDBill.h"

#include <memory>

void RegisterStocktakingWindows()
{
    const bills::BillKind &k = bills::KindOf(bills::BillKindId::PD);
    RegisterTabWindow(k.listClass, k.listCaption, []() -> QWidget * { return new TfrmKCPD; });
    // The editor is created without an owner for one modal run and freed on return, also when an
    // exception passes.
    bills::RegisterBillEditor(bills::BillKindId::PD, [](TOpType mode, const QString &code) {
        auto editor = std::make_unique<TfrmKCPDBill>();
        switch (mode) {
        case otAdd:
            editor->AddRecord();
            break;
        case otEdit:
            editor->EditRecord(code);
            break;
        case otView:
            editor->ViewRecord(code);
            break;
        }
    });
}
