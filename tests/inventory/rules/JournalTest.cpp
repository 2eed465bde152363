// The movement journal against the bills: after every step of a random table of saves,
// edit-saves, deletes, audits and un-audits of bills of every kind the journal holds, the journal
// the triggers kept equals the one rebuilt from the bills; rows carry the posted sign, the keys
// and the values of their line; a rename of a code changes no journal row; a damaged journal is
// repaired by the rebuild.
#include "PostingFixture.h"

#include "core/rules/AuditFrame.h"
#include "core/rules/BillStore.h"
#include "core/rules/MovementJournal.h"
#include "inventory/rules/StockPosting.h"
#include "inventory/rules/MovementStatements.h"
#include "platform/db/Transaction.h"

#include <cmath>
#include <map>
#include <random>

using namespace posting;
using bills::BillKindId;

namespace {

// Every row of the journal as text, in key order.
QStringList journalRows(db::Connection &c)
{
    db::Query q(c, "SELECT BILLCODE, KIND, SH, STEP, DDATE, ISSH, POSTSIGN, CKID, GOODSID, PARTNERID, MANID, DEPTID, "
                   "QTY, AMOUNT, COST, DONEQTY FROM MOVEJOURNAL ORDER BY BILLCODE, KIND, SH, STEP");
    q.setFetchMode(db::FetchMode::All);
    q.open();
    QStringList rows;
    for (int r = 0; r < q.recordCount(); ++r) {
        QStringList f;
        for (int c = 0; c < q.fieldCount(); ++c)
            f << (q.value(r, c).isNull() ? QStringLiteral("-") : q.value(r, c).asString());
        rows << f.join(QLatin1Char('|'));
    }
    return rows;
}

// The journal rebuilt from nothing, in a transaction that is rolled back: the live one stays.
QStringList rebuiltRows(db::Connection &c)
{
    db::Transaction tr(c);
    c.execute("DELETE FROM MOVEJOURNAL");
    journal::RebuildJournal(c);
    QStringList rows = journalRows(c);
    tr.rollback();
    return rows;
}

const std::vector<BillKindId> kKinds = {BillKindId::RK, BillKindId::CK, BillKindId::JH, BillKindId::TH,
                                        BillKindId::XS, BillKindId::XT, BillKindId::JD, BillKindId::XD,
                                        BillKindId::LR, BillKindId::LT, BillKindId::SC, BillKindId::DB,
                                        BillKindId::PD, BillKindId::ZZ, BillKindId::CX};

class JournalTest : public PostingTest
{
protected:
    // The records of every goods the generated bills name: a bill that moves stock names no other.
    void goodsRecords()
    {
        for (const char *g : {"G1", "G2", "G3", "G4", "G5", "G6", "P1", "P2"})
            goodsRecord(conn, QString::fromLatin1(g));
    }

    std::mt19937 rng{20260501};
    bool blanks = true;  // goods codes and warehouses with blanks around now and then
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    template <class T>
    const T &any(const std::vector<T> &v) { return v[size_t(pick(int(v.size())))]; }

    db::Value amount() { return pick(8) == 0 ? db::Value() : db::Value(db::Decimal4::fromRaw(2500 * (1 + pick(40)))); }

    // A line of the kind with every column its table has; a goods code now and then with blanks
    // around, or missing on an order (a bill that moves stock is stored only with goods that exist).
    bills::BillLine line(const bills::BillKind &k, int sh, QStringList *pdGoods)
    {
        const std::vector<QString> goods = {"G1", "G2", "G3", "G4", blanks ? " G5 " : "G5", "G6"};
        bills::BillLine l;
        l.sh = sh;
        const QString code = pdGoods ? pdGoods->takeAt(pick(int(pdGoods->size()))) : any(goods);
        const bool missing = pick(30) == 0 && !k.movesStock();
        l.values = {{"SPCODE", missing ? db::Value() : db::Value(code)}, {"SPNAME", "商品"}, {"SPQTY", amount()}};
        if (k.id == BillKindId::PD) {
            l.values.push_back({"SPSYSQTY", D("1")});
            l.values.push_back({"SPPDQTY", D("2")});
            return l;
        }
        l.values.push_back({"SPPRICE", D("2")});
        l.values.push_back({"SPMONEY", amount()});
        if (k.lineCost)
            l.values.push_back({"SPINMONEY", amount()});
        if (k.id == BillKindId::JD || k.id == BillKindId::XD)
            l.values.push_back({"SPDHQTY", amount()});
        if (k.id == BillKindId::ZZ || k.id == BillKindId::CX)
            l.values.push_back({"CKNAME", any(std::vector<QString>{"W1", "W2", "W3"})});
        return l;
    }

