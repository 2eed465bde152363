#include "purchasing/rules/PurchaseRules.h"

#include "trade/rules/GoodsBillRules.h"

namespace purchasing {

void RegisterPurchaseAuditHooks()
{
    using bills::AuditHookPoint;
    using bills::BillKindId;
    const QString extras = QStringLiteral("purchasing.extras");
    bills::RegisterAuditHook(BillKindId::JH, AuditHookPoint::Extra, extras,
                             [](const bills::AuditStep &s) { PostGoodsBillExtras(s, true); });
    bills::RegisterSettledGuards();
    bills::RegisterDeleteGuard(BillKindId::JD, QStringLiteral("purchasing.receipts"), [](const bills::DeleteStep &s) {
        RefuseOrderDeleteWithAuditedBills(s, BillKindId::JH);
    });
    bills::RegisterEditGuard(BillKindId::JD, QStringLiteral("purchasing.receipts"), [](const bills::EditStep &s) {
        RefuseOrderEditLosingDeliveries(s, BillKindId::JH);
    });
}

} // namespace purchasing
