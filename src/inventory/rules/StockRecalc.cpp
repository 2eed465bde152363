#include "StockRecalc.h"

#include "core/rules/SqlText.h"
#include "core/rules/MovementJournal.h"

#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QRandomGenerator>
#include <chrono>
#include <thread>

namespace inventory {

namespace {

constexpr int kRecalcAttempts = 5;

using SqlParams = std::vector<std::pair<QString, db::Value>>;

QString inUseText()
{
    return QStringLiteral("已有单据在引用了此件商品，不能删除。");
}

QString id(const QString &name)
{
    return CheckedIdentifier(name);
}

// The BILLTYPE term of a movement's kind, with its parameter name; empty for tables of one kind.
QString kindTerm(const StockMovement &m, int index, SqlParams &params)
{
    if (!m.kind->hasBillType())
        return {};
    const QString name = QStringLiteral("T%1").arg(index);
    params.emplace_back(name, m.kind->billType);
    return QStringLiteral(" AND h.BILLTYPE=:") + name;
}

// "FROM <head> h [JOIN <line> l ON ...] WHERE 1=1 [AND h.BILLTYPE=:Tn]", the goods column and
// the warehouse column of one movement.
struct MovementFrom
{
    QString from;
    QString goods;
    QString qty;
    QString warehouse;
};

MovementFrom movementFrom(const StockMovement &m, int index, SqlParams &params)
{
    MovementFrom f;
    const QString head = id(m.kind->headTable);
    if (m.fromHead) {
        f.from = QStringLiteral(" FROM ") + head + QStringLiteral(" h WHERE 1=1");
        f.goods = QStringLiteral("h.SPCODE");
        f.qty = QStringLiteral("h.SPQTY");
    } else {
        f.from = QStringLiteral(" FROM ") + head + QStringLiteral(" h JOIN ") + id(m.kind->lineTable) +
                 QStringLiteral(" l ON l.BILLCODE=h.BILLCODE WHERE 1=1");
        f.goods = QStringLiteral("l.SPCODE");
        f.qty = QStringLiteral("l.SPQTY");
    }
    f.from += kindTerm(m, index, params);
    f.warehouse = (m.warehouseFromLine ? QStringLiteral("l.") : QStringLiteral("h.")) + id(m.warehouseColumn);
    return f;
}

// Every stock row with the signed sum of the audited postings the journal holds for it (0 when
// none), rows already right left alone: the stock rows (by the keys of their texts, each with 0)
// and the journal's narrow rows totalled together per warehouse and goods key, the keys' texts
// joined to the totals alone.
//
// The database sums in 64 bits (a little over 922 trillion at four places) and stops with an
// overflow rather than wrap, so a plain sum is exact whenever it completes. Receipts and issues
// that a stock row saw in turn may add up, each alone, far beyond the stock they leave, and the
// running sum may meet that in whatever order the rows come; `split` then sums each quantity in
// two parts, whole millions and the rest, put together per stock row: the millions stay far
// inside the range for any number of lines, the rest below a million units per line, and the
// stock is put together only from the two totals, so any stock the postings can have produced is
// rebuilt.
const QString kSplit = QStringLiteral("1000000");

// The whole millions of a quantity (as an integer) and the rest (four places).
QString millionsOf(const QString &qty)
{
    return QStringLiteral("CAST(TRUNC(%1 / %2) AS BIGINT)").arg(qty, kSplit);
}

QString recalcSql(bool split)
{
    const QString qty = QStringLiteral("COALESCE(j.QTY, 0)");
    QString sums, quantity;
    const QString stockRows = QStringLiteral(
        "SELECT ck.ID AS CKID, sp.ID AS GOODSID%1 FROM STOCKINFO s0 JOIN MOVEKEYCK ck ON ck.CKNAME = s0.CKNAME "
        "JOIN MOVEKEYSP sp ON sp.SPCODE = s0.SPCODE");
    const QString postings = QStringLiteral(" FROM MOVEJOURNAL j WHERE j.ISSH = TRUE AND j.POSTSIGN <> 0");
    if (split) {
        sums = QStringLiteral("SELECT u.CKID, u.GOODSID, SUM(u.H) AS H, SUM(u.L) AS L FROM (") +
               stockRows.arg(QStringLiteral(", CAST(0 AS BIGINT) AS H, CAST(0 AS NUMERIC(18,4)) AS L")) +
               QStringLiteral(" UNION ALL SELECT j.CKID, j.GOODSID, j.POSTSIGN * %1, j.POSTSIGN * (%2 - %1 * %3)")
                   .arg(millionsOf(qty), qty, kSplit) +
               postings + QStringLiteral(") u GROUP BY u.CKID, u.GOODSID");
        // The rest's own millions join the millions before the two are put together.
        quantity = QStringLiteral("CAST((t.H + %1) * %2 AS NUMERIC(18,4)) + (t.L - %1 * %2)")
                       .arg(millionsOf(QStringLiteral("t.L")), kSplit);
    } else {
        sums = QStringLiteral("SELECT u.CKID, u.GOODSID, SUM(u.Q) AS Q FROM (") +
               stockRows.arg(QStringLiteral(", CAST(0 AS NUMERIC(18,4)) AS Q")) +
               QStringLiteral(" UNION ALL SELECT j.CKID, j.GOODSID, j.POSTSIGN * ") + qty + postings +
               QStringLiteral(") u GROUP BY u.CKID, u.GOODSID");
        quantity = QStringLiteral("t.Q");
    }
    return QStringLiteral("MERGE INTO STOCKINFO s USING (SELECT ck.CKNAME AS CK, sp.SPCODE AS CODE, ") + quantity +
           QStringLiteral(" AS Q FROM (") + sums +
           QStringLiteral(") t JOIN MOVEKEYCK ck ON ck.ID = t.CKID JOIN MOVEKEYSP sp ON sp.ID = t.GOODSID) x "
                          "ON s.CKNAME = x.CK AND s.SPCODE = x.CODE "
                          "WHEN MATCHED AND s.SPQTY IS DISTINCT FROM x.Q THEN UPDATE SET SPQTY = x.Q");
}

// The stock rows from the journal: the plain sums, or the split ones where a running sum left
// the database's range (the failed statement leaves nothing behind).
int64_t setStockFromJournal(db::Connection &conn)
{
    try {
        return conn.execute(recalcSql(false));
    } catch (const db::Error &e) {
        if (!e.isOverflow())
            throw;
    }
    return conn.execute(recalcSql(true));
}

// Stock rows whose warehouse or goods no bill has ever named: 0.
QString recalcUnnamedSql()
{
    return QStringLiteral(
        "UPDATE STOCKINFO s SET SPQTY = 0 WHERE s.SPQTY IS DISTINCT FROM 0 AND (NOT EXISTS (SELECT 1 FROM MOVEKEYCK ck "
        "WHERE ck.CKNAME = s.CKNAME) OR NOT EXISTS (SELECT 1 FROM MOVEKEYSP sp WHERE sp.SPCODE = s.SPCODE))");
}

} // namespace

int StockSign(bills::StockRule rule)
{
    switch (rule) {
    case bills::StockRule::Receipt:
    case bills::StockRule::IssueReversal:
        return 1;
    case bills::StockRule::Issue:
    case bills::StockRule::ReceiptReversal:
        return -1;
    }
    return 1;
}

std::vector<StockMovement> StockMovements()
{
    std::vector<StockMovement> v;
    for (const bills::BillKind &k : bills::AllBillKinds()) {
        if (!k.movesStock())
            continue;
        if (k.hasHeadStep) {
            StockMovement m;
            m.kind = &k;
            m.fromHead = true;
            m.warehouseColumn = QString::fromLatin1(k.headStep.warehouseColumn);
            m.sign = StockSign(k.headStep.audit);
            v.push_back(m);
        }
        for (const bills::PostingStep &s : k.lineSteps) {
            StockMovement m;
            m.kind = &k;
            m.warehouseFromLine = s.warehouseFromLine;
            m.warehouseColumn = QString::fromLatin1(s.warehouseColumn);
            m.sign = StockSign(s.audit);
            v.push_back(m);
        }
    }
    return v;
}

int RecomputeStockQuantities(db::Connection &conn, const journal::JournalProgress &progress)
{
    const bool joined = conn.activeTransaction() != nullptr;
    for (int attempt = 1;; ++attempt) {
        try {
            int64_t changed = 0;
            bool rebuilt = false;
            {
                // A snapshot: a row another workstation posted to after the sums were read is an
                // update conflict (and a new attempt), never a silently lost posting.
                db::Transaction tr(conn, db::Isolation::Snapshot);
                // The journal from the bills first (a journal the triggers kept is only read),
                // then the stock rows from the journal.
                rebuilt = journal::RebuildJournal(conn, progress);
                if (progress)
                    progress(QStringLiteral("正在计算库存数量..."));
                changed = setStockFromJournal(conn);
                changed += conn.execute(recalcUnnamedSql());
                tr.commit();
            }
            // The statistics only after the commit: their system rows are the same for every
            // workstation, and recomputations that overlap would meet on them. They are a hint:
            // once the stock is committed, no failure of theirs makes the recomputation one.
            if (rebuilt && !joined) {
                try {
                    journal::RefreshJournalStatistics(conn);
                } catch (const db::Error &) {
                }
            }
            return int(changed);
        } catch (const db::Error &e) {
            // Two recomputations rebuilding a journal that lacks rows both insert them.
            if (joined || !(e.isConflict() || e.isDuplicateKey()))
                throw;
            if (attempt >= kRecalcAttempts)
                throw db::Error::withCause(QStringLiteral("其他操作员正在审核单据或修改库存，已尝试 %1 次仍未完成，"
                                                          "库存数量未作修改，请稍后再试。")
                                               .arg(kRecalcAttempts),
                                           e);
        }
        const int ms = (20 + QRandomGenerator::global()->bounded(60)) * attempt;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

bool StockRowInUse(db::Connection &conn, const QString &ckName, const QString &spCode)
{
    // One statement: a look-up by goods code (indexed) per way stock moves.
    SqlParams params{{QStringLiteral("W"), ckName.trimmed()}, {QStringLiteral("C"), spCode.trimmed()}};
    QStringList exists;
    const std::vector<StockMovement> moves = StockMovements();
    for (size_t i = 0; i < moves.size(); ++i) {
        const MovementFrom f = movementFrom(moves[i], int(i), params);
        exists << QStringLiteral("EXISTS (SELECT 1") + f.from + QStringLiteral(" AND ") + f.goods +
                      QStringLiteral("=:C AND ") + f.warehouse + QStringLiteral("=:W)");
    }
    const QString sql = QStringLiteral("SELECT 1 FROM RDB$DATABASE WHERE ") + exists.join(QStringLiteral(" OR "));
    db::Query q(conn, sql);
    for (const auto &p : params)
        q.setParam(p.first, p.second);
    q.open();
    return q.recordCount() > 0;
}

StockRowInUseError::StockRowInUseError() : std::runtime_error(inUseText().toStdString()) {}

QString StockRowInUseError::message() const
{
    return inUseText();
}

bool DeleteStockRow(db::Connection &conn, const QString &ckName, const QString &spCode)
{
    db::Transaction tr(conn);
    if (StockRowInUse(conn, ckName, spCode))
        throw StockRowInUseError();
    const int64_t n = conn.execute(QStringLiteral("DELETE FROM STOCKINFO WHERE CKNAME=:W AND SPCODE=:C"),
                                   {{QStringLiteral("W"), ckName.trimmed()}, {QStringLiteral("C"), spCode.trimmed()}});
    tr.commit();
    return n > 0;
}

} // namespace inventory
