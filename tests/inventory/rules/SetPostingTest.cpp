// Posting by set: the same stock as posting the lines one at a time, in a number of round trips
// that does not grow with the lines, and rows locked in one order so that concurrent audits queue.
#include "PostingFixture.h"

#include "support/rules/FbServer.h"
#include "support/rules/LockWaits.h"

#include "core/rules/AuditFrame.h"
#include "inventory/rules/StockPosting.h"
#include "platform/db/Transaction.h"

#include <QFile>
#include <QRandomGenerator>
#include <map>

using namespace posting;
using inventory::PostDirection;
using inventory::StockChange;
using inventory::StockLine;
using inventory::StockPosting;
using inventory::StockRule;

namespace {

struct Row
{
    db::Value qty, price;
    QString texts;
    bool operator==(const Row &o) const
    {
        return qty.isNull() == o.qty.isNull() && qty.asDecimal() == o.qty.asDecimal() &&
               price.isNull() == o.price.isNull() && price.asDecimal() == o.price.asDecimal() && texts == o.texts;
    }
};

// Every stock row of the warehouses that start with `prefix`, keyed without it.
std::map<QString, Row> rowsOf(db::Connection &c, const QString &prefix)
{
    db::Query q(c, "SELECT CKNAME, SPCODE, SPQTY, SPPRICE, SPNAME || '|' || SPKG || '|' || SPDW || '|' || SPSN "
                   "|| '|' || SPPINPAI || '|' || SPCOLOR FROM STOCKINFO WHERE CKNAME STARTING WITH :P");
    q.setParam("P", prefix);
    q.open();
    std::map<QString, Row> rows;
    for (int r = 0; r < q.recordCount(); ++r)
        rows[q.value(r, 0).asString().mid(prefix.size()) + "/" + q.value(r, 1).asString()] = {
            q.value(r, 2), q.value(r, 3), q.value(r, 4).asString()};
    return rows;
}

} // namespace

// Random sequences over a few rows, some present (with NULLs), some missing, with every rule and
// repeated rows: posted one at a time in one pair of warehouses and by set in another, they give
// the same changes and the same rows, NULL costs and copied texts included.
TEST_F(PostingTest, SetGivesWhatPostingOneAtATimeGives)
{
    QRandomGenerator rnd(20240611);
    const StockRule rules[] = {StockRule::Receipt, StockRule::ReceiptReversal, StockRule::Issue,
                               StockRule::IssueReversal};
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const QString one = QStringLiteral("单%1-").arg(round), set = QStringLiteral("集%1-").arg(round);
        for (const QString &w : {QStringLiteral("甲"), QStringLiteral("乙")}) {
            for (const char *g : {"A", "B"}) {
                const int kind = int(rnd.bounded(4));  // missing, plain, NULL quantity, NULL cost
                if (kind == 0)
                    continue;
                const char *qty = kind == 2 ? nullptr : rnd.bounded(2) ? "3.5" : "0";
                const char *price = kind == 3 ? nullptr : "7.3333";
                setStock(conn, one + w, g, qty, price);
                setStock(conn, set + w, g, qty, price);
            }
        }
        std::vector<StockPosting> seqOne, seqSet;
        const int n = 1 + int(rnd.bounded(12));
        for (int i = 0; i < n; ++i) {
            StockPosting p;
            const QString w = rnd.bounded(2) ? QStringLiteral("甲") : QStringLiteral("乙");
            p.line.spCode = rnd.bounded(2) ? QStringLiteral(" A") : QStringLiteral("B ");
            p.line.spName = QStringLiteral(" 名%1 ").arg(i);
            p.line.spKg = QStringLiteral("规格%1").arg(i % 3);
            p.line.spColor = i % 2 ? QStringLiteral("红") : QString();
            p.line.qty = db::Decimal4::fromRaw(qint64(rnd.bounded(90000)) - 20000);
            p.line.price = db::Decimal4::fromRaw(qint64(rnd.bounded(200000)));
            p.line.money = db::Decimal4::fromRaw(qint64(rnd.bounded(2000000)));
            p.rule = rules[rnd.bounded(4)];
            p.line.ckName = one + w;
            seqOne.push_back(p);
            p.line.ckName = QStringLiteral(" ") + set + w;  // trimmed like the rest
            seqSet.push_back(p);
        }

        std::vector<StockChange> byOne, bySet;
        try {
            db::Transaction tr(conn);
            inventory::StockPoster poster(conn);
            for (const StockPosting &p : seqOne)
                byOne.push_back(poster.post(p.line, p.rule));
            tr.commit();
        } catch (const std::overflow_error &) {
            // A cost past NUMERIC(18,4) on the way: the set fails alike and leaves nothing.
            EXPECT_THROW(inventory::PostStockLines(conn, seqSet), std::overflow_error);
            EXPECT_TRUE(rowsOf(conn, set) == rowsOf(conn, one));
            continue;
        }
        bySet = inventory::PostStockLines(conn, seqSet);

        ASSERT_EQ(bySet.size(), byOne.size());
        for (size_t i = 0; i < byOne.size(); ++i) {
            EXPECT_EQ(bySet[i].qty, byOne[i].qty) << i;
            EXPECT_EQ(bySet[i].priceWritten, byOne[i].priceWritten) << i;
            if (byOne[i].priceWritten)
                EXPECT_EQ(bySet[i].price, byOne[i].price) << i;
        }
        EXPECT_TRUE(rowsOf(conn, set) == rowsOf(conn, one));
    }
}

