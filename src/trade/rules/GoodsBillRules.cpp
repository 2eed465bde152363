#include "trade/rules/GoodsBillRules.h"

#include "core/rules/SqlText.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

namespace trade {

namespace {

// Refusals of the order statement (R), see extrasSql.
enum OrderRefusal { NoOrder = 1, OrderNotAudited = 2, OtherPartner = 3 };

// The extras of a receipt or delivery in one statement: the settled flag, then the order
// progress. Parameters: B the bill, OT the order's BILLTYPE, S +1 (audit) or -1, A 1 for an
// audit, F 1 to set the settled flag from the amounts, 2 to clear it, 0 to leave it. Returns R
// (0, or the refusal), O the order code (null: none named) and T the quantity moved.
//
// Progress is kept so that no line ever goes below zero and the head is always the sum of its
// lines, whatever edits the order took between an audit and its un-audit:
// - a goods counts with the bill's net quantity of it, and only when that is above zero: a
//   negative net (a correction keyed on the bill) moves nothing either way, as a return does not;
// - an audit adds that quantity to the order's first line of the goods (none: nothing moves);
// - an un-audit takes it off the lines of the goods that carry a received quantity, in line
//   order, each down to zero at most. The order's edit guard keeps the lines carrying exactly
//   what the audited bills added (no delivered line lost or re-gooded, no line gained of a goods
//   an audited bill holds but moved nothing for); where they carry less all the same (an order
//   stored before those guards), the rest is not taken from anywhere else. So what the lines of
//   a goods carry never exceeds what the audited bills still name, and with every bill
//   un-audited every line is back at zero;
// - the head moves by exactly what the lines moved.
// The order's head row is locked before any line is read or written, as the order's edit-save
// takes it first too (its head update), so audits, un-audits and edits of one order queue.
const QString &extrasSql()
{
    static const QString sql = QStringLiteral(
        "EXECUTE BLOCK (B VARCHAR(1000) CHARACTER SET UNICODE_FSS = :B, "
        "  OT VARCHAR(100) CHARACTER SET UNICODE_FSS = :OT, S SMALLINT = :S, A SMALLINT = :A, F SMALLINT = :F) "
        "RETURNS (R SMALLINT, O VARCHAR(1000) CHARACTER SET UNICODE_FSS, T NUMERIC(18,4)) AS "
        "DECLARE PC VARCHAR(1000) CHARACTER SET UNICODE_FSS; "
        "DECLARE OC VARCHAR(1000) CHARACTER SET UNICODE_FSS; "
        "DECLARE G TYPE OF COLUMN BUSBILL_2.SPCODE; "
        "DECLARE OA BOOLEAN; DECLARE FOUND SMALLINT = 0; DECLARE LS INTEGER; DECLARE Q NUMERIC(18,4); "
        "DECLARE H NUMERIC(18,4); DECLARE M NUMERIC(18,4); "
        "BEGIN "
        "  R = 0; T = 0; "
        "  IF (F = 1) THEN UPDATE BUSBILL SET ISOVER = (COALESCE(YSMONEY, 0) = COALESCE(GETEDMONEY, 0)) "
        "    WHERE BILLCODE = :B; "
        "  ELSE IF (F = 2) THEN UPDATE BUSBILL SET ISOVER = FALSE WHERE BILLCODE = :B; "
        "  SELECT TRIM(DBILLCODE), COALESCE(TRIM(CUSCODE), '') FROM BUSBILL WHERE BILLCODE = :B INTO :O, :PC; "
        "  IF (COALESCE(O, '') = '') THEN BEGIN O = NULL; SUSPEND; EXIT; END "
        // Every audit against this order waits here for the one before it.
        "  SELECT 1, COALESCE(TRIM(CUSCODE), ''), ISSH FROM DBILL WHERE BILLCODE = :O AND BILLTYPE = :OT "
        "    WITH LOCK INTO :FOUND, :OC, :OA; "
        "  IF (FOUND = 0) THEN R = 1; "
        "  ELSE IF (A = 1 AND OA IS NOT TRUE) THEN R = 2; "
        "  ELSE IF (A = 1 AND OC <> PC) THEN R = 3; "
        "  IF (R = 0 AND FOUND = 1) THEN BEGIN "
        "    FOR SELECT SPCODE, SUM(COALESCE(SPQTY, 0)) FROM BUSBILL_2 WHERE BILLCODE = :B "
        "        GROUP BY SPCODE HAVING SUM(COALESCE(SPQTY, 0)) > 0 INTO :G, :Q DO BEGIN "
        "      IF (S > 0) THEN BEGIN "
        "        LS = NULL; "
        "        SELECT MIN(SH) FROM DBILL_2 WHERE BILLCODE = :O AND SPCODE = :G INTO :LS; "
        "        IF (LS IS NOT NULL) THEN BEGIN "
        "          UPDATE DBILL_2 SET SPDHQTY = COALESCE(SPDHQTY, 0) + :Q WHERE BILLCODE = :O AND SH = :LS; "
        "          T = T + Q; "
        "        END "
        "      END ELSE "
        "        FOR SELECT SH, SPDHQTY FROM DBILL_2 WHERE BILLCODE = :O AND SPCODE = :G AND SPDHQTY > 0 "
        "            ORDER BY SH INTO :LS, :H DO BEGIN "
        "          M = MINVALUE(Q, H); "
        "          UPDATE DBILL_2 SET SPDHQTY = SPDHQTY - :M WHERE BILLCODE = :O AND SH = :LS; "
        "          T = T + M; Q = Q - M; "
        "          IF (Q = 0) THEN LEAVE; "
        "        END "
        "    END "
        "    UPDATE DBILL SET BILLDHQTY = COALESCE(BILLDHQTY, 0) + :S * :T WHERE BILLCODE = :O; "
        "  END "
        "  SUSPEND; "
        "END");
    return sql;
}

QString refusalText(int r, const bills::BillKind &order, const QString &code, bool purchase)
{
    switch (r) {
    case NoOrder:
        return QStringLiteral("找不到%1【%2】，单据未审核。请改正单据的订单号后再审核。").arg(order.name, code);
    case OrderNotAudited:
        return QStringLiteral("%1【%2】还没有审核，单据未审核。请先审核该订单。").arg(order.name, code);
    case OtherPartner:
        return QStringLiteral("%1【%2】不是本单据%3的订单，单据未审核。请改正单据的订单号后再审核。")
            .arg(order.name, code, purchase ? QStringLiteral("供应商") : QStringLiteral("客户"));
    }
    return {};
}

// "到货" (purchase receipts) or "送货" (sales deliveries).
QString arrivalWord(bills::BillKindId billKind)
{
    return billKind == bills::BillKindId::JH ? QStringLiteral("到货") : QStringLiteral("送货");
}

QStringList codes(db::Query &q)
{
    q.open();
    q.fetchAll();
    QStringList out;
    for (int r = 0; r < q.recordCount(); ++r)
        out << q.value(r, 0).asString().trimmed();
    return out;
}

const bills::BillLine *lineOf(const bills::BillDocument &doc, int sh)
{
    for (const bills::BillLine &l : doc.lines)
        if (l.sh == sh)
            return &l;
    return nullptr;
}

// The goods a line of the document will carry: its goods column, or, in a document without it,
// what the stored line of that number carries (nothing for a new line).
QString goodsOf(const bills::BillLine &l, const QHash<int, QString> &stored)
{
    for (const auto &c : l.values)
        if (c.first.compare(QLatin1String("SPCODE"), Qt::CaseInsensitive) == 0)
            return c.second.asString().trimmed();
    return stored.value(l.sh);
}

// The goods that audited bills (kind `billKind`) naming the order hold with a positive net
// quantity, each with those bills in order: what an audit moves to the order's line of the goods.
QHash<QString, QStringList> goodsHeldAgainst(db::Connection &conn, bills::BillKindId billKind, const QString &orderCode)
{
    db::Query q(conn, QStringLiteral("SELECT TRIM(L.SPCODE), TRIM(L.BILLCODE) FROM BUSBILL_2 L "
                                     "JOIN BUSBILL B ON B.BILLCODE = L.BILLCODE "
                                     "WHERE B.DBILLCODE=:o AND B.BILLTYPE=:t AND B.ISSH IS TRUE "
                                     "GROUP BY L.BILLCODE, L.SPCODE HAVING SUM(COALESCE(L.SPQTY, 0)) > 0 "
                                     "ORDER BY L.BILLCODE"));
    q.setParam(QStringLiteral("o"), orderCode.trimmed());
    q.setParam(QStringLiteral("t"), bills::KindOf(billKind).billType);
    q.open();
    q.fetchAll();
    QHash<QString, QStringList> out;
    for (int r = 0; r < q.recordCount(); ++r)
        out[q.value(r, 0).asString()] << q.value(r, 1).asString();
    return out;
}

} // namespace

db::Value OutstandingAmount(const db::Value &amountDue, const db::Value &settled)
{
    if (amountDue.isNull())
        return {};
    return db::Value(amountDue.asDecimal() - settled.asDecimal());
}

QString OutstandingAmountSql()
{
    return QStringLiteral("IIF(YSMONEY IS NULL, NULL, YSMONEY - COALESCE(GETEDMONEY, 0))");
}

std::optional<bills::BillKindId> OrderKindOf(bills::BillKindId billKind)
{
    switch (billKind) {
    case bills::BillKindId::JH:
        return bills::BillKindId::JD;
    case bills::BillKindId::XS:
        return bills::BillKindId::XD;
    default:
        return std::nullopt;
    }
}

void PostGoodsBillExtras(const bills::AuditStep &step, bool settledFlag)
{
    const std::optional<bills::BillKindId> orderKind = OrderKindOf(step.kind.id);
    int flag = 0;
    if (settledFlag)
        flag = !step.audit ? 2 : step.origin == bills::AuditOrigin::List ? 1 : 0;
    if (!orderKind && flag == 0)
        return;
    const bills::BillKind &order = bills::KindOf(orderKind.value_or(bills::BillKindId::JD));
    db::Query q(step.conn, extrasSql());
    q.setParam(QStringLiteral("B"), step.billCode);
    // A kind without orders names none that could move: no order has an empty BILLTYPE.
    q.setParam(QStringLiteral("OT"), orderKind ? order.billType : db::Value(QString()));
    q.setParam(QStringLiteral("S"), step.audit ? 1 : -1);
    q.setParam(QStringLiteral("A"), step.audit ? 1 : 0);
    q.setParam(QStringLiteral("F"), flag);
    q.open();
    const int refusal = int(q.value(0, 0).asInt());
    const QString orderCode = q.value(0, 1).asString();
    q.close();
    if (step.audit && refusal != 0)
        throw bills::AuditRefusal(refusalText(refusal, order, orderCode, step.kind.id == bills::BillKindId::JH));
}

QStringList AuditedBillsAgainst(db::Connection &conn, bills::BillKindId billKind, const QString &orderCode)
{
    const bills::BillKind &k = bills::KindOf(billKind);
    db::Query q(conn, QStringLiteral("SELECT BILLCODE FROM BUSBILL WHERE DBILLCODE=:o AND BILLTYPE=:t "
                                     "AND ISSH IS TRUE ORDER BY BILLCODE"));
    q.setParam(QStringLiteral("o"), orderCode.trimmed());
    q.setParam(QStringLiteral("t"), k.billType);
    return codes(q);
}

void RefuseOrderDeleteWithAuditedBills(const bills::DeleteStep &step, bills::BillKindId billKind)
{
    const QStringList against = AuditedBillsAgainst(step.conn, billKind, step.billCode);
    if (against.isEmpty())
        return;
    throw bills::AuditRefusal(QStringLiteral("%1【%2】已有审核的%3据此%4（%5），不能删除。如需删除请先去审这些单据。")
                                  .arg(step.kind.name, step.billCode, bills::KindOf(billKind).name,
                                       arrivalWord(billKind), against.join(QStringLiteral("、"))));
}

void RefuseOrderEditUnbalancingProgress(const bills::EditStep &step, bills::BillKindId billKind)
{
    // The stored lines as they are before the save: line number, goods, delivered quantity.
    db::Query q(step.conn, QStringLiteral("SELECT SH, TRIM(SPCODE), COALESCE(SPDHQTY, 0) FROM ") +
                               CheckedIdentifier(step.kind.lineTable) +
                               QStringLiteral(" WHERE BILLCODE=:c ORDER BY SH"));
    q.setParam(QStringLiteral("c"), step.billCode);
    q.open();
    q.fetchAll();
    QHash<int, QString> storedGoods;
    QSet<QString> storedSet;
    for (int r = 0; r < q.recordCount(); ++r) {
        storedGoods.insert(int(q.value(r, 0).asInt()), q.value(r, 1).asString());
        storedSet.insert(q.value(r, 1).asString());
    }
    const QString word = arrivalWord(billKind);
    const QString billName = bills::KindOf(billKind).name;

    // A line carrying a delivered quantity is kept with its goods.
    for (int r = 0; r < q.recordCount(); ++r) {
        if (q.value(r, 2).asDecimal().isZero())
            continue;
        const int sh = int(q.value(r, 0).asInt());
        const QString code = q.value(r, 1).asString();
        const bills::BillLine *kept = lineOf(step.doc, sh);
        if (kept && goodsOf(*kept, storedGoods) == code)
            continue;
        const QStringList against = AuditedBillsAgainst(step.conn, billKind, step.billCode);
        if (against.isEmpty())
            return;
        throw bills::AuditRefusal(
            QStringLiteral("%1【%2】已有审核的%3据此%4（%5），第%6行商品【%7】已%4%8，不能删除该行或更换该行的商品，"
                           "订单未保存。如需修改请先去审这些单据。")
                .arg(step.kind.name, step.billCode, billName, word, against.join(QStringLiteral("、")))
                .arg(sh)
                .arg(code, q.value(r, 2).asDecimal().toString()));
    }

    // The order gains no line of a goods an audited bill naming it holds: that bill's audit moved
    // nothing for the goods, so its un-audit must find nothing of it to take.
    std::vector<std::pair<int, QString>> gained;
    for (const bills::BillLine &l : step.doc.lines) {
        const QString g = goodsOf(l, storedGoods);
        if (!g.isEmpty() && !storedSet.contains(g))
            gained.emplace_back(l.sh, g);
    }
    if (gained.empty())
        return;
    std::sort(gained.begin(), gained.end());
    const QHash<QString, QStringList> held = goodsHeldAgainst(step.conn, billKind, step.billCode);
    for (const auto &[sh, g] : gained) {
        const auto it = held.constFind(g);
        if (it == held.constEnd())
            continue;
        throw bills::AuditRefusal(
            QStringLiteral("%1【%2】已有审核的%3据此%4（%5），其中的商品【%6】订单原来没有，不能在第%7行加入该商品，"
                           "订单未保存。如需修改请先去审这些单据。")
                .arg(step.kind.name, step.billCode, billName, word, it->join(QStringLiteral("、")), g)
                .arg(sh));
    }
}

} // namespace trade
