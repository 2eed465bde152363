// Recomputing stock quantities from the audited bills, against the postings themselves: a random
// set of bills of every stock-moving kind, audited and un-audited through the one audit path,
// then the stock table damaged and recomputed. Also the ways stock moves as the kind table gives
// them, the delete guard of a stock row and the cost tools.
#include "PostingFixture.h"
#include "support/QtPrinters.h"
#include "support/rules/LockWaits.h"

#include "core/rules/MovementJournal.h"
#include "core/rules/AuditFrame.h"
#include "inventory/rules/StockPosting.h"
#include "inventory/rules/StockCost.h"
#include "inventory/rules/StockRecalc.h"
#include "platform/db/Transaction.h"

#include <QMap>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <thread>

using namespace posting;
using bills::BillKindId;
using inventory::PostDirection;

namespace {

// A goods line of a generated bill.
struct GenLine
{
    QString code;
    db::Value qty;  // null: a line without a quantity
    db::Decimal4 price;
    QString lineWarehouse;  // assembly and disassembly lines carry their own warehouse
    db::Decimal4 bookQty;   // stocktaking: the book quantity the count is compared with
};

struct GenBill
{
    BillKindId kind;
    QString code;
    QStringList warehouses;  // one per head warehouse column of the kind, in its order
    GenLine head;            // the product of assembly and disassembly
    std::vector<GenLine> lines;
};

db::Decimal4 money(const db::Value &qty, db::Decimal4 price)
{
    return qty.isNull() ? db::Decimal4() : qty.asDecimal() * price;
}

// Stores a bill as a save would, by the columns its kind's row names: head warehouses, the
// product of a head step, the price and money columns of each step, and a line's own warehouse;
// its goods have their records.
void storeBill(db::Connection &c, const GenBill &b)
{
    const bills::BillKind &k = bills::KindOf(b.kind);
    if (k.hasHeadStep)
        goodsRecord(c, b.head.code);
    for (const GenLine &l : b.lines)
        goodsRecord(c, l.code);
    QStringList cols{"BILLCODE", "DDATE", "ISSH", "INPUTDATE"};
    std::vector<std::pair<QString, db::Value>> vals{
        {"BILLCODE", b.code}, {"DDATE", QDate::currentDate()}, {"ISSH", false}, {"INPUTDATE", "2026-01-01 08:00:00"}};
    if (k.hasBillType()) {
        cols << "BILLTYPE";
        vals.emplace_back("BILLTYPE", k.billType);
    }
    for (int i = 0; i < k.warehouseColumns.size(); ++i) {
        cols << k.warehouseColumns.at(i);
        vals.emplace_back(k.warehouseColumns.at(i), b.warehouses.at(i));
    }
    if (k.hasHeadStep) {
        cols << "SPCODE" << "SPNAME" << "SPQTY" << "SPPRICE" << "SPMONEY";
        vals.emplace_back("SPCODE", b.head.code);
        vals.emplace_back("SPNAME", "成品");
        vals.emplace_back("SPQTY", b.head.qty);
        vals.emplace_back("SPPRICE", b.head.price);
        vals.emplace_back("SPMONEY", money(b.head.qty, b.head.price));
    }
    QStringList marks;
    for (const QString &col : cols)
        marks << ":" + col;
    c.execute("INSERT INTO " + k.headTable + " (" + cols.join(", ") + ") VALUES (" + marks.join(", ") + ")", vals);

    for (size_t n = 0; n < b.lines.size(); ++n) {
        const GenLine &l = b.lines[n];
        QStringList lc{"BILLCODE", "SH", "SPCODE", "SPNAME", "SPQTY"};
        std::vector<std::pair<QString, db::Value>> lv{
            {"BILLCODE", b.code}, {"SH", int(n) + 1}, {"SPCODE", l.code}, {"SPNAME", "商品"}, {"SPQTY", l.qty}};
        for (const bills::PostingStep &s : k.lineSteps) {
            if (s.priceColumn && !lc.contains(QString::fromLatin1(s.priceColumn))) {
                lc << QString::fromLatin1(s.priceColumn) << QString::fromLatin1(s.moneyColumn);
                lv.emplace_back(QString::fromLatin1(s.priceColumn), l.price);
                lv.emplace_back(QString::fromLatin1(s.moneyColumn), money(l.qty, l.price));
            }
            if (s.warehouseFromLine && !lc.contains(QString::fromLatin1(s.warehouseColumn))) {
                lc << QString::fromLatin1(s.warehouseColumn);
                lv.emplace_back(QString::fromLatin1(s.warehouseColumn), l.lineWarehouse);
            }
        }
        if (b.kind == BillKindId::PD) {
            // Counted minus book is the difference the line posts.
            lc << "SPSYSQTY" << "SPPDQTY";
            lv.emplace_back("SPSYSQTY", l.bookQty);
            lv.emplace_back("SPPDQTY", l.bookQty + l.qty.asDecimal());
        }
        QStringList lm;
        for (const QString &col : lc)
            lm << ":" + col;
        c.execute("INSERT INTO " + k.lineTable + " (" + lc.join(", ") + ") VALUES (" + lm.join(", ") + ")", lv);
    }
}

struct Row
{
    db::Value qty, price;
};

// The whole stock table by "warehouse/goods".
QMap<QString, Row> stockTable(db::Connection &c)
{
    db::Query q(c, "SELECT CKNAME, SPCODE, SPQTY, SPPRICE FROM STOCKINFO");
    q.setFetchMode(db::FetchMode::All);
    q.open();
    QMap<QString, Row> t;
    for (int r = 0; r < q.recordCount(); ++r)
        t.insert(q.value(r, 0).asString() + "/" + q.value(r, 1).asString(), Row{q.value(r, 2), q.value(r, 3)});
    return t;
}

QString shown(const db::Value &v)
{
    return v.isNull() ? QStringLiteral("NULL") : v.asDecimal().toString(4);
}

const std::vector<BillKindId> kStockKinds = {BillKindId::RK, BillKindId::CK, BillKindId::JH, BillKindId::TH,
                                             BillKindId::XS, BillKindId::XT, BillKindId::LR, BillKindId::LT,
                                             BillKindId::SC, BillKindId::DB, BillKindId::PD, BillKindId::ZZ,
                                             BillKindId::CX};

class StockRecalcTest : public PostingTest
{
protected:
    std::mt19937 rng{20260314};

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    // 0.25 .. 12 in steps of 0.25, now and then with four places.
    db::Decimal4 qty()
    {
        db::Decimal4 q = db::Decimal4::fromRaw(2500 * (1 + pick(48)));
        if (pick(5) == 0)
            q += db::Decimal4::fromRaw(1 + pick(9999));
        return q;
    }
    db::Decimal4 price() { return db::Decimal4::fromRaw(10000 * (1 + pick(30)) + 100 * pick(100)); }

