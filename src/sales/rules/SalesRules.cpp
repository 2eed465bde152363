#include "sales/rules/SalesRules.h"

#include "purchasing/rules/GoodsBillRules.h"

namespace sales {

void RegisterSalesAuditHooks()
{
    using bills::AuditHookPoint;
    using bills::BillKindId;
    const QString extras = QStringLiteral("sales.extras");
    const QString settled = QStringLiteral("sales.settled");
    bills::RegisterAuditHook(BillKindId::XS, AuditHookPoint::Extra, extras,
                             [](const bills::AuditStep &s) { purchasing::PostGoodsBillExtras(s, true); });
    for (BillKindId k : {BillKindId::XS, BillKindId::XT})
        bills::RegisterAuditHook(k, AuditHookPoint::UnauditGuard, settled, [](const bills::AuditStep &s) {
            purchasing::RefuseWhileSettled(s, purchasing::ReceiptsNameBillText());
        });
    bills::RegisterDeleteGuard(BillKindId::XD, QStringLiteral("sales.deliveries"), [](const bills::DeleteStep &s) {
        purchasing::RefuseOrderDeleteWithAuditedBills(s, BillKindId::XS);
    });
}

} // namespace sales
