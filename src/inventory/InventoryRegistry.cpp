#include "inventory/InventoryRegistry.h"

#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/UnitDm.h"
#include "inventory/Unit_SPCK.h"
#include "inventory/Unit_SPCKBill.h"
#include "inventory/Unit_SPRK.h"
#include "inventory/Unit_SPRKBill.h"
#include "inventory/rules/BillAudit.h"

#include <memory>

namespace {

// Creates the editor without an owner, runs the mode and frees it on return, also when an
// exception passes.
template <class Editor>
void openEditor(TOpType mode, const QString &code)
{
    auto editor = std::make_unique<Editor>();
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
}

} // namespace

void RegisterInventoryWindows()
{
    for (bills::BillKindId id : {bills::BillKindId::RK, bills::BillKindId::CK}) {
        const bills::BillKind &k = bills::KindOf(id);
        RegisterTabWindow(k.listClass, k.listCaption, [id]() -> QWidget * {
            if (id == bills::BillKindId::CK)
                return new TfrmSPCK;
            return new TfrmSPRK;
        });
    }
}

void RegisterInventoryBills()
{
    RegisterInventoryEditors();
    RegisterInventoryAudits();
}

void RegisterInventoryEditors()
{
    bills::RegisterBillEditor(bills::BillKindId::RK, &openEditor<TfrmSPRKBill>);
    bills::RegisterBillEditor(bills::BillKindId::CK, &openEditor<TfrmSPCKBill>);
}

void RegisterInventoryAudits()
{
    // The one audit path of these kinds, for lists and editors alike: the head changes only from
    // the state the database holds, and the stored lines post in line order, in one transaction.
    for (bills::BillKindId id : {bills::BillKindId::RK, bills::BillKindId::CK, bills::BillKindId::DB,
                                 bills::BillKindId::PD}) {
        bills::RegisterBillAuditor(id, [id](const bills::BillKind &, const QString &code, bool audit, bills::AuditOrigin) {
            inventory::AuditBill(dm->fdCon, id, code,
                                 audit ? inventory::PostDirection::Audit : inventory::PostDirection::Unaudit,
                                 strUserName);
        });
    }
}
