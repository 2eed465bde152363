/*
 * Fills the shared bill registries with the audit rules, either for good with an auditor bound to
 * one connection, or for the life of a scope object.
 */
#include "support/rules/Audits.h"

#include "core/rules/AuditFrame.h"
#include "core/rules/BillKinds.h"
#include "wiring/rules/AuditRules.h"

namespace lztest {

void WireAudits(db::Connection &conn, const QString &operatorName)
{
    bills::ClearBillRegistries();
    RegisterAuditRules();
    // The lambda holds conn by reference but its own copy of operatorName.
    bills::RegisterBillAuditor([&conn, operatorName](const bills::BillKind &k, const QString &code, bool audit,
                                                     bills::AuditOrigin origin) {
        bills::AuditStoredBill(conn, k.id, code, audit, origin, operatorName);
    });
}

AuditRulesScope::AuditRulesScope()
{
    bills::ClearBillRegistries();
    RegisterAuditRules();
}

AuditRulesScope::~AuditRulesScope()
{
    bills::ClearBillRegistries();
}

} // namespace lztest