    // Head values the journal reads: date, warehouses, partner, handler, department, product.
    void head(bills::BillDocument &d)
    {
        const bills::BillKind &k = bills::KindOf(d.kind);
        d.setHead("DDATE", QDate(2026, 1 + pick(3), 1 + pick(28)));
        std::vector<QString> wh = {"W1", "W2", blanks ? " W3" : "W3"};
        for (const QString &col : k.warehouseColumns) {
            const size_t i = size_t(pick(int(wh.size())));
            d.setHead(col, wh[i]);
            wh.erase(wh.begin() + long(i));  // a transfer goes between two warehouses
        }
        if (!k.partnerCodeColumn.isEmpty()) {
            const int p = pick(4);
            d.setHead(k.partnerCodeColumn, p == 0 ? db::Value() : db::Value(p == 1 ? QString() : QStringLiteral("C%1").arg(p)));
            d.setHead(k.partnerNameColumn, any(std::vector<QString>{"甲", "乙", "丙"}));
        }
        d.setHead("BILLMAN", pick(5) == 0 ? db::Value() : db::Value(any(std::vector<QString>{"张三", "李四"})));
        if (k.headTable == "LRBILL")
            d.setHead("DEPTID", 1 + pick(3));
        if (k.hasHeadStep) {
            d.setHead("SPCODE", any(std::vector<QString>{"P1", "P2"}));
            d.setHead("SPQTY", amount());
            d.setHead("SPPRICE", D("3"));
            d.setHead("SPMONEY", amount());
        }
    }

    bills::BillDocument newBill(BillKindId kind)
    {
        bills::BillDocument d;
        d.kind = kind;
        head(d);
        QStringList pd = {"G1", "G2", "G3", "G4", "G5"};
        const int n = 1 + pick(4);
        for (int i = 0; i < n; ++i)
            d.lines.push_back(line(bills::KindOf(kind), i + 1, kind == BillKindId::PD ? &pd : nullptr));
        return d;
    }

    // An edit: the head changed, lines changed, dropped and added (a stocktaking sheet keeps one
    // line per goods).
    void edit(bills::BillDocument &d)
    {
        const bills::BillKind &k = bills::KindOf(d.kind);
        if (pick(2) == 0)
            head(d);
        if (k.id == BillKindId::PD) {
            for (bills::BillLine &l : d.lines)
                bills::SetColumnValue(l.values, "SPQTY", amount());
            return;
        }
        if (d.lines.size() > 1 && pick(2) == 0)
            d.lines.erase(d.lines.begin() + pick(int(d.lines.size())));
        if (!d.lines.empty()) {
            bills::BillLine &l = d.lines[size_t(pick(int(d.lines.size())))];
            l = line(k, l.sh, nullptr);
        }
        if (pick(2) == 0)
            d.lines.push_back(line(k, d.lines.empty() ? 1 : d.lines.back().sh + 1, nullptr));
    }

    void audit(const bills::BillDocument &d, bool on)
    {
        bills::AuditStoredBill(conn, d.kind, d.code, on, bills::AuditOrigin::List, op);
    }
};

} // namespace

