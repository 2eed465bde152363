#include "core/BillAuditors.h"

#include "core/Globals.h"
#include "core/UnitDm.h"
#include "core/rules/AuditFrame.h"

void RegisterFrameAuditor(bills::BillKindId kind)
{
    bills::RegisterBillAuditor(kind, [](const bills::BillKind &k, const QString &code, bool audit,
                                        bills::AuditOrigin origin) {
        bills::AuditBill(dm->fdCon, k.id, code, audit, origin, strUserName);
    });
}

void RegisterStateOnlyAuditors()
{
    for (const bills::BillKind &k : bills::AllBillKinds())
        if (!k.movesStock())
            RegisterFrameAuditor(k.id);
}
