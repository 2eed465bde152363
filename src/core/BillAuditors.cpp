/*
 * Registers one auditor that takes the kind as a parameter; dm and strUserName are read at each
 * audit, not at registration.
 */
#include "core/BillAuditors.h"

#include "core/Globals.h"
#include "core/UnitDm.h"
#include "core/rules/AuditFrame.h"

void RegisterFrameAuditor()
{
    bills::RegisterBillAuditor(
        [](const bills::BillKind &k, const QString &code, bool audit, bills::AuditOrigin origin) {
            bills::AuditStoredBill(dm->fdCon, k.id, code, audit, origin, strUserName);
        });
}
