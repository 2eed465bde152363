/*
 * Fills the hook OpenRkBillEditor with a function that picks the editor class by bill kind and
 * starts it to add, edit or view. It has to run before a list calls the hook; running it again
 * just replaces the function.
 */
#include "inventory/RkEditorRegistry.h"

#include "inventory/EditorHooks.h"
#include "inventory/Unit_SPCKBill.h"
#include "inventory/Unit_SPRKBill.h"

#include <memory>
#include <stdexcept>

void RegisterRkBillEditors()
{
    inventory::OpenRkBillEditor = [](inventory::BillKind kind, TOpType mode, const QString &billCode) {
        // Created without an owner and freed on return, also when an exception passes.
        std::unique_ptr<TfrmRkBillEditor> editor;
        // A kind other than RK or CK throws before an editor exists, and the exception passes to
        // the caller of the hook.
        if (kind == inventory::BillKind::RK)
            editor = std::make_unique<TfrmSPRKBill>();
        else if (kind == inventory::BillKind::CK)
            editor = std::make_unique<TfrmSPCKBill>();
        else
            throw std::invalid_argument("no other receipt or issue editor for this bill kind");
        // otAdd ignores billCode, which may therefore be empty; edit and view pass it on.
        switch (mode) {
        case otAdd:
            editor->AddRecord();
            break;
        case otEdit:
            editor->EditRecord(billCode);
            break;
        case otView:
            editor->ViewRecord(billCode);
            break;
        }
    };
}
