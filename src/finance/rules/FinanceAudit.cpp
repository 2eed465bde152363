/*
 * Builds the table of callbacks through which finance takes part in the audit, un-audit and delete
 * of bills, together with the lookups those callbacks run on the settlement lines in SKFKBILL_2. A
 * callback works on the connection and bill code handed to it by its step: it posts money, keeps
 * the FINDUE copy of an amount due, or refuses by throwing bills::AuditRefusal. The guards read
 * the lines as they are stored, without asking whether the settlement is audited. Nothing is kept
 * between calls; the only data a callback carries is what its lambda captured when the table was
 * built.
 */
#include "finance/rules/FinanceAudit.h"

#include "finance/rules/FinanceKinds.h"
#include "finance/rules/Ledgers.h"
#include "finance/rules/MoneyPosting.h"
#include "finance/rules/OpeningBalances.h"
#include "finance/rules/SettlementPosting.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QMap>

namespace finance {

std::vector<bills::BillHook> AuditHookTable()
{
    using I = bills::BillKindId;
    using P = bills::AuditHookPoint;
    std::vector<bills::BillHook> t;

    // One hook serves both directions: s.audit is passed on, so the same routine posts at audit
    // and is told to take back at un-audit.
    for (I k : {I::SK, I::FK})
        t.push_back({k, P::Posting, QStringLiteral("finance.settlement"),
                     bills::AuditHook([](const bills::AuditStep &s) {
                         PostSettlement(s.conn, s.kind.id, s.billCode, s.audit);
                     })});
    for (I k : {I::RS, I::RF, I::SZ})
        t.push_back({k, P::Posting, QStringLiteral("finance.balances"),
                     bills::AuditHook([](const bills::AuditStep &s) {
                         PostMoneyBill(s.conn, s.kind.id, s.billCode, s.audit);
                     })});

    // The goods bills cannot be un-audited while a receipt or payment names them.
    const QString payments = QStringLiteral("单据去审失败，已发生付款核销记录。如需去审请删除相关的采购付款单");
    const QString receipts = QStringLiteral("单据去审失败，已发生收款核销记录。如需去审请删除相关的销售收款单");
    for (I k : {I::JH, I::TH, I::XS, I::XT}) {
        // The text is chosen while the table is built and captured by value, because the hook runs
        // long after this loop variable is gone.
        const QString text = k == I::JH || k == I::TH ? payments : receipts;
        t.push_back({k, P::UnauditGuard, QStringLiteral("finance.settled"),
                     bills::AuditHook([text](const bills::AuditStep &s) {
                         // The refusal lists the settlements the user has to deal with: for codes
                         // A and B the message ends in "：A、B". An empty list lets the un-audit go
                         // on.
                         const QStringList names = SettlementsNaming(s.conn, s.billCode);
                         if (!names.isEmpty())
                             throw bills::AuditRefusal(text + QStringLiteral("：") + names.join(QStringLiteral("、")));
                     })});
    }
    for (I k : {I::XS, I::XT, I::JH, I::TH})
        t.push_back({k, P::Ledger, QStringLiteral("finance.due"), bills::AuditHook([](const bills::AuditStep &s) {
                         // The optional is dereferenced unchecked, which holds because the four
                         // kinds of this loop each have a row in the table behind DueKindOfBill. A
                         // kind added here needs a row there first.
                         const DueKind due = *DueKindOfBill(s.kind.id);
                         if (s.audit)
                             RecordDue(s.conn, due, s.billCode);
                         else
                             ForgetDue(s.conn, due, s.billCode);
                     })});

    // Nor deleted (a draft named by a line stored before its un-audit): the line would name nothing.
    for (I k : {I::JH, I::TH, I::XS, I::XT}) {
        // The bill's own side, used for a naming line whose settlement head gives no usable type.
        const int type = k == I::JH || k == I::TH ? 2 : 1;
        t.push_back({k, P::DeleteGuard, QStringLiteral("finance.settled"),
                     bills::DeleteGuard([type](const bills::DeleteStep &s) {
                         const QString refusal = SettledDeleteRefusal(s.conn, s.billCode, type);
                         if (!refusal.isEmpty())
                             throw bills::AuditRefusal(refusal);
                     })});
    }
    for (I k : {I::YS, I::YF})
        t.push_back({k, P::DeleteGuard, QStringLiteral("finance.settled"),
                     bills::DeleteGuard([](const bills::DeleteStep &s) {
                         // The side is read from the step and not captured, since one lambda
                         // without captures serves both opening kinds. The refusal must stay ahead
                         // of ForgetDue, so that a refused delete never reaches the ledger row.
                         const int type = s.kind.id == I::YF ? 2 : 1;
                         if (SettlementNamesBill(s.conn, s.billCode))
                             throw bills::AuditRefusal(OpeningDeleteRefusal(type));
                         // In the delete's transaction: the ledger's copy goes with the balance.
                         ForgetDue(s.conn, type == 2 ? DueKind::OpeningPayable : DueKind::OpeningReceivable,
                                   s.billCode);
                     })});
    return t;
}

bool SettlementNamesBill(db::Connection &conn, const QString &billCode)
{
    // One matching line is enough for a yes or no, so the search stops at the first.
    db::Query q(conn, QStringLiteral("SELECT FIRST 1 BUSBILLCODE FROM SKFKBILL_2 WHERE BUSBILLCODE=:sCode"));
    q.setParam(QStringLiteral("sCode"), billCode.trimmed());
    q.open();
    return !q.isEmpty();
}

QStringList SettlementsNaming(db::Connection &conn, const QString &billCode)
{
    // DISTINCT matters because a settlement may name the same bill on several lines; its code
    // should appear once in the message.
    db::Query q(conn, QStringLiteral("SELECT DISTINCT BILLCODE FROM SKFKBILL_2 WHERE BUSBILLCODE=:sCode ORDER BY 1"));
    q.setParam(QStringLiteral("sCode"), billCode.trimmed());
    q.open();
    q.fetchAll();
    QStringList codes;
    for (int r = 0; r < q.recordCount(); ++r)
        codes << q.value(r, 0).asString().trimmed();
    return codes;
}

QString SettledDeleteRefusal(db::Connection &conn, const QString &billCode, int ownType)
{
    // Each settlement speaks for its own kind: a line another writer stored may name a bill of the
    // other side.
    db::Query q(conn, QStringLiteral("SELECT DISTINCT L.BILLCODE, H.BILLTYPE FROM SKFKBILL_2 L "
                                     "LEFT JOIN SKFKBILL H ON H.BILLCODE = L.BILLCODE "
                                     "WHERE L.BUSBILLCODE=:sCode ORDER BY 1"));
    // The LEFT JOIN above keeps lines whose head no longer exists; their H.BILLTYPE arrives as
    // NULL and is sorted out below.
    q.setParam(QStringLiteral("sCode"), billCode.trimmed());
    q.open();
    q.fetchAll();
    QMap<int, QStringList> byType;
    for (int r = 0; r < q.recordCount(); ++r) {
        const db::Value type = q.value(r, 1);
        // A type other than 1 or 2, NULL included, falls back to ownType. With ownType 1, the rows
        // (A, 1), (B, NULL), (C, 2) become 1: A, B and 2: C.
        const int t = !type.isNull() && (type.asInt() == 1 || type.asInt() == 2) ? int(type.asInt()) : ownType;
        byType[t] << q.value(r, 0).asString().trimmed();
    }
    if (byType.isEmpty())
        return QString();
    QStringList reasons;
    // QMap iterates by ascending key, which puts type 1 before type 2, and the codes within a type
    // keep the order of the query.
    for (auto it = byType.constBegin(); it != byType.constEnd(); ++it)
        reasons << SettledReason(it.key()) + QStringLiteral("：") + it.value().join(QStringLiteral("、"));
    return QStringLiteral("不能删除，原因：") + reasons.join(QStringLiteral("；"));
}

} // namespace finance