TEST_F(JournalTest, TheJournalEqualsTheBillsAfterEveryStepOfARandomTable)
{
    goodsRecords();
    std::map<QString, bills::BillDocument> drafts, audited;
    int steps = 0, writes = 0;
    for (int round = 0; round < 260; ++round) {
        const int op = pick(10);
        SCOPED_TRACE(round);
        if (op < 3 || drafts.empty()) {
            bills::BillDocument d = newBill(any(kKinds));
            bills::InsertBill(conn, d, this->op, QDate(2026, 2, 1));
            drafts[d.code] = d;
        } else if (op < 5) {
            auto it = std::next(drafts.begin(), pick(int(drafts.size())));
            edit(it->second);
            bills::UpdateDraft(conn, it->second, this->op);
        } else if (op == 5) {
            auto it = std::next(drafts.begin(), pick(int(drafts.size())));
            bills::DeleteDraft(conn, it->second.kind, it->first);
            drafts.erase(it);
        } else if (op < 8) {
            auto it = std::next(drafts.begin(), pick(int(drafts.size())));
            audit(it->second, true);
            audited.insert(*it);
            drafts.erase(it);
        } else if (!audited.empty()) {
            auto it = std::next(audited.begin(), pick(int(audited.size())));
            if (op == 8) {
                audit(it->second, false);
                drafts.insert(*it);
                audited.erase(it);
            } else {
                // An audited bill cannot be changed; nothing is written then.
                bills::BillDocument d = it->second;
                edit(d);
                EXPECT_THROW(bills::UpdateDraft(conn, d, this->op), bills::BillChangedError);
            }
        } else {
            continue;
        }
        // Another writer: an order's delivered quantity moves.
        if (pick(6) == 0)
            conn.execute("UPDATE DBILL_2 SET SPDHQTY = COALESCE(SPDHQTY, 0) + 1 WHERE SH = 1");
        ++steps;
        const QStringList live = journalRows(conn);
        ASSERT_EQ(live, rebuiltRows(conn)) << "after step " << steps;
        writes += live.isEmpty() ? 0 : 1;
    }
    // The table reached every kind, audited and not.
    for (BillKindId k : kKinds)
        EXPECT_GT(conn.scalar("SELECT COUNT(*) FROM MOVEJOURNAL WHERE KIND = :k", {{"k", journal::JournalKind(k)}}).asInt(), 0)
            << bills::KindOf(k).code.toStdString();
    EXPECT_GT(conn.scalar("SELECT COUNT(*) FROM MOVEJOURNAL WHERE ISSH").asInt(), 0);
    EXPECT_GT(conn.scalar("SELECT COUNT(*) FROM MOVEJOURNAL WHERE NOT ISSH").asInt(), 0);
    EXPECT_GT(writes, 200);
}

