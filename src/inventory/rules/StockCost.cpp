/*
 * Overwrites the cost column SPPRICE of STOCKINFO rows, found by trimmed warehouse and goods code,
 * and looks up purchase prices to write there. The writers return summed affected-row counts, so a
 * key with no stock row adds nothing. The two batch writers each rebind their statements row by
 * row inside one transaction and commit after the last row, while the single-row functions open no
 * transaction themselves.
 */
#include "StockCost.h"

#include "core/rules/BillKinds.h"
#include "core/rules/SqlText.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace inventory {

namespace {

const QString kSetCost = QStringLiteral("UPDATE STOCKINFO SET SPPRICE=:P WHERE CKNAME=:W AND SPCODE=:C");

// Fills W and C, the names that every statement here uses for the key; other parameters are left
// to the caller.
void bindKey(db::Query &q, const StockKey &row)
{
    q.setParam(QStringLiteral("W"), row.ckName.trimmed());
    q.setParam(QStringLiteral("C"), row.spCode.trimmed());
}

// The last audited purchase receipt line of the goods into the warehouse; the receipt's table,
// kind and price column are the purchase receipt's row of the kind table.
QString lastPurchaseSql()
{
    const bills::BillKind &jh = bills::KindOf(bills::BillKindId::JH);
    // Falls back to SPPRICE when the kind has no line steps or its first step names no price
    // column.
    const char *price = jh.lineSteps.empty() || !jh.lineSteps.front().priceColumn
                            ? "SPPRICE"
                            : jh.lineSteps.front().priceColumn;
    // Table and column names cannot be bound as parameters, so they pass through CheckedIdentifier
    // before being joined into the text.
    return QStringLiteral("SELECT FIRST 1 b.") + CheckedIdentifier(QString::fromLatin1(price)) +
           QStringLiteral(" FROM ") + CheckedIdentifier(jh.headTable) + QStringLiteral(" a JOIN ") +
           CheckedIdentifier(jh.lineTable) +
           QStringLiteral(" b ON a.BILLCODE=b.BILLCODE WHERE a.ISSH IS TRUE AND a.CKNAME=:W AND b.SPCODE=:C") +
           bills::KindCondition(jh, QStringLiteral("T"), QStringLiteral("a")) +
           QStringLiteral(" ORDER BY a.INPUTDATE DESC, a.BILLCODE DESC, b.SH DESC");
}

} // namespace

int SetStockCost(db::Connection &conn, const StockKey &row, db::Decimal4 price)
{
    db::Query q(conn, kSetCost);
    bindKey(q, row);
    q.setParam(QStringLiteral("P"), price);
    return int(q.exec());
}

int SetStockCostToPresetPrice(db::Connection &conn, const std::vector<StockKey> &rows)
{
    db::Transaction tr(conn);
    db::Query q(conn, QStringLiteral("UPDATE STOCKINFO a SET a.SPPRICE=(SELECT b.SPINPRICE FROM ZLSPINFO b "
                                     "WHERE b.SPCODE=a.SPCODE) WHERE a.CKNAME=:W AND a.SPCODE=:C"));
    int changed = 0;
    for (const StockKey &row : rows) {
        bindKey(q, row);
        // Counts updates, not distinct rows: a key listed twice adds 2 if its row exists.
        changed += int(q.exec());
    }
    tr.commit();
    return changed;
}

std::optional<db::Value> LastPurchasePrice(db::Connection &conn, const StockKey &row)
{
    db::Query q(conn, lastPurchaseSql());
    bindKey(q, row);
    const bills::BillKind &jh = bills::KindOf(bills::BillKindId::JH);
    // T is the name given to KindCondition in lastPurchaseSql, and it is bound only for a kind
    // that has a bill type.
    if (jh.hasBillType())
        q.setParam(QStringLiteral("T"), jh.billType);
    q.open();
    if (q.recordCount() == 0)
        return std::nullopt;
    return q.value(0, 0);
}

int SetStockCostToLastPurchasePrice(db::Connection &conn, const std::vector<StockKey> &rows)
{
    db::Transaction tr(conn);
    db::Query last(conn, lastPurchaseSql());
    const bills::BillKind &jh = bills::KindOf(bills::BillKindId::JH);
    db::Query set(conn, kSetCost);
    int changed = 0;
    for (const StockKey &row : rows) {
        bindKey(last, row);
        if (jh.hasBillType())
            last.setParam(QStringLiteral("T"), jh.billType);
        last.open();
        const bool found = last.recordCount() > 0;
        // Copied out before the close, because the cursor is reopened for the next key.
        const db::Value price = found ? last.value(0, 0) : db::Value();
        last.close();
        // Tests for a receipt line, not for a price: a line whose price is NULL goes on and sets
        // the cost to NULL.
        if (!found)
            continue;
        bindKey(set, row);
        set.setParam(QStringLiteral("P"), price);
        changed += int(set.exec());
    }
    tr.commit();
    return changed;
}

} // namespace inventory
