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

// ---- Posting by set ---------------------------------------------------------------------------

struct StockPosting
{
    StockLine line;
    StockRule rule = StockRule::Receipt;
};

// The lock order: every set posting locks stock rows by warehouse, then goods code, each compared
// by its UTF-8 bytes (that is, by code point), both trimmed. Two postings that lock in this order
// never wait for each other in a circle; they queue.
//
// Posts the lines exactly as StockPoster would one after the other in the given order (a goods
// that appears twice accumulates in that order), in a number of statements that does not grow
// with the lines. First without locks: every stock row involved is read in one statement per
// 256 KB of rows, the new values are computed here, in order, and each row is written once (texts
// of its last posting) in one statement that changes a row only where it still holds the values
// read and creates the rows that were missing; it writes in the lock order and stops
// at the first row another transaction changed meanwhile. That row and the rest (and any row
// created meanwhile) are then posted again from what they hold now, locked in the same order (a
// missing row created with its final values, which locks it) and written once; so busy rows queue
// instead of failing, and no two postings hold each other's next row. Returns the change of each
// posting, in order. Runs in the caller's transaction (joined, or its own when none is active);
// database errors pass to the caller.
std::vector<StockChange> PostStockLines(db::Connection &conn, const std::vector<StockPosting> &postings);

// ---- Rule use by bill kind ------------------------------------------------------------------

// The kinds and their postings are rows of the bill-kind table (core/rules/BillKinds.h).
using bills::PostingStep;

enum class PostDirection { Audit, Unaudit };

// The kind's row; throws std::invalid_argument for a kind that moves no stock.
const bills::BillKind &PostingFor(bills::BillKindId kind);

// Posts the stored lines of a bill (read ORDER BY SH) by the kind's audit or un-audit rules, inside
// the caller's transaction (joined, or its own when none is active), as PostStockLines does: the
// head step first (assembly, disassembly), then each line's steps in line order. Does not touch
// the head's state; see AuditBill for the whole audit. Returns the number of postings made.
int PostBillLines(db::Connection &conn, bills::BillKindId kind, const QString &billCode, PostDirection dir);

} // namespace inventory