    GenBill randomBill(BillKindId kind, int serial)
    {
        const QStringList wh{"W1", "W2", "W3"};
        const QStringList goods{"G1", "G2", "G3", "G4", "G5", "G6"};
        const bills::BillKind &k = bills::KindOf(kind);
        GenBill b;
        b.kind = kind;
        b.code = QStringLiteral("%1.%2").arg(k.code).arg(serial, 4, 10, QChar('0'));
        // Transfers go between two different warehouses.
        QStringList free = wh;
        for (int i = 0; i < k.warehouseColumns.size(); ++i)
            b.warehouses << free.takeAt(pick(int(free.size())));
        if (k.hasHeadStep)
            b.head = GenLine{goods.at(pick(int(goods.size()))), qty(), price(), {}, {}};
        // Stocktaking holds one line per goods; the others may repeat a goods.
        QStringList pool = goods;
        const int lines = 1 + pick(4);
        for (int n = 0; n < lines; ++n) {
            GenLine l;
            l.code = kind == BillKindId::PD ? pool.takeAt(pick(int(pool.size()))) : goods.at(pick(int(goods.size())));
            db::Decimal4 q = qty();
            if (kind == BillKindId::PD && pick(2) == 0)
                q = -q;  // a count below the book
            l.qty = q;
            l.price = price();
            l.lineWarehouse = wh.at(pick(int(wh.size())));
            l.bookQty = qty();
            // What is counted is never below zero: the book holds at least what the count lacks.
            if (kind == BillKindId::PD && (l.bookQty + q).isNegative())
                l.bookQty = -q;
            b.lines.push_back(l);
        }
        return b;
    }

    void audit(const GenBill &b, PostDirection dir)
    {
        bills::AuditStoredBill(conn, b.kind, b.code, dir == PostDirection::Audit, bills::AuditOrigin::List, op);
    }