// The head's product posts before the components: a component that is the product itself, in the
// same warehouse, finds the product's receipt already there.
TEST_F(PostingTest, AssemblyPostsItsProductBeforeItsComponents)
{
    conn.execute("INSERT INTO SPZZ (BILLCODE, DDATE, CKNAME, SPCODE, SPNAME, SPQTY, SPPRICE, SPMONEY, ISSH) "
                 "VALUES ('ZZ.1', CURRENT_DATE, :W, 'P', '成品', 4, 2.5, 10, FALSE)",
                 {{"W", ck}});
    conn.execute("INSERT INTO SPZZ_2 (BILLCODE, SH, CKNAME, SPCODE, SPNAME, SPQTY) VALUES ('ZZ.1', 1, :W, 'P', '成品', 1)",
                 {{"W", ck}});
    conn.execute("INSERT INTO SPZZ_2 (BILLCODE, SH, CKNAME, SPCODE, SPNAME, SPQTY) "
                 "VALUES ('ZZ.1', 2, '副仓库', 'C', '零件', 2)");
    goodsRecord(conn, "P");
    goodsRecord(conn, "C");

    bills::AuditStoredBill(conn, bills::BillKindId::ZZ, "ZZ.1", true, bills::AuditOrigin::List, op);
    // Receipt into nothing takes the price; the issue after it keeps it.
    const StockRow p = stock(conn, ck, "P");
    EXPECT_EQ(p.qty.asDecimal(), D("3"));
    EXPECT_EQ(p.price.asDecimal(), D("2.5"));
    EXPECT_EQ(stock(conn, "副仓库", "C").qty.asDecimal(), D("-2"));

    bills::AuditStoredBill(conn, bills::BillKindId::ZZ, "ZZ.1", false, bills::AuditOrigin::List, op);
    EXPECT_EQ(stock(conn, ck, "P").qty.asDecimal(), D("0"));
    EXPECT_EQ(stock(conn, "副仓库", "C").qty.asDecimal(), D("0"));
}

// Another audit has just created a stock row and not committed: this audit's insert of the same
// row waits for it and then posts onto the committed row, in its first attempt.
TEST_F(PostingTest, AuditCreatingTheSameMissingRowQueues)
{
    insertBill(conn, "RK.1", "RK", ck, false, {{"B", "1", "4", "4"}, {"NEW", "2", "5", "10"}});
    lztest::ReopenWithoutLockTimeLimit(conn);
    db::Connection other;
    other.open(params);
    db::Transaction tr(other);
    StockPosting first;
    first.line = {ck, "NEW", "商品", "", "", "", "", "", D("3"), D("6"), D("18")};
    inventory::PostStockLines(other, {first});
    std::string error;
    EXPECT_TRUE(lztest::CommitWhileWaitedFor(tr, lztest::AttachmentId(conn), [&] {
        try {
            bills::AuditStoredBill(conn, bills::BillKindId::RK, "RK.1", true, bills::AuditOrigin::List, op, 1);
        } catch (const std::exception &e) {
            error = e.what();
        }
    })) << "the audit did not wait for the other's row";
    EXPECT_EQ(error, "");
    const StockRow r = stock(conn, ck, "NEW");
    EXPECT_EQ(r.qty.asDecimal(), D("5"));
    EXPECT_EQ(r.price.asDecimal(), D("5.6"));  // (3 × 6 + 10) ÷ 5
}

