// The movement ledgers and the in/out/stock summary against the stock table: bills of every
// stock-moving kind are stored and audited as the program audits them, and for every goods and
// warehouse the stock before a period plus the period's movements must be the stock after it.
#include "PostingFixture.h"

#include "core/rules/BillKinds.h"
#include "core/rules/AuditFrame.h"
#include "inventory/rules/StockPosting.h"
#include "inventory/rules/MovementStatements.h"

#include <map>
#include <set>

using namespace posting;
using bills::BillKindId;
using inventory::Ledger;

namespace {

using Key = std::pair<QString, QString>;  // warehouse, goods code
using Amounts = std::map<Key, db::Decimal4>;

// One line of a bill that bill() stores. The defaults let a list give only code and quantity; ck
// is set where a line's warehouse can differ from the head's.
struct L
{
    const char *code;
    const char *qty;  // null: NULL
    const char *name = "商品";
    const char *ck = nullptr;  // the line's own warehouse (assembly, disassembly)
};

// Three separate months. openPeriod() uses only the year and month of a date, so a statement for
// kFeb takes in neither the January nor the March bills.
const QDate kJan(2026, 1, 10), kFeb(2026, 2, 15), kMar(2026, 3, 3);

// Fixture that stores one fixed history of bills and reads it back two ways: stockNow() gives the
// stock table as it is at that moment, ledger() and openSummary() give a month's movements. Since
// stockNow() has no date, a test must call it between january(), february() and march() to get the
// stock at a month's end.
class MovementTest : public PostingTest
{
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        // Only department 7 gets a record. SC1 in february() names department 99, which has none.
        conn.execute("INSERT INTO ZLEMPLOYEECLASS (ID, PARENTID, CLASSNAME) VALUES (7, 0, '车间')");
        for (const char *g : {"G1", "G2", "G3"})
            conn.execute("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPKG) VALUES (:c, :c, '规格')", {{"c", g}});
    }

    // Stores a bill of the kind as a save stores it (not audited) and audits it when asked.
    void bill(BillKindId kind, const QString &code, const QDate &d, std::vector<std::pair<QString, db::Value>> head,
              const std::vector<L> &lines, bool audit = true)
    {
        const bills::BillKind &k = bills::KindOf(kind);
        // The common columns go in front of the caller's. Each column name also serves as its
        // parameter name, so a caller must not pass one of these four again.
        head.insert(head.begin(), {{"BILLCODE", code}, {"DDATE", d}, {"ISSH", false}, {"BILLMAN", "经手人"}});
        if (k.hasBillType())
            head.push_back({"BILLTYPE", k.billType});
        QStringList cols, marks;
        std::vector<std::pair<QString, db::Value>> params;
        for (const auto &[col, value] : head) {
            cols << col;
            marks << ":" + col;
            params.push_back({col, value});
        }
        conn.execute("INSERT INTO " + k.headTable + " (" + cols.join(",") + ") VALUES (" + marks.join(",") + ")", params);
        // SH numbers the lines from 1 in list order. Only the chosen branch of the conditional
        // below runs, so ++sh counts once per line.
        int sh = 0;
        for (const L &l : lines) {
            const bool ownCk = l.ck != nullptr;
            // CKNAME is named only for lines that bring their own warehouse. SPMONEY is bound to
            // the quantity, not to quantity times the price of 2, so expected money totals are
            // sums of quantities: RK2's 5 pieces give SPRKMONEY 5.
            conn.execute("INSERT INTO " + k.lineTable + " (BILLCODE, SH, SPCODE, SPNAME, SPKG, SPQTY, SPPRICE, SPMONEY" +
                             (ownCk ? ", CKNAME" : "") + ") VALUES (:b, :s, :c, :n, '规格', :q, 2, :m" +
                             (ownCk ? ", :k" : "") + ")",
                         ownCk ? std::vector<std::pair<QString, db::Value>>{{"b", code}, {"s", ++sh}, {"c", l.code},
                                                                          {"n", l.name}, {"q", qty(l.qty)},
                                                                          {"m", qty(l.qty)}, {"k", l.ck}}
                               : std::vector<std::pair<QString, db::Value>>{{"b", code}, {"s", ++sh}, {"c", l.code},
                                                                          {"n", l.name}, {"q", qty(l.qty)},
                                                                          {"m", qty(l.qty)}});
        }
        // Auditing at once makes stock move in the order of the bill() calls. An unaudited bill is
        // stored all the same, for the ledgers to filter out.
        if (audit)
            bills::AuditStoredBill(conn, kind, code, true, bills::AuditOrigin::List, op);
    }
    static db::Value qty(const char *q) { return q ? db::Value(D(q)) : db::Value(); }