    // Three audited bills of every kind: the stock table they leave.
    QMap<QString, Row> auditedBillsOfEveryKind()
    {
        int serial = 0;
        for (BillKindId kind : kStockKinds)
            for (int i = 0; i < 3; ++i) {
                const GenBill b = randomBill(kind, ++serial);
                storeBill(conn, b);
                audit(b, PostDirection::Audit);
            }
        return stockTable(conn);
    }

    // A connection of another workstation.
    std::unique_ptr<db::Connection> workstation(int lockTimeoutSeconds)
    {
        db::ConnectParams p = params;
        p.lockTimeoutSeconds = lockTimeoutSeconds;
        auto c = std::make_unique<db::Connection>();
        c->open(p);
        return c;
    }
};

// The statistics the database keeps for an index (1 / distinct keys; 0 for an empty table).
double statistics(db::Connection &c, const char *index)
{
    return c.scalar("SELECT RDB$STATISTICS FROM RDB$INDICES WHERE RDB$INDEX_NAME = :I", {{"I", index}}).asDouble();
}

} // namespace

TEST_F(StockRecalcTest, StockMovesAsTheKindTableSays)
{
    // (kind, from the head, warehouse column, its table, sign) for every way stock moves.
    struct Expected
    {
        BillKindId kind;
        bool fromHead;
        const char *warehouse;
        bool fromLine;
        int sign;
    };
    const std::vector<Expected> expected = {
        {BillKindId::RK, false, "CKNAME", false, 1},  {BillKindId::CK, false, "CKNAME", false, -1},
        {BillKindId::JH, false, "CKNAME", false, 1},  {BillKindId::TH, false, "CKNAME", false, -1},
        {BillKindId::XS, false, "CKNAME", false, -1}, {BillKindId::XT, false, "CKNAME", false, 1},
        {BillKindId::LR, false, "CKNAME", false, -1}, {BillKindId::LT, false, "CKNAME", false, 1},
        {BillKindId::SC, false, "CKNAME", false, 1},  {BillKindId::DB, false, "INCK", false, 1},
        {BillKindId::DB, false, "OUTCK", false, -1},  {BillKindId::PD, false, "CKNAME", false, 1},
        {BillKindId::ZZ, true, "CKNAME", false, 1},   {BillKindId::ZZ, false, "CKNAME", true, -1},
        {BillKindId::CX, true, "CKNAME", false, -1},  {BillKindId::CX, false, "CKNAME", true, 1},
    };
    // Compared as text, so that a kind missing on either side is named.
    const auto text = [](BillKindId kind, bool fromHead, const QString &warehouse, bool fromLine, int sign) {
        return bills::KindOf(kind).code + (fromHead ? QStringLiteral(" head ") : QStringLiteral(" line ")) + warehouse +
               (fromLine ? QStringLiteral(" of the line ") : QStringLiteral(" ")) +
               (sign > 0 ? QStringLiteral("in") : QStringLiteral("out"));
    };
    QStringList want, have;
    for (const Expected &e : expected)
        want << text(e.kind, e.fromHead, QString::fromLatin1(e.warehouse), e.fromLine, e.sign);
    for (const inventory::StockMovement &m : inventory::StockMovements())
        have << text(m.kind->id, m.fromHead, m.warehouseColumn, m.warehouseFromLine, m.sign);
    EXPECT_EQ(have, want);
    // The random set below covers every kind that moves stock.
    QStringList moving, covered;
    for (const bills::BillKind &k : bills::AllBillKinds())
        if (k.movesStock())
            moving << k.code;
    for (BillKindId kind : kStockKinds)
        covered << bills::KindOf(kind).code;
    EXPECT_EQ(covered, moving) << "kStockKinds here against the kinds that move stock";
}

