#include "purchasing/rules/PurchaseRules.h"

#include "trade/rules/GoodsBillRules.h"

namespace purchasing {

void RegisterPurchaseAuditHooks()
{
    using bills::AuditHookPoint;
    using bills::BillKindId;
    const QString extras = QStringLiteral("purchasing.extras");
    bills::RegisterAuditHook(BillKindId::JH, AuditHookPoint::Extra, extras,
                             [](const bills::AuditStep &s) { trade::PostGoodsBillExtras(s, true); });
    bills::RegisterSettledGuards();
    bills::RegisterDeleteGuard(BillKindId::JD, QStringLiteral("purchasing.receipts"), [](const bills::DeleteStep &s) {
        trade::RefuseOrderDeleteWithAuditedBills(s, BillKindId::JH);
    });
    bills::RegisterEditGuard(BillKindId::JD, QStringLiteral("purchasing.receipts"), [](const bills::EditStep &s) {
        trade::RefuseOrderEditLosingDeliveries(s, BillKindId::JH);
    });
}

} // namespace purchasing