// A row another workstation changed between this posting's read and its write stops the write
// there: that row and every row after it are locked and written in the fixed order, so the rows a
// posting holds always come before those it waits for. Writing on past it left a later row held
// while an earlier one was waited for, and two audits could each hold the other's next row until
// the lock time-out failed them both.
TEST_F(PostingTest, ARowChangedMeanwhileStopsTheUnlockedWriteInLockOrder)
{
    setStock(conn, ck, "B1", "10", "5");
    setStock(conn, ck, "C1", "10", "5");
    // Every write of a stock row, in the order made; and when the posting creates A1 (first in the
    // order) another transaction changes B1 and commits, after the posting read it.
    conn.execute("CREATE TABLE WRITTEN (ID INTEGER GENERATED BY DEFAULT AS IDENTITY, SPCODE VARCHAR(20), "
                 "SPQTY NUMERIC(18,4))");
    conn.execute("CREATE TRIGGER T_WRITTEN FOR STOCKINFO AFTER UPDATE AS BEGIN "
                 "INSERT INTO WRITTEN (SPCODE, SPQTY) VALUES (NEW.SPCODE, NEW.SPQTY); END");
    conn.execute("CREATE TRIGGER T_MEANWHILE FOR STOCKINFO AFTER INSERT AS BEGIN IF (NEW.SPCODE = 'A1') THEN "
                 "IN AUTONOMOUS TRANSACTION DO UPDATE STOCKINFO SET SPQTY = SPQTY + 1 WHERE SPCODE = 'B1'; END");

    std::vector<StockPosting> set;
    for (const char *code : {"C1", "A1", "B1"}) {
        StockPosting p;
        p.line = {ck, code, "商品", "", "", "", "", "", D("2"), D("5"), D("10")};
        p.rule = StockRule::Receipt;
        set.push_back(p);
    }
    inventory::PostStockLines(conn, set);

    db::Query q(conn, "SELECT SPCODE, SPQTY FROM WRITTEN ORDER BY ID");
    q.open();
    QStringList written;
    for (int r = 0; r < q.recordCount(); ++r)
        written << q.value(r, 0).asString() + QLatin1Char('=') + q.value(r, 1).asDecimal().toString();
    // The other transaction's change first, then the posting's rows in their order.
    EXPECT_EQ(written.join(QLatin1Char(' ')).toStdString(), "B1=11 B1=13 C1=12");
    EXPECT_EQ(stock(conn, ck, "A1").qty.asDecimal(), D("2"));
}

// Over TCP an audit costs a fixed number of round trips, however many lines it posts.
TEST(PostingLan, AuditRoundTripsDoNotGrowWithItsLines)
{
    lztest::AuditRulesScope wired;
    lztest::TempAppDir app;
    lztest::FbServer server;
    lztest::RoundTripProxy proxy(server.port());
    const QString file = server.instDir() + QStringLiteral("/data/TRIPS.FDB");
    ASSERT_TRUE(QFile::copy(app.makeAccountSet(QStringLiteral("TRIPS")), file));
    ASSERT_TRUE(lztest::GiveToServer(file));
    db::ConnectParams p;
    p.server = QStringLiteral("127.0.0.1");
    p.port = QString::number(proxy.port());
    p.database = file;
    p.password = server.password();
    db::Connection c;
    c.open(p);
    const QString ck = QStringLiteral("主仓库");
    auto bill = [&](const QString &code, int lines) {
        db::Transaction tr(c);
        std::vector<Line> l;
        std::vector<QByteArray> codes;
        for (int i = 0; i < lines; ++i)
            codes.push_back(QStringLiteral("%1-%2").arg(code).arg(i).toUtf8());
        for (int i = 0; i < lines; ++i)
            l.push_back({codes[size_t(i)].constData(), "2", "3", "6", "商品名称"});
        insertBill(c, code, "RK", ck, false, l);
        tr.commit();
    };
    bill("RK.SMALL", 5);
    bill("RK.LARGE", 1000);
    auto trips = [&](const char *code) {
        const long long before = proxy.roundTrips();
        bills::AuditStoredBill(c, bills::BillKindId::RK, code, true, bills::AuditOrigin::List, QStringLiteral("张三"));
        return proxy.roundTrips() - before;
    };
    const long long small = trips("RK.SMALL");
    const long long large = trips("RK.LARGE");
    std::printf("round trips of an audit: 5 lines %lld, 1000 lines %lld\n", small, large);
    EXPECT_LE(large, 20);
    EXPECT_LE(large, small + 3);  // a few more fetches of lines, nothing per line
    EXPECT_EQ(stock(c, ck, "RK.LARGE-999").qty.asDecimal(), D("2"));
}
