#include "BillAudit.h"

#include "inventory/rules/StocktakingRules.h"
#include "inventory/rules/TransferRules.h"

namespace inventory {

namespace {

void postLines(const bills::AuditStep &s)
{
    PostBillLines(s.conn, s.kind.id, s.billCode, s.audit ? PostDirection::Audit : PostDirection::Unaudit);
}

} // namespace

bills::AuditHooks StockAuditHooks(bills::BillKindId kind)
{
    PostingFor(kind);  // a kind that moves stock
    bills::AuditHooks h;
    // A bill stored by another writer is checked as its editor checks it.
    if (kind == bills::BillKindId::DB)
        h.checks.push_back([](const bills::AuditStep &s) { CheckStoredTransfer(s.conn, s.billCode); });
    else if (kind == bills::BillKindId::PD)
        h.checks.push_back([](const bills::AuditStep &s) { CheckStoredStocktaking(s.conn, s.billCode); });
    h.postings.push_back(&postLines);
    return h;
}

void RegisterStockAuditHooks()
{
    auto put = [](bills::BillKindId kind, bills::AuditHookPoint point, const std::vector<bills::AuditHook> &hooks) {
        for (size_t i = 0; i < hooks.size(); ++i)
            bills::RegisterAuditHook(kind, point, QStringLiteral("inventory.%1").arg(i), hooks[i]);
    };
    for (const bills::BillKind &k : bills::AllBillKinds()) {
        if (!k.movesStock())
            continue;
        const bills::AuditHooks h = StockAuditHooks(k.id);
        put(k.id, bills::AuditHookPoint::Check, h.checks);
        put(k.id, bills::AuditHookPoint::Posting, h.postings);
    }
}

void AuditBill(db::Connection &conn, bills::BillKindId kind, const QString &billCode, PostDirection dir,
               const QString &operatorName, const AuditExtra &extra, int attempts)
{
    bills::AuditHooks h = StockAuditHooks(kind);
    if (extra)
        h.extras.push_back([&extra](const bills::AuditStep &s) { extra(s.conn); });
    bills::AuditBill(conn, kind, billCode, dir == PostDirection::Audit, bills::AuditOrigin::List, operatorName, h,
                     attempts);
}

} // namespace inventory
