#include "purchasing/rules/PurchaseRules.h"

#include "purchasing/rules/GoodsBillRules.h"

namespace purchasing {

void RegisterPurchaseAuditHooks()
{
    using bills::AuditHookPoint;
    using bills::BillKindId;
    const QString extras = QStringLiteral("purchasing.extras");
    const QString settled = QStringLiteral("purchasing.settled");
    bills::RegisterAuditHook(BillKindId::JH, AuditHookPoint::Extra, extras,
                             [](const bills::AuditStep &s) { PostGoodsBillExtras(s, true); });
    for (BillKindId k : {BillKindId::JH, BillKindId::TH})
        bills::RegisterAuditHook(k, AuditHookPoint::UnauditGuard, settled,
                                 [](const bills::AuditStep &s) { RefuseWhileSettled(s, PaymentsNameBillText()); });
    bills::RegisterDeleteGuard(BillKindId::JD, QStringLiteral("purchasing.receipts"), [](const bills::DeleteStep &s) {
        RefuseOrderDeleteWithAuditedBills(s, BillKindId::JH);
    });
}

} // namespace purchasing
