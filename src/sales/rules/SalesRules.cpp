/*
 * Ties sales bill kinds to the shared goods-bill rules: each row gives a kind, a hook point and a
 * lambda that forwards the step.
 */
#include "sales/rules/SalesRules.h"

#include "trade/rules/GoodsBillRules.h"

namespace sales {

std::vector<bills::BillHook> AuditHookTable()
{
    using bills::AuditHookPoint;
    using bills::BillKindId;
    // The order rows are keyed XD but pass XS, the kind whose audited bills the guards look for.
    return {
        {BillKindId::XS, AuditHookPoint::Extra, QStringLiteral("sales.extras"),
         bills::AuditHook([](const bills::AuditStep &s) { trade::PostGoodsBillExtras(s, true); })},
        {BillKindId::XD, AuditHookPoint::DeleteGuard, QStringLiteral("sales.deliveries"),
         bills::DeleteGuard(
             [](const bills::DeleteStep &s) { trade::RefuseOrderDeleteWithAuditedBills(s, BillKindId::XS); })},
        {BillKindId::XD, AuditHookPoint::EditGuard, QStringLiteral("sales.deliveries"),
         bills::EditGuard(
             [](const bills::EditStep &s) { trade::RefuseOrderEditUnbalancingProgress(s, BillKindId::XS); })},
    };
}

} // namespace sales