TEST_F(StockRecalcTest, RecomputationEqualsThePostingsOfRandomBillsOfEveryKind)
{
    // Bills of every kind, audited in random order, some un-audited again and some of those
    // audited once more.
    std::vector<GenBill> all;
    int serial = 0;
    for (BillKindId kind : kStockKinds)
        for (int i = 0; i < 8; ++i)
            all.push_back(randomBill(kind, ++serial));
    // Codes and warehouses stored with blanks around and a line without a quantity post as
    // their trimmed values and as 0.
    all.front().warehouses[0] = " W1 ";
    all.front().lines.front().code = " G1 ";
    all.front().lines.push_back(GenLine{"G2", db::Value(), price(), {}, {}});
    for (const GenBill &b : all)
        storeBill(conn, b);

    std::vector<size_t> order(all.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    for (size_t i : order)
        audit(all[i], PostDirection::Audit);
    std::shuffle(order.begin(), order.end(), rng);
    const size_t unaudited = order.size() / 3;
    for (size_t n = 0; n < unaudited; ++n)
        audit(all[order[n]], PostDirection::Unaudit);
    for (size_t n = 0; n < unaudited / 3; ++n)
        audit(all[order[n]], PostDirection::Audit);
    for (BillKindId kind : kStockKinds) {
        const bills::BillKind &k = bills::KindOf(kind);
        EXPECT_GT(conn.scalar("SELECT COUNT(*) FROM " + k.headTable + " WHERE ISSH IS TRUE" +
                                  bills::KindCondition(k, "T"),
                              k.hasBillType() ? std::vector<std::pair<QString, db::Value>>{{"T", k.billType}}
                                              : std::vector<std::pair<QString, db::Value>>{})
                      .asInt(),
                  0)
            << k.code.toStdString();
    }

    // What the postings made is what the bills give: nothing to change.
    const QMap<QString, Row> posted = stockTable(conn);
    ASSERT_GE(posted.size(), 15);
    EXPECT_EQ(inventory::RecomputeStockQuantities(conn), 0);

    // A row whose bill is marked un-audited without its postings reversed, a row no bill ever
    // moved, and rows damaged in several ways.
    GenBill lone{BillKindId::RK, "RK.LONE", {"W9"}, {}, {GenLine{"GZ", D("7"), D("3"), {}, {}}}};
    storeBill(conn, lone);
    audit(lone, PostDirection::Audit);
    conn.execute("UPDATE RKBILL SET ISSH=FALSE WHERE BILLCODE='RK.LONE'");
    setStock(conn, "W8", "GX", "5", "2.5");
    QMap<QString, Row> expected = posted;
    expected.insert("W9/GZ", Row{D("0"), D("3")});
    expected.insert("W8/GX", Row{D("0"), D("2.5")});
    int damaged = 2;
    auto keys = posted.keys();
    std::shuffle(keys.begin(), keys.end(), rng);
    for (int i = 0; i < 6; ++i) {
        const QStringList key = keys.at(i).split('/');
        const bool toNull = i == 0;
        conn.execute("UPDATE STOCKINFO SET SPQTY=:Q WHERE CKNAME=:W AND SPCODE=:C",
                     {{"Q", toNull ? db::Value() : db::Value(posted[keys.at(i)].qty.asDecimal() + D("1.5"))},
                      {"W", key.at(0)},
                      {"C", key.at(1)}});
        ++damaged;
    }
    // A cost changed by hand stays as it is.
    const QStringList costKey = keys.at(7).split('/');
    conn.execute("UPDATE STOCKINFO SET SPPRICE=99.1234 WHERE CKNAME=:W AND SPCODE=:C",
                 {{"W", costKey.at(0)}, {"C", costKey.at(1)}});
    expected[keys.at(7)].price = D("99.1234");

    EXPECT_EQ(inventory::RecomputeStockQuantities(conn), damaged);
    const QMap<QString, Row> after = stockTable(conn);
    ASSERT_EQ(after.keys(), expected.keys());
    for (const QString &key : expected.keys()) {
        // Quantities as the postings left them (NULL as 0), costs untouched.
        EXPECT_EQ(shown(after[key].qty), expected[key].qty.isNull() ? "0.0000" : shown(expected[key].qty))
            << key.toStdString();
        EXPECT_EQ(shown(after[key].price), shown(expected[key].price)) << key.toStdString();
    }
    // Right now: nothing left to change.
    EXPECT_EQ(inventory::RecomputeStockQuantities(conn), 0);
}

TEST_F(StockRecalcTest, RecomputationRunsInsideTheCallersTransaction)
{
    setStock(conn, ck, "G", "4", "1");
    {
        db::Transaction tr(conn);
        EXPECT_EQ(inventory::RecomputeStockQuantities(conn), 1);
        tr.rollback();
    }
    EXPECT_EQ(shown(stock(conn, ck, "G").qty), "4.0000");
}

TEST_F(StockRecalcTest, AnAuditInFlightElsewhereIsCountedNotOverwritten)
{
    // No bill gives this row its 50; another workstation is auditing a receipt of 5 into it.
    setStock(conn, "W1", "G", "50", "2");
    storeBill(conn, GenBill{BillKindId::RK, "RK.1", {"W1"}, {}, {GenLine{"G", D("5"), D("2"), {}, {}}}});
    lztest::ReopenWithoutLockTimeLimit(conn);
    db::Connection other;
    other.open(params);
    db::Transaction tr(other);
    bills::AuditStoredBill(other, BillKindId::RK, "RK.1", true, bills::AuditOrigin::List, op);
    int changed = -1;
    QString error;   // a QString: a failure shows the operator's Chinese as text, not as bytes
    EXPECT_TRUE(lztest::CommitWhileWaitedFor(tr, lztest::AttachmentId(conn), [&] {
        try {
            changed = inventory::RecomputeStockQuantities(conn);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
    })) << "the recomputation did not wait for the audit in flight";
    EXPECT_EQ(error, QString());
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(shown(stock(conn, "W1", "G").qty), "5.0000");
}

TEST_F(StockRecalcTest, ABillOfAnyStockKindKeepsTheStockRowFromBeingDeleted)
{
    // A draft of each kind naming G in W1 (in the place the kind keeps its goods and warehouse),
    // alone in the bill tables.
    int serial = 0;
    const std::vector<inventory::StockMovement> moves = inventory::StockMovements();
    QStringList tables;
    for (const inventory::StockMovement &m : moves)
        tables << m.kind->lineTable << m.kind->headTable;
    tables.removeDuplicates();
    for (const inventory::StockMovement &m : moves) {
        SCOPED_TRACE(m.kind->code.toStdString() + "/" + m.warehouseColumn.toStdString());
        for (const QString &table : tables)
            conn.execute("DELETE FROM " + table);
        setStock(conn, "W1", "G", "1", "1");
        // One line; whatever this movement does not name is goods H in warehouse W2.
        GenBill b = randomBill(m.kind->id, ++serial);
        b.lines.resize(1);
        for (QString &w : b.warehouses)
            w = "W2";
        GenLine &l = b.lines.front();
        l.code = m.fromHead ? "H" : "G";
        l.lineWarehouse = m.warehouseFromLine ? "W1" : "W2";
        b.head.code = m.fromHead ? "G" : "H";
        if (!m.warehouseFromLine)
            b.warehouses[int(m.kind->warehouseColumns.indexOf(m.warehouseColumn))] = "W1";
        storeBill(conn, b);

        EXPECT_TRUE(inventory::StockRowInUse(conn, " W1 ", " G "));
        EXPECT_THROW(inventory::DeleteStockRow(conn, "W1", "G"), inventory::StockRowInUseError);
        EXPECT_TRUE(stock(conn, "W1", "G").exists);
        // The same goods in another warehouse, and another goods in this one, are free.
        EXPECT_FALSE(inventory::StockRowInUse(conn, "W3", "G"));
        EXPECT_FALSE(inventory::StockRowInUse(conn, "W1", "H"));
    }
    // Orders and bills of materials move no stock and keep nothing.
    conn.execute("INSERT INTO DBILL (BILLCODE, BILLTYPE, CKNAME, ISSH) VALUES ('JD.1', 'JH', 'W3', TRUE)");
    conn.execute("INSERT INTO DBILL_2 (BILLCODE, SH, SPCODE, SPQTY) VALUES ('JD.1', 1, 'G', 1)");
    setStock(conn, "W3", "G", "0", "1");
    EXPECT_FALSE(inventory::StockRowInUse(conn, "W3", "G"));
    EXPECT_TRUE(inventory::DeleteStockRow(conn, "W3", "G"));
    EXPECT_FALSE(stock(conn, "W3", "G").exists);
    EXPECT_FALSE(inventory::DeleteStockRow(conn, "W3", "G"));
}

TEST_F(StockRecalcTest, CostToolsSetOnlyTheCost)
{
    conn.execute("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPINPRICE) VALUES ('G1', '甲', 8.5)");
    conn.execute("INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES ('G2', '乙')");
    setStock(conn, "W1", "G1", "3", "1");
    setStock(conn, "W1", "G2", "4", "1");
    setStock(conn, "W2", "G1", "5", "1");
    setStock(conn, "W1", "G3", "6", "1");

    // Kept exactly as typed: the display mask does not round a stored cost.
    EXPECT_EQ(inventory::SetStockCost(conn, {" W1 ", " G1 "}, D("12.3456")), 1);
    EXPECT_EQ(shown(stock(conn, "W1", "G1").price), "12.3456");
    EXPECT_EQ(inventory::SetStockCost(conn, {"W9", "G1"}, D("1")), 0);

    // Preset receipt price; a goods without one (or without a record) gets no cost.
    EXPECT_EQ(inventory::SetStockCostToPresetPrice(conn, {{"W1", "G1"}, {"W1", "G2"}, {"W1", "G3"}}), 3);
    EXPECT_EQ(shown(stock(conn, "W1", "G1").price), "8.5000");
    EXPECT_EQ(shown(stock(conn, "W1", "G2").price), "NULL");
    EXPECT_EQ(shown(stock(conn, "W1", "G3").price), "NULL");
    EXPECT_EQ(shown(stock(conn, "W2", "G1").price), "1.0000");

    // Last purchase price: the audited purchase receipt entered last into that warehouse; drafts,
    // other warehouses and other kinds of the same table do not count.
    auto purchase = [&](const char *code, const char *type, const char *w, bool audited, const char *input,
                        const char *jkprice) {
        conn.execute("INSERT INTO BUSBILL (BILLCODE, BILLTYPE, CKNAME, ISSH, INPUTDATE) VALUES (:B, :T, :W, :S, :I)",
                     {{"B", code}, {"T", type}, {"W", w}, {"S", audited}, {"I", input}});
        conn.execute("INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPQTY, SPPRICE, JKPRICE) VALUES (:B, 1, 'G1', 1, 1, :P)",
                     {{"B", code}, {"P", D(jkprice)}});
    };
    purchase("JH.1", "JH", "W1", true, "2026-01-02 09:00:00", "6.1");
    purchase("JH.2", "JH", "W1", true, "2026-01-05 09:00:00", "6.2");
    purchase("JH.3", "JH", "W1", false, "2026-01-09 09:00:00", "6.3");
    purchase("JH.4", "JH", "W2", true, "2026-01-09 09:00:00", "6.4");
    purchase("TH.1", "TH", "W1", true, "2026-01-09 09:00:00", "6.5");
    EXPECT_EQ(shown(inventory::LastPurchasePrice(conn, {"W1", "G1"}).value()), "6.2000");
    EXPECT_FALSE(inventory::LastPurchasePrice(conn, {"W1", "G2"}).has_value());

    EXPECT_EQ(inventory::SetStockCostToLastPurchasePrice(conn, {{"W1", "G1"}, {"W2", "G1"}, {"W1", "G2"}}), 2);
    EXPECT_EQ(shown(stock(conn, "W1", "G1").price), "6.2000");
    EXPECT_EQ(shown(stock(conn, "W2", "G1").price), "6.4000");
    EXPECT_EQ(shown(stock(conn, "W1", "G2").price), "NULL");
    // Quantities never move.
    EXPECT_EQ(shown(stock(conn, "W1", "G1").qty), "3.0000");
    EXPECT_EQ(shown(stock(conn, "W2", "G1").qty), "5.0000");
}

TEST_F(StockRecalcTest, AStockItsAuditsProducedIsRecomputedHoweverLargeTheMovementsInBetween)
{
    // Bills of the largest amount a line holds, audited in turn: the stock never leaves the range
    // of a number, but the receipts (or issues) alone add up to ten times the largest one.
    using I = BillKindId;
    const char *kLargest = "99999999999999.9999";
    struct Case
    {
        const char *name;
        std::vector<BillKindId> audited;  // in this order
        const char *stock;                // what they leave
        bool receiptsSavedFirst = false;  // every receipt saved before any issue, then all audited
    };
    const std::vector<Case> cases = {
        {"ten receipts and nine issues of one table",
         {I::RK, I::CK, I::RK, I::CK, I::RK, I::CK, I::RK, I::CK, I::RK, I::CK, I::RK, I::CK, I::RK, I::CK, I::RK, I::CK,
          I::RK, I::CK, I::RK},
         kLargest},
        {"receipts and issues spread over two tables",
         {I::RK, I::CK, I::JH, I::XS, I::RK, I::CK, I::JH, I::XS, I::RK, I::CK, I::JH, I::XS, I::RK, I::CK, I::JH, I::XS,
          I::RK, I::XS, I::JH},
         kLargest},
        {"ten issues and nine receipts: below zero",
         {I::CK, I::RK, I::CK, I::RK, I::CK, I::RK, I::CK, I::RK, I::CK, I::RK, I::CK, I::RK, I::CK, I::RK, I::CK, I::RK,
          I::CK, I::RK, I::CK},
         "-99999999999999.9999"},
        // The journal holds its rows in the order of saving: a running sum over them passes the
        // largest number the database sums.
        {"ten receipts saved before nine issues, audited in turn",
         {I::RK, I::CK, I::RK, I::CK, I::RK, I::CK, I::RK, I::CK, I::RK, I::CK, I::RK, I::CK, I::RK, I::CK, I::RK, I::CK,
          I::RK, I::CK, I::RK},
         kLargest, true},
    };
    int serial = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *table : {"RKBILL_2", "RKBILL", "BUSBILL_2", "BUSBILL", "STOCKINFO"})
            conn.execute(QString("DELETE FROM ") + table);
        std::vector<GenBill> made;
        for (BillKindId kind : c.audited)
            made.push_back(GenBill{kind, QString("%1.BIG%2").arg(bills::KindOf(kind).code).arg(++serial), {"W1"}, {},
                                   {GenLine{"G", D(kLargest), D("1"), {}, {}}}});
        if (c.receiptsSavedFirst) {
            for (bool receipts : {true, false})
                for (const GenBill &b : made)
                    if ((b.kind == I::RK) == receipts)
                        storeBill(conn, b);
            for (const GenBill &b : made)
                audit(b, PostDirection::Audit);
        } else {
            for (const GenBill &b : made) {
                storeBill(conn, b);
                audit(b, PostDirection::Audit);
            }
        }
        ASSERT_EQ(shown(stock(conn, "W1", "G").qty), c.stock);

        // Damaged, then rebuilt from the nineteen bills.
        conn.execute("UPDATE STOCKINFO SET SPQTY=0");
        EXPECT_EQ(inventory::RecomputeStockQuantities(conn), 1);
        EXPECT_EQ(shown(stock(conn, "W1", "G").qty), c.stock);
        EXPECT_EQ(inventory::RecomputeStockQuantities(conn), 0);
    }
}