    Amounts stockNow()
    {
        Amounts out;
        db::Query q(conn, "SELECT CKNAME, SPCODE, SPQTY FROM STOCKINFO");
        q.open();
        for (int r = 0; r < q.recordCount(); ++r)
            out[{q.value(r, "CKNAME").asString(), q.value(r, "SPCODE").asString()}] = q.value(r, "SPQTY").asDecimal();
        return out;
    }

    // Opens a statement with its period parameters bound to the month of `day`.
    void openPeriod(db::Query &q, const QString &sql, const QStringList &begin, const QStringList &end, const QDate &day)
    {
        q.setSql(sql);
        // The bounds are the first and last day of the month: 15 February 2026 gives 1 to 28
        // February. Going one month on and one day back suits months of any length.
        const QDate first(day.year(), day.month(), 1);
        for (const QString &p : begin)
            q.setParam(p, first);
        for (const QString &p : end)
            q.setParam(p, first.addMonths(1).addDays(-1));
        q.open();
    }

    // The ledger's signed quantities per warehouse and goods over the month of `day`.
    Amounts ledger(Ledger l, const QDate &day, const QString &where = " WHERE ISSH=TRUE")
    {
        db::Query q(conn);
        // Grouping leaves out the goods name, so G1's lines under its old and new names add up to
        // one amount. COALESCE keeps a group made only of NULL quantities at 0 instead of NULL.
        openPeriod(q, "SELECT CKNAME, SPCODE, SUM(COALESCE(SPQTY,0)) AS Q FROM (" + inventory::LedgerSelect(l) + where +
                          ") X GROUP BY CKNAME, SPCODE",
                   inventory::LedgerBeginParams(l), inventory::LedgerEndParams(l), day);
        Amounts out;
        for (int r = 0; r < q.recordCount(); ++r)
            out[{q.value(r, "CKNAME").asString(), q.value(r, "SPCODE").asString()}] = q.value(r, "Q").asDecimal();
        return out;
    }

    // The condition is appended after WHERE 1=1, so it has to begin with its own AND.
    void openSummary(db::Query &q, const QDate &day, const QString &condition = {})
    {
        openPeriod(q, inventory::InOutSumSelect() + " WHERE 1=1" + condition + inventory::InOutSumTail(),
                   inventory::InOutSumBeginParams(), inventory::InOutSumEndParams(), day);
    }