TEST_F(JournalTest, RowsCarryThePostedSignTheKeysAndTheLinesValues)
{
    conn.execute("INSERT INTO DBBILL (BILLCODE, DDATE, OUTCK, INCK, BILLMAN, ISSH) VALUES ('DB.1', DATE '2026-03-01', 'W1', ' W2 ', '张三', TRUE)");
    conn.execute("INSERT INTO DBBILL_2 (BILLCODE, SH, SPCODE, SPQTY, SPMONEY) VALUES ('DB.1', 1, ' G1', 2, 5)");
    conn.execute("INSERT INTO SPZZ (BILLCODE, DDATE, CKNAME, SPCODE, SPQTY, SPMONEY, ISSH) VALUES ('ZZ.1', DATE '2026-03-02', 'W1', 'P1', 1, 9, FALSE)");
    conn.execute("INSERT INTO SPZZ_2 (BILLCODE, SH, SPCODE, SPQTY, SPMONEY, CKNAME) VALUES ('ZZ.1', 1, 'G1', 3, 6, 'W3')");
    conn.execute("INSERT INTO DBILL (BILLCODE, BILLTYPE, DDATE, CKNAME, CUSCODE, CUSNAME, ISSH) VALUES ('XD.1', 'XS', DATE '2026-03-03', 'W1', '', '散客', FALSE)");
    conn.execute("INSERT INTO DBILL_2 (BILLCODE, SH, SPCODE, SPQTY, SPMONEY, SPINMONEY, SPDHQTY) VALUES ('XD.1', 1, 'G2', 4, 40, 30, 1)");
    conn.execute("INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, CKNAME, CUSCODE, CUSNAME, ISSH) VALUES ('XS.1', 'XS', DATE '2026-03-04', 'W1', 'C1', '甲', TRUE)");
    conn.execute("INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPQTY, SPMONEY, SPINMONEY) VALUES ('XS.1', 1, 'G2', 1, 12, 7)");
    conn.execute("INSERT INTO LRBILL (BILLCODE, BILLTYPE, DDATE, CKNAME, DEPTID, ISSH) VALUES ('LT.1', 'LT', DATE '2026-03-05', 'W1', 7, FALSE)");
    conn.execute("INSERT INTO LRBILL_2 (BILLCODE, SH, SPCODE, SPQTY) VALUES ('LT.1', 1, 'G2', 1)");

    // Keys by their trimmed texts; a partner without a code by its name.
    db::Query q(conn, "SELECT j.BILLCODE || '/' || j.SH || '/' || j.STEP || '/' || j.POSTSIGN || '/' || "
                      "IIF(j.ISSH, 'Y', 'N') || '/' || ck.CKNAME || '/' || sp.SPCODE || '/' || "
                      "COALESCE(cu.CUSCODE, '(' || cu.CUSNAME || ')', '-') || '/' || COALESCE(j.DEPTID, 0) || '/' || "
                      "COALESCE(j.QTY, 0) || '/' || COALESCE(j.AMOUNT, 0) || '/' || COALESCE(j.COST, 0) || '/' || "
                      "COALESCE(j.DONEQTY, 0) FROM MOVEJOURNAL j JOIN MOVEKEYCK ck ON ck.ID = j.CKID "
                      "JOIN MOVEKEYSP sp ON sp.ID = j.GOODSID LEFT JOIN MOVEKEYCUS cu ON cu.ID = j.PARTNERID "
                      "ORDER BY j.BILLCODE, j.SH, j.STEP");
    q.open();
    QStringList rows;
    for (int r = 0; r < q.recordCount(); ++r)
        rows << q.value(r, 0).asString();
    EXPECT_EQ(rows.join('\n').toStdString(), QStringList({"DB.1/1/1/1/Y/W2/G1/-/0/2.0000/5.0000/0.0000/0.0000",
                                 "DB.1/1/2/-1/Y/W1/G1/-/0/2.0000/5.0000/0.0000/0.0000",
                                 "LT.1/1/1/1/N/W1/G2/-/7/1.0000/0.0000/0.0000/0.0000",
                                 "XD.1/1/1/0/N/W1/G2/(散客)/0/4.0000/40.0000/30.0000/1.0000",
                                 "XS.1/1/1/-1/Y/W1/G2/C1/0/1.0000/12.0000/7.0000/0.0000",
                                 "ZZ.1/0/0/1/N/W1/P1/-/0/1.0000/9.0000/0.0000/0.0000",
                                 "ZZ.1/1/1/-1/N/W3/G1/-/0/3.0000/6.0000/0.0000/0.0000"}).join('\n').toStdString());
    EXPECT_EQ(journalRows(conn), rebuiltRows(conn));
}

