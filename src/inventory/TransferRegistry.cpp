#include "inventory/TransferRegistry.h"

#include "core/MainForm.h"
#include "core/rules/BillKinds.h"
#include "inventory/Unit_CKDB.h"
#include "inventory/Unit_CKDBBill.h"

#include <memory>

void RegisterTransferWindows()
{
    const bills::BillKind &k = bills::KindOf(bills::BillKindId::DB);
    RegisterTabWindow(k.listClass, k.listCaption, []() -> QWidget * { return new TfrmCKDB; });
    // Created without an owner, run in its mode and freed on return, also when an exception passes.
    bills::RegisterBillEditor(bills::BillKindId::DB, [](TOpType mode, const QString &code) {
        auto editor = std::make_unique<TfrmCKDBBill>();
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
