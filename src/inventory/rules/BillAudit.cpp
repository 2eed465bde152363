/*
 * Ties inventory's checks and stock postings to the audit frame: two fixed checks, then a posting
 * for each stock-moving kind. The hooks work on the stored bill, reached through the step's
 * connection and bill code.
 */
#include "BillAudit.h"

#include "inventory/rules/StockPosting.h"
#include "inventory/rules/StocktakingRules.h"
#include "inventory/rules/TransferRules.h"

namespace inventory {

std::vector<bills::BillHook> AuditHookTable()
{
    using P = bills::AuditHookPoint;
    std::vector<bills::BillHook> t{
        {bills::BillKindId::DB, P::Check, QStringLiteral("inventory.transfer"),
         bills::AuditHook([](const bills::AuditStep &s) { CheckStoredTransfer(s.conn, s.billCode); })},
        {bills::BillKindId::PD, P::Check, QStringLiteral("inventory.stocktaking"),
         bills::AuditHook([](const bills::AuditStep &s) { CheckStoredStocktaking(s.conn, s.billCode); })},
    };
    // Taken from the kind table, so a new kind whose movesStock() holds gets its posting without
    // an edit here.
    for (const bills::BillKind &k : bills::AllBillKinds())
        if (k.movesStock())
            t.push_back({k.id, P::Posting, QStringLiteral("inventory.stock"),
                         bills::AuditHook([](const bills::AuditStep &s) {
                             PostBillLines(s.conn, s.kind.id, s.billCode,
                                           s.audit ? PostDirection::Audit : PostDirection::Unaudit);
                         })});
    return t;
}

} // namespace inventory