TEST_F(JournalTest, RenamingACodeKeyFirstChangesNoJournalRow)
{
    conn.execute("INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES ('G1', '商品')");
    conn.execute("INSERT INTO RKBILL (BILLCODE, BILLTYPE, DDATE, CKNAME, CUSCODE, ISSH) VALUES ('RK.1', 'RK', DATE '2026-03-01', 'W1', 'C1', TRUE)");
    conn.execute("INSERT INTO RKBILL_2 (BILLCODE, SH, SPCODE, SPQTY) VALUES ('RK.1', 1, 'G1', 2)");
    const QString before = conn.scalar("SELECT LIST(RDB$RECORD_VERSION) FROM MOVEJOURNAL").asString();
    const QStringList rows = journalRows(conn);
    // As master data renames: the key first, then the bills, the stock rows and the record.
    {
        db::Transaction tr(conn);
        for (const char *sql : {"UPDATE MOVEKEYSP SET SPCODE = 'G9' WHERE SPCODE = 'G1'",
                                "UPDATE RKBILL_2 SET SPCODE = 'G9' WHERE SPCODE = 'G1'",
                                "UPDATE ZLSPINFO SET SPCODE = 'G9' WHERE SPCODE = 'G1'",
                                "UPDATE MOVEKEYCK SET CKNAME = 'W9' WHERE CKNAME = 'W1'",
                                "UPDATE RKBILL SET CKNAME = 'W9' WHERE CKNAME = 'W1'",
                                "UPDATE MOVEKEYCUS SET CUSCODE = 'C9' WHERE CUSCODE = 'C1'",
                                "UPDATE RKBILL SET CUSCODE = 'C9' WHERE CUSCODE = 'C1'"})
            conn.execute(sql);
        tr.commit();
    }
    EXPECT_EQ(conn.scalar("SELECT LIST(RDB$RECORD_VERSION) FROM MOVEJOURNAL").asString(), before);
    EXPECT_EQ(journalRows(conn), rows);
    EXPECT_EQ(rebuiltRows(conn), rows);

    // Renamed onto a code that has a key of its own (lines of a code without a record): the two
    // keys become one and the rows follow.
    conn.execute("INSERT INTO RKBILL_2 (BILLCODE, SH, SPCODE, SPQTY) VALUES ('RK.1', 2, 'G8', 1)");
    conn.execute("UPDATE MOVEKEYSP SET SPCODE = 'G8' WHERE SPCODE = 'G9'");
    conn.execute("UPDATE RKBILL_2 SET SPCODE = 'G8' WHERE SPCODE = 'G9'");
    EXPECT_EQ(conn.scalar("SELECT COUNT(DISTINCT GOODSID) FROM MOVEJOURNAL").asInt(), 1);
    EXPECT_EQ(journalRows(conn), rebuiltRows(conn));
}

TEST_F(JournalTest, TheRebuildRepairsADamagedJournalAndLeavesARightOneAlone)
{
    for (const char *code : {"RK.1", "RK.2"}) {
        conn.execute("INSERT INTO RKBILL (BILLCODE, BILLTYPE, DDATE, CKNAME, ISSH) VALUES (:c, 'RK', DATE '2026-03-01', 'W1', TRUE)",
                     {{"c", code}});
        conn.execute("INSERT INTO RKBILL_2 (BILLCODE, SH, SPCODE, SPQTY) VALUES (:c, 1, 'G1', 2)", {{"c", code}});
        conn.execute("INSERT INTO RKBILL_2 (BILLCODE, SH, SPCODE, SPQTY) VALUES (:c, 2, 'G2', 3)", {{"c", code}});
    }
    const QStringList right = journalRows(conn);
    const QString versions = conn.scalar("SELECT LIST(RDB$RECORD_VERSION) FROM MOVEJOURNAL").asString();
    // The statistics of the journal's key, refreshed only by a rebuild that wrote rows.
    const auto statistics = [this] {
        return conn.scalar("SELECT RDB$STATISTICS FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'PK_MOVEJOURNAL'").asDouble();
    };
    // The figure is one over the distinct keys in the index. After the repair the journal holds
    // four keys; the entries of the four rows the repair deleted may still stand in the index until
    // the engine's garbage collection removes them, at a moment of its own, so the refreshed figure
    // is 1/n for some n from 4 to 8 (every key that ever stood in the journal here). Before the
    // repair it is none of these (the template's figure of an empty table).
    const auto refreshedFigure = [](double s) {
        for (int n = 4; n <= 8; ++n)
            if (std::abs(s - 1.0 / n) < 1e-6)
                return true;
        return false;
    };
    const double unrefreshed = statistics();
    ASSERT_FALSE(refreshedFigure(unrefreshed)) << unrefreshed;
    EXPECT_FALSE(journal::RebuildJournal(conn));
    EXPECT_EQ(conn.scalar("SELECT LIST(RDB$RECORD_VERSION) FROM MOVEJOURNAL").asString(), versions);
    EXPECT_EQ(statistics(), unrefreshed);

    // A row lost, a row wrong, a row no line gives, rows of kinds the journal does not hold
    // (below and just above the kinds it holds, and far above).
    conn.execute("DELETE FROM MOVEJOURNAL WHERE BILLCODE = 'RK.1' AND SH = 1");
    conn.execute("UPDATE MOVEJOURNAL SET QTY = 99, ISSH = FALSE WHERE BILLCODE = 'RK.2' AND SH = 2");
    conn.execute("INSERT INTO MOVEJOURNAL (BILLCODE, KIND, SH, STEP, ISSH, POSTSIGN) VALUES ('RK.2', 1, 7, 1, TRUE, 1)");
    int highest = 0;
    for (const journal::JournalPosting &p : journal::JournalPostings())
        highest = std::max(highest, p.journalKind);
    for (int kind : {0, highest + 1, 99})
        conn.execute("INSERT INTO MOVEJOURNAL (BILLCODE, KIND, SH, STEP, ISSH, POSTSIGN) VALUES ('BOM.1', :k, 1, 1, TRUE, 1)",
                     {{"k", kind}});
    EXPECT_TRUE(journal::RebuildJournal(conn));
    EXPECT_EQ(journalRows(conn), right);
    EXPECT_TRUE(refreshedFigure(statistics())) << statistics();
}

