#include "finance/rules/FinanceAudit.h"

#include "core/rules/AuditFrame.h"
#include "finance/rules/FinanceKinds.h"
#include "finance/rules/Ledgers.h"
#include "finance/rules/MoneyPosting.h"
#include "finance/rules/OpeningBalances.h"
#include "finance/rules/SettlementPosting.h"

namespace finance {

bool IsFinanceBill(bills::BillKindId kind)
{
    using I = bills::BillKindId;
    return kind == I::SK || kind == I::FK || kind == I::RS || kind == I::RF || kind == I::SZ;
}

void AuditFinanceBill(db::Connection &conn, bills::BillKindId kind, const QString &billCode, bool audit,
                      bills::AuditOrigin origin, const QString &operatorName)
{
    bills::AuditBill(conn, kind, billCode, audit, origin, operatorName, bills::RegisteredAuditHooks(kind),
                     kFinanceAuditAttempts);
}

void RegisterFinanceAuditHooks()
{
    using I = bills::BillKindId;
    using P = bills::AuditHookPoint;
    const QString name = QStringLiteral("finance");

    for (I k : {I::SK, I::FK})
        bills::RegisterAuditHook(k, P::Posting, name, [](const bills::AuditStep &s) {
            PostSettlement(s.conn, s.kind.id, s.billCode, s.audit);
        });
    for (I k : {I::RS, I::RF, I::SZ})
        bills::RegisterAuditHook(k, P::Posting, name, [](const bills::AuditStep &s) {
            PostMoneyBill(s.conn, s.kind.id, s.billCode, s.audit);
        });

    // The goods bills cannot be un-audited while a receipt or payment names them.
    bills::RegisterSettledGuards();
    for (I k : {I::XS, I::XT, I::JH, I::TH}) {
        bills::RegisterAuditHook(k, P::Extra, name, [](const bills::AuditStep &s) {
            const DueKind due = *DueKindOfBill(s.kind.id);
            if (s.audit)
                RecordDue(s.conn, due, s.billCode);
            else
                ForgetDue(s.conn, due, s.billCode);
        });
    }

    for (I k : {I::YS, I::YF})
        bills::RegisterDeleteGuard(k, name, [](const bills::DeleteStep &s) {
            const int type = s.kind.id == I::YF ? 2 : 1;
            if (bills::SettlementNamesBill(s.conn, s.billCode))
                throw bills::AuditRefusal(OpeningDeleteRefusal(type));
            // In the delete's transaction: the ledger's copy goes with the balance.
            ForgetDue(s.conn, type == 2 ? DueKind::OpeningPayable : DueKind::OpeningReceivable, s.billCode);
        });
}

} // namespace finance