    // The month before: receipts that make the opening stock.
    void january()
    {
        // Opening stock after both bills: 甲仓 has G1 10 and G2 5, 乙仓 has G1 3 and G3 4.
        bill(BillKindId::JH, "JH1", kJan, {{"CKNAME", "甲仓"}}, {{"G1", "10", "旧名"}, {"G2", "5"}});
        bill(BillKindId::RK, "RK1", kJan, {{"CKNAME", "乙仓"}}, {{"G1", "3", "旧名"}, {"G3", "4"}});
    }
    // Every stock-moving kind, an unaudited receipt, and G1 renamed half way.
    void february()
    {
        // Over the month G1 in 甲仓 goes 10 - 1 (TH1) - 2 (LR1) + 1 (LT1) - 4 (DB1) + 2 (CX1) = 6.
        bill(BillKindId::TH, "TH1", kFeb, {{"CKNAME", "甲仓"}}, {{"G1", "1", "旧名"}});
        bill(BillKindId::XS, "XS1", kFeb, {{"CKNAME", "甲仓"}}, {{"G2", "2"}});
        bill(BillKindId::XT, "XT1", kFeb, {{"CKNAME", "甲仓"}}, {{"G2", "1"}});
        bill(BillKindId::LR, "LR1", kFeb, {{"CKNAME", "甲仓"}, {"DEPTID", 7}}, {{"G1", "2", "旧名"}});
        bill(BillKindId::LT, "LT1", kFeb, {{"CKNAME", "甲仓"}, {"DEPTID", 7}}, {{"G1", "1", "旧名"}});
        bill(BillKindId::SC, "SC1", kFeb, {{"CKNAME", "乙仓"}, {"DEPTID", 99}}, {{"G3", "6"}});
        bill(BillKindId::DB, "DB1", kFeb, {{"OUTCK", "甲仓"}, {"INCK", "乙仓"}}, {{"G1", "4", "旧名"}});
        // The product G3 comes into the head's warehouse while each component leaves the warehouse
        // of its own line, so one bill moves stock in both warehouses.
        bill(BillKindId::ZZ, "ZZ1", kFeb,
             {{"CKNAME", "乙仓"}, {"SPCODE", "G3"}, {"SPNAME", "G3"}, {"SPQTY", D("2")}, {"SPPRICE", D("1")},
              {"SPMONEY", D("2")}},
             {{"G1", "1", "旧名", "乙仓"}, {"G2", "1", "G2", "甲仓"}});
        // The reverse of ZZ1: G3 leaves 乙仓 and its component G1 comes into 甲仓.
        bill(BillKindId::CX, "CX1", kFeb,
             {{"CKNAME", "乙仓"}, {"SPCODE", "G3"}, {"SPNAME", "G3"}, {"SPQTY", D("1")}},
             {{"G1", "2", "旧名", "甲仓"}});
        // The rename must stand between bills of the same month, so that February holds G1 lines
        // under both names.
        conn.execute("UPDATE ZLSPINFO SET SPNAME='新名' WHERE SPCODE='G1'");
        bill(BillKindId::RK, "RK2", kFeb, {{"CKNAME", "乙仓"}}, {{"G1", "5", "新名"}});
        bill(BillKindId::CK, "CK1", kFeb, {{"CKNAME", "乙仓"}}, {{"G3", "1"}, {"G3", nullptr}});
        // Written by hand because the stocktake lines have columns bill() doesn't fill. The book
        // quantity 3 is G2's stock at this point, 5 - 2 + 1 - 1, and the counted 0.5 gives the
        // difference -2.5. Adding G2 movements in 甲仓 before this line changes that figure.
        conn.execute("INSERT INTO PDBILL (BILLCODE, DDATE, CKNAME, ISSH) VALUES ('PD1', :d, '甲仓', FALSE)", {{"d", kFeb}});
        conn.execute("INSERT INTO PDBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPSYSQTY, SPPDQTY, SPQTY) "
                     "VALUES ('PD1', 1, 'G2', 'G2', 3, 0.5, -2.5)");
        bills::AuditStoredBill(conn, BillKindId::PD, "PD1", true, bills::AuditOrigin::List, op);
        bill(BillKindId::RK, "RK3", kFeb, {{"CKNAME", "甲仓"}}, {{"G1", "100", "新名"}}, false);
    }
    void march() { bill(BillKindId::RK, "RK4", kMar, {{"CKNAME", "甲仓"}}, {{"G1", "50", "新名"}}); }
};

// A key that is absent counts as zero, so goods without opening stock or without movement can
// still be compared.
db::Decimal4 at(const Amounts &m, const Key &k)
{
    const auto it = m.find(k);
    return it == m.end() ? db::Decimal4() : it->second;
}

// The union of the keys makes a pair that only one side has show up as a mismatch instead of being
// skipped.
std::set<Key> keysOf(std::initializer_list<const Amounts *> maps)
{
    std::set<Key> keys;
    for (const Amounts *m : maps)
        for (const auto &[k, v] : *m)
            keys.insert(k);
    return keys;
}

TEST_F(MovementTest, OpeningPlusPeriodMovementIsTheClosingStock)
{
    january();
    const Amounts opening = stockNow();
    february();
    const Amounts closing = stockNow();
    // Posted after the closing snapshot, so that the current stock differs from February's
    // closing: G1 in 甲仓 goes from 6 to 56. A NOWQTY limited to the period would then fail below.
    march();

    // The stock ledger's signed rows of January are the opening stock, those of February its change.
    const Amounts jan = ledger(Ledger::Stock, kJan);
    for (const Key &k : keysOf({&opening, &jan}))
        EXPECT_EQ(at(jan, k), at(opening, k)) << k.first.toStdString() << "/" << k.second.toStdString();
    const Amounts feb = ledger(Ledger::Stock, kFeb);
    for (const Key &k : keysOf({&opening, &closing, &feb}))
        EXPECT_EQ(at(opening, k) + at(feb, k), at(closing, k)) << k.first.toStdString() << "/" << k.second.toStdString();
    // Every kind appears; the unaudited receipt only when all states are asked for.
    const Key mainG1{"甲仓", "G1"};
    // RK3's 100 pieces are the only unaudited February movement of this key: -4 becomes 96.
    EXPECT_EQ(at(ledger(Ledger::Stock, kFeb, " WHERE 1=1"), mainG1), at(feb, mainG1) + D("100"));

    // The summary: one row per goods and warehouse moved in the period, opening + in - out = closing.
    db::Query q(conn);
    openSummary(q, kFeb);
    std::set<Key> rows;
    for (int r = 0; r < q.recordCount(); ++r) {
        const Key k{q.value(r, "CKNAME").asString(), q.value(r, "SPCODE").asString()};
        // insert() reports false for a key already seen, which would happen if the summary split
        // G1 by its two names.
        EXPECT_TRUE(rows.insert(k).second) << "two rows for " << k.second.toStdString();
        const db::Decimal4 in = q.value(r, "RKQTY").asDecimal(), out = q.value(r, "CKQTY").asDecimal();
        EXPECT_EQ(at(opening, k) + in - out, at(closing, k)) << k.first.toStdString() << "/" << k.second.toStdString();
        EXPECT_EQ(q.value(r, "THISQTY").asDecimal(), in - out);
        EXPECT_EQ(q.value(r, "THISQTY").asDecimal(), at(feb, k));
        // The current stock, whatever the period.
        EXPECT_EQ(q.value(r, "NOWQTY").asDecimal(), stock(conn, k.first, k.second).qty.asDecimal());
        if (k.second == "G1") {
            EXPECT_EQ(q.value(r, "SPNAME").asString(), "新名");
        }
    }
    for (const Key &k : keysOf({&feb}))
        EXPECT_TRUE(rows.count(k)) << k.first.toStdString() << "/" << k.second.toStdString();
    // Equality also rules out extra rows, such as one for goods with no movement in the month.
    EXPECT_EQ(rows, keysOf({&feb}));
    EXPECT_EQ(rows.size(), size_t(4));
}

