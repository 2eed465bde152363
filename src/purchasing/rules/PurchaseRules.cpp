/*
 * Lists purchasing's audit hooks, each a thin lambda that hands its step to the shared trade
 * rules.
 */
#include "purchasing/rules/PurchaseRules.h"

#include "trade/rules/GoodsBillRules.h"

namespace purchasing {

std::vector<bills::BillHook> AuditHookTable()
{
    using bills::AuditHookPoint;
    using bills::BillKindId;
    // The order guards are registered under JD but pass JH, the kind of the receipts they check
    // against. They share one name and differ by hook point.
    return {
        {BillKindId::JH, AuditHookPoint::Extra, QStringLiteral("purchasing.extras"),
         bills::AuditHook([](const bills::AuditStep &s) { trade::PostGoodsBillExtras(s, true); })},
        {BillKindId::JD, AuditHookPoint::DeleteGuard, QStringLiteral("purchasing.receipts"),
         bills::DeleteGuard([](const bills::DeleteStep &s) { trade::RefuseOrderDeleteWithAuditedBills(s, BillKindId::JH); })},
        {BillKindId::JD, AuditHookPoint::EditGuard, QStringLiteral("purchasing.receipts"),
         bills::EditGuard([](const bills::EditStep &s) { trade::RefuseOrderEditUnbalancingProgress(s, BillKindId::JH); })},
    };
}

} // namespace purchasing
