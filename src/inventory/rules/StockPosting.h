// Stock table STOCKINFO and the four posting rules every stock-moving bill applies at audit and
// un-audit: quantity on hand and moving-average cost per warehouse and goods.
#pragma once

#include "core/rules/BillKinds.h"
#include "platform/db/Decimal4.h"

#include <QString>
#include <memory>
#include <vector>

namespace db {
class Connection;
}

namespace inventory {

using bills::StockRule;

// The input of one posting.
struct StockLine
{
    QString ckName;   // warehouse
    QString spCode;   // goods code
    QString spName, spKg, spDw, spSn, spPinpai, spColor;  // copied onto the stock row
    db::Decimal4 qty;
    db::Decimal4 price;  // p: used by the receipt rules only
    db::Decimal4 money;  // m: likewise
};

// A stock row as the rules see it (a missing row or NULL reads as 0).
struct StockBalance
{
    db::Decimal4 qty;
    db::Decimal4 price;
};

struct StockChange
{
    db::Decimal4 qty;
    db::Decimal4 price;        // meaningful only when priceWritten
    bool priceWritten = false; // the issue rules never touch the cost
};

// (oldQty × oldPrice ± m) ÷ newQty, computed exactly and rounded half to even at four places.
// Throws std::overflow_error when the result does not fit NUMERIC(18,4).
db::Decimal4 MovingAverage(db::Decimal4 oldQty, db::Decimal4 oldPrice, db::Decimal4 money,
                           bool subtractMoney, db::Decimal4 newQty);

// The arithmetic of one rule on one row, without the database.
StockChange ApplyStockRule(StockRule rule, StockBalance old, db::Decimal4 q, db::Decimal4 p,
                           db::Decimal4 m);

// Posts lines one at a time on one connection, reusing its prepared statements. Each post reads
// the stock row WITH LOCK (so a concurrent posting waits instead of being overwritten), creates it
// when missing, and writes the new values. Must run inside an active db::Transaction; database
// errors pass to the caller.
class StockPoster
{
public:
    explicit StockPoster(db::Connection &conn);
    ~StockPoster();
    StockPoster(const StockPoster &) = delete;
    StockPoster &operator=(const StockPoster &) = delete;

    // Warehouse and code are trimmed for the lookup and written trimmed, as are the texts.
    StockChange post(const StockLine &line, StockRule rule);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// One posting on its own; joins the caller's transaction when one is active.
StockChange PostStockLine(db::Connection &conn, const StockLine &line, StockRule rule);

// ---- Rule use by bill kind ------------------------------------------------------------------

// The kinds and their postings are rows of the bill-kind table (core/rules/BillKinds.h).
using BillKind = bills::BillKindId;
using bills::PostingStep;

enum class PostDirection { Audit, Unaudit };

// The kind's row; throws std::invalid_argument for a kind that moves no stock.
const bills::BillKind &PostingFor(BillKind kind);

// Posts the stored lines of a bill (read ORDER BY SH) by the kind's audit or un-audit rules, inside
// the caller's transaction (joined, or its own when none is active). Does not touch the head's
// state; see AuditBill for the whole audit. Returns the number of postings made.
int PostBillLines(db::Connection &conn, BillKind kind, const QString &billCode, PostDirection dir);

} // namespace inventory