TEST_F(MovementTest, SummaryColumnsAndTheOtherLedgers)
{
    january();
    february();
    db::Query q(conn);
    openSummary(q, kFeb);
    // Finds the summary row of a warehouse and goods code, or returns -1. The ASSERT in the loop
    // stops the test before that -1 is used as a row number.
    auto row = [&q](const char *ck, const char *code) {
        for (int r = 0; r < q.recordCount(); ++r)
            if (q.value(r, "CKNAME").asString() == ck && q.value(r, "SPCODE").asString() == code)
                return r;
        return -1;
    };
    struct Cell
    {
        const char *ck, *code, *field, *value;
    };
    // RKQTY and CKQTY are totals over kinds. For G2 in 甲仓 the incoming side is the sales return 1
    // plus the stocktake's -2.5, so -1.5, and the outgoing side is 2 sold plus 1 used in assembly.
    // RKMONEY 8 for G3 is SC1's 6 plus the 2 in ZZ1's head.
    for (const Cell &c : std::vector<Cell>{{"乙仓", "G1", "CKDBINQTY", "4"},   {"甲仓", "G1", "CKDBOUTQTY", "4"},
                                           {"甲仓", "G1", "CKTHQTY", "1"},     {"甲仓", "G1", "SPCXINQTY", "2"},
                                           {"甲仓", "G2", "KCPDQTY", "-2.5"},  {"甲仓", "G2", "SPZZOUTQTY", "1"},
                                           {"乙仓", "G3", "SPZZINQTY", "2"},   {"乙仓", "G3", "SPCXOUTQTY", "1"},
                                           {"乙仓", "G3", "SPCKQTY", "1"},     {"乙仓", "G3", "SCRKQTY", "6"},
                                           {"乙仓", "G1", "SPRKQTY", "5"},     {"乙仓", "G1", "SPRKMONEY", "5"},
                                           {"甲仓", "G2", "RKQTY", "-1.5"},    {"甲仓", "G2", "CKQTY", "3"},
                                           {"乙仓", "G3", "RKMONEY", "8"}}) {
        const int r = row(c.ck, c.code);
        ASSERT_GE(r, 0) << c.ck << c.code;
        EXPECT_EQ(q.value(r, c.field).asDecimal(), D(c.value)) << c.ck << c.code << " " << c.field;
    }

    // Partner ledger: purchase, sales, other receipts and issues only, a missing issue quantity as 0.
    const Amounts partner = ledger(Ledger::Partner, kFeb);
    // Comparing whole maps also proves that no other key is listed. G2 in 甲仓 is -2 + 1 = -1,
    // without the assembly and stocktake movements.
    EXPECT_EQ(partner, (Amounts{{{"甲仓", "G1"}, D("-1")}, {{"甲仓", "G2"}, D("-1")},
                                {{"乙仓", "G1"}, D("5")}, {{"乙仓", "G3"}, D("-1")}}));
    // Department ledger: the production receipt of a department whose record is gone is listed too.
    const Amounts dept = ledger(Ledger::Dept, kFeb);
    // G1 is LR1's -2 plus LT1's 1. The 6 of G3 come from department 99 and would be lost if the
    // ledger needed a matching department record.
    EXPECT_EQ(dept, (Amounts{{{"甲仓", "G1"}, D("-1")}, {{"乙仓", "G3"}, D("6")}}));
}

} // namespace