TEST_F(StockRecalcTest, RecomputationsOverlappingAnotherAllSucceed)
{
    // The journal and every stock row need rewriting: a second and a third workstation start
    // their recomputations while the first holds its rewritten journal uncommitted. They meet its
    // rows, start again once it has committed, and find nothing left to do.
    const QMap<QString, Row> expected = auditedBillsOfEveryKind();
    const int rows = int(expected.size());
    const struct
    {
        const char *what;
        const char *damage;
    } cases[] = {
        {"every journal row wrong", "UPDATE MOVEJOURNAL SET QTY = QTY + 1"},
        {"the journal emptied", "DELETE FROM MOVEJOURNAL"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        conn.execute(c.damage);
        conn.execute("UPDATE STOCKINFO SET SPQTY = SPQTY + 1");

        std::mutex m;
        std::condition_variable cv;
        bool firstWrote = false;
        int othersStarted = 0;
        struct Run
        {
            std::unique_ptr<db::Connection> conn;
            int changed = -1;
            QString error;
        };
        Run runs[3];
        std::vector<std::thread> threads;
        for (int i = 0; i < 3; ++i) {
            runs[i].conn = workstation(2);
            threads.emplace_back([&, i] {
                bool told = false;
                journal::JournalProgress progress;
                if (i == 0) {
                    progress = [&](const QString &step) {
                        if (told || step != QStringLiteral("正在计算库存数量..."))
                            return;
                        told = true;
                        std::unique_lock<std::mutex> lock(m);
                        firstWrote = true;
                        cv.notify_all();
                        cv.wait_for(lock, std::chrono::seconds(120), [&] { return othersStarted == 2; });
                    };
                } else {
                    // Inside its snapshot, once the first has written.
                    progress = [&](const QString &) {
                        if (told)
                            return;
                        told = true;
                        std::lock_guard<std::mutex> lock(m);
                        ++othersStarted;
                        cv.notify_all();
                    };
                    std::unique_lock<std::mutex> lock(m);
                    cv.wait_for(lock, std::chrono::seconds(120), [&] { return firstWrote; });
                }
                try {
                    runs[i].changed = inventory::RecomputeStockQuantities(*runs[i].conn, progress);
                } catch (const std::exception &e) {
                    runs[i].error = QString::fromUtf8(e.what());
                }
            });
        }
        for (std::thread &t : threads)
            t.join();
        EXPECT_EQ(othersStarted, 2) << "the second and third started while the first was under way";
        for (const Run &r : runs)
            EXPECT_EQ(r.error, QString());
        EXPECT_EQ(runs[0].changed, rows);
        EXPECT_EQ(runs[1].changed, 0);
        EXPECT_EQ(runs[2].changed, 0);

        const QMap<QString, Row> after = stockTable(conn);
        ASSERT_EQ(after.keys(), expected.keys());
        for (const QString &key : expected.keys())
            EXPECT_EQ(shown(after[key].qty), shown(expected[key].qty)) << key.toStdString();
        EXPECT_FALSE(journal::RebuildJournal(conn)) << "the journal is the bills' again";
        // The first refreshed the statistics after its commit.
        EXPECT_NEAR(statistics(conn, "PK_MOVEJOURNAL"),
                    1.0 / conn.scalar("SELECT COUNT(*) FROM MOVEJOURNAL").asInt(), 1e-6);
    }
}

TEST_F(StockRecalcTest, StatisticsHeldByAnotherWorkstationDoNotFailTheRecomputation)
{
    const QMap<QString, Row> expected = auditedBillsOfEveryKind();
    conn.execute("UPDATE MOVEJOURNAL SET QTY = QTY + 1");
    conn.execute("UPDATE STOCKINFO SET SPQTY = SPQTY + 1");
    const double before = statistics(conn, "PK_MOVEJOURNAL");

    // Another workstation is refreshing the journal's statistics and has not committed.
    auto other = workstation(2);
    db::Transaction held(*other);
    other->execute("SET STATISTICS INDEX PK_MOVEJOURNAL");

    EXPECT_EQ(inventory::RecomputeStockQuantities(conn), int(expected.size()));
    for (const QString &key : expected.keys())
        EXPECT_EQ(shown(stock(conn, key.section('/', 0, 0), key.section('/', 1)).qty), shown(expected[key].qty))
            << key.toStdString();
    EXPECT_FALSE(journal::RebuildJournal(conn));
    held.rollback();
    EXPECT_EQ(statistics(conn, "PK_MOVEJOURNAL"), before) << "given up, not waited for";
}

TEST_F(StockRecalcTest, ARecomputationThatKeepsMeetingALockFailsAndChangesNothing)
{
    auditedBillsOfEveryKind();
    conn.execute("UPDATE MOVEJOURNAL SET QTY = QTY + 1");
    conn.execute("UPDATE STOCKINFO SET SPQTY = SPQTY + 1");
    const QMap<QString, Row> damaged = stockTable(conn);
    const QString journalBefore = conn.scalar("SELECT COUNT(*) || '/' || SUM(QTY) FROM MOVEJOURNAL").asString();

    // Another workstation holds a stock row the recomputation has to correct.
    auto other = workstation(1);
    db::Transaction held(*other);
    other->execute("UPDATE STOCKINFO SET SPPRICE = SPPRICE WHERE CKNAME = 'W1'");

    auto recomputing = workstation(1);
    try {
        inventory::RecomputeStockQuantities(*recomputing);
        ADD_FAILURE() << "recomputed";
    } catch (const db::Error &e) {
        // The engine's text on its own line below the operator's words.
        EXPECT_TRUE(e.operatorText().startsWith(
            QStringLiteral("其他操作员正在审核单据或修改库存，已尝试 5 次仍未完成，库存数量未作修改，请稍后再试。\n"
                           "详细信息：")))
            << e.what();
    }
    held.rollback();
    const QMap<QString, Row> after = stockTable(conn);
    for (const QString &key : damaged.keys())
        EXPECT_EQ(shown(after[key].qty), shown(damaged[key].qty)) << key.toStdString();
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) || '/' || SUM(QTY) FROM MOVEJOURNAL").asString(), journalBefore);
}