// Every row of a summary as text, sorted.
QStringList summaryRows(db::DataSet &ds)
{
    QStringList rows;
    const QStringList fields = ds.fieldNames();
    for (int r = 0; r < ds.recordCount(); ++r) {
        QStringList f;
        for (const QString &name : fields)
            f << name + "=" + (ds.value(r, name).isNull() ? QStringLiteral("-") : ds.value(r, name).asString());
        rows << f.join(' ');
    }
    rows.sort();
    return rows;
}

TEST_F(JournalTest, TheSummaryWorkedOutInTheProgramIsTheJournalStatementsAndTheBillTables)
{
    blanks = false;
    goodsRecords();
    std::vector<bills::BillDocument> stored;
    for (int i = 0; i < 90; ++i) {
        bills::BillDocument d = newBill(any(kKinds));
        bills::InsertBill(conn, d, op, QDate(2026, 2, 1));
        if (pick(5) != 0)
            audit(d, true);
        stored.push_back(d);
    }
    conn.execute("UPDATE OR INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPKG) VALUES ('G1', '甲', NULL) MATCHING (SPCODE)");
    conn.execute("UPDATE OR INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPCOLOR) VALUES ('G2', '乙', '红') MATCHING (SPCODE)");
    for (const auto &[from, to] : {std::pair<QDate, QDate>{QDate(2026, 1, 1), QDate(2026, 3, 31)},
                                   {QDate(2026, 2, 1), QDate(2026, 2, 28)}}) {
        SCOPED_TRACE(from.toString(Qt::ISODate).toStdString());
        auto open = [&](db::Query &q, const QString &sql, const QStringList &b, const QStringList &e) {
            q.setSql(sql);
            for (const QString &p : b)
                q.setParam(p, from);
            for (const QString &p : e)
                q.setParam(p, to);
            q.setFetchMode(db::FetchMode::All);
            q.open();
        };
        db::Query journalSql(conn), billsSql(conn);
        open(journalSql, inventory::InOutSumSelect() + " WHERE 1=1" + inventory::InOutSumTail(),
             inventory::InOutSumBeginParams(), inventory::InOutSumEndParams());
        open(billsSql, inventory::InOutSumFromBillsSelect() + " WHERE 1=1", inventory::InOutSumFromBillsBeginParams(),
             inventory::InOutSumFromBillsEndParams());
        inventory::InOutSumTable table;
        table.load(conn, from, to);
        const QStringList rows = summaryRows(table);
        EXPECT_GT(rows.size(), 10);
        EXPECT_EQ(rows.join('\n').toStdString(), summaryRows(journalSql).join('\n').toStdString());
        EXPECT_EQ(rows.join('\n').toStdString(), summaryRows(billsSql).join('\n').toStdString());

        // A filter of the panel: the goods' current name, the warehouse of the stock row.
        inventory::InOutSumTable filtered;
        filtered.load(conn, from, to, " AND G.SPNAME = :f0 AND T.CKNAME = :f1", {{"f0", "甲"}, {"f1", "W1"}});
        QStringList expected;
        for (const QString &r : rows)
            if (r.contains("SPNAME=甲 ") && r.contains("CKNAME=W1 "))
                expected << r;
        EXPECT_EQ(summaryRows(filtered), expected);
        EXPECT_FALSE(expected.isEmpty());
    }
}
