#include "sales/rules/SalesRules.h"

#include "trade/rules/GoodsBillRules.h"

namespace sales {

void RegisterSalesAuditHooks()
{
    using bills::AuditHookPoint;
    using bills::BillKindId;
    const QString extras = QStringLiteral("sales.extras");
    bills::RegisterAuditHook(BillKindId::XS, AuditHookPoint::Extra, extras,
                             [](const bills::AuditStep &s) { trade::PostGoodsBillExtras(s, true); });
    bills::RegisterSettledGuards();
    bills::RegisterDeleteGuard(BillKindId::XD, QStringLiteral("sales.deliveries"), [](const bills::DeleteStep &s) {
        trade::RefuseOrderDeleteWithAuditedBills(s, BillKindId::XS);
    });
    bills::RegisterEditGuard(BillKindId::XD, QStringLiteral("sales.deliveries"), [](const bills::EditStep &s) {
        trade::RefuseOrderEditLosingDeliveries(s, BillKindId::XS);
    });
}

} // namespace sales
