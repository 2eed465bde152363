// Audits and un-audits of stored other receipts and issues against the real account-set schema.
#include "PostingFixture.h"

#include "support/rules/FbServer.h"
#include "support/rules/LockWaits.h"

#include "core/rules/AuditFrame.h"
#include "inventory/rules/StockPosting.h"
#include "platform/db/Transaction.h"

#include <QFile>
#include <thread>

using namespace posting;
using bills::BillStateError;
using inventory::PostDirection;

namespace {

// The stock row as it stands before a posting. A NULL field in an existing row and a row that does
// not exist are separate situations, so the latter is expressed by leaving out the whole struct.
struct Before
{
    const char *qty;    // null: NULL
    const char *price;  // null: NULL
};

// One posting with the stock row before and after it. The direction also decides the state in
// which the bill is stored, since only an unaudited bill can be audited and only an audited one
// un-audited.
struct Case
{
    const char *what;
    bills::BillKindId kind;
    PostDirection dir;
    std::optional<Before> before;  // none: no stock row
    std::vector<Line> lines;       // goods code replaced by the case's own
    const char *qtyAfter;
    const char *priceAfter;        // null: still NULL
    // When null, name and model of the row are not checked; it is set where the posting has to
    // create the row.
    const char *nameAfter = nullptr;
};

const PostDirection Audit = PostDirection::Audit;
const PostDirection Unaudit = PostDirection::Unaudit;

// The table is built on the first call and shared from then on, so a test changes copies of the
// lines, never the table.
const std::vector<Case> &cases()
{
    // A receipt gives (old quantity × cost + line amount) / new quantity: (10 × 5 + 40) / 15 = 6.
    // A reversal subtracts: (15 × 6 − 40) / 10 = 5, and below zero (2 × 10 − 40) / −3 = 6.6667.
    // With a new quantity of 0 the cost stays; with an old one of 0 the line price is taken. Two
    // lines of one goods build on each other: 2 at 10, then (20 + 50) / 4 = 17.5. Ties go to the
    // even digit: 0.00025 becomes 0.0002. Issues leave the cost alone.
    static const std::vector<Case> c = {
        {"receipt averages", bills::BillKindId::RK, Audit, Before{"10", "5"}, {{"G", "5", "8", "40"}}, "15", "6"},
        {"receipt into a row at exactly 0 takes the line price, not m/q", bills::BillKindId::RK, Audit,
         Before{"0", "7"}, {{"G", "2", "10", "25"}}, "2", "10"},
        {"average rounds to four places", bills::BillKindId::RK, Audit, Before{"3", "2.5"},
         {{"G", "3", "3.3333", "10"}}, "6", "2.9167"},
        {"a tie rounds to the even digit", bills::BillKindId::RK, Audit, Before{"1", "0.0002"},
         {{"G", "1", "0.0003", "0.0003"}}, "2", "0.0002"},
        // 11462667/2 units exactly: floating point lands below the tie and gives ...333.
        {"average is exact where floating point misrounds", bills::BillKindId::RK, Audit,
         Before{"2560.6752", "316.1771"}, {{"G", "2138.4", "880.8", "1883569.8525"}}, "4699.0752",
         "573.1334"},
        {"receipt onto negative stock averages", bills::BillKindId::RK, Audit, Before{"-5", "10"},
         {{"G", "10", "12", "120"}}, "5", "14"},
        {"first receipt creates the row at the unit price", bills::BillKindId::RK, Audit, std::nullopt,
         {{"G", "4", "2.5", "12"}}, "4", "2.5", "商品"},
        {"receipt bringing stock to exactly 0 keeps the cost", bills::BillKindId::RK, Audit, Before{"-4", "9"},
         {{"G", "4", "5", "20"}}, "0", "9"},
        {"NULL quantity and cost read as 0", bills::BillKindId::RK, Audit, Before{nullptr, nullptr},
         {{"G", "2", "3", "7"}}, "2", "3"},
        {"two lines of one goods post in line order", bills::BillKindId::RK, Audit, std::nullopt,
         {{"G", "2", "10", "20", " 甲 "}, {"G", "2", "20", "50", " 乙 "}}, "4", "17.5", "乙"},
        {"receipt reversal averages back", bills::BillKindId::RK, Unaudit, Before{"15", "6"},
         {{"G", "5", "8", "40"}}, "10", "5"},
        {"receipt reversal to exactly 0 keeps the cost", bills::BillKindId::RK, Unaudit, Before{"5", "10"},
         {{"G", "5", "12", "60"}}, "0", "10"},
        {"receipt reversal below 0 follows the formula", bills::BillKindId::RK, Unaudit, Before{"2", "10"},
         {{"G", "5", "8", "40"}}, "-3", "6.6667"},
        {"receipt reversal from 0 takes the line price", bills::BillKindId::RK, Unaudit, Before{"0", "7"},
         {{"G", "2", "9", "18"}}, "-2", "9"},
        {"issue without a row creates it negative and without cost", bills::BillKindId::CK, Audit, std::nullopt,
         {{"G", "3", "99", "297"}}, "-3", nullptr, "商品"},
        {"issue keeps the cost and may go negative", bills::BillKindId::CK, Audit, Before{"2", "5"},
         {{"G", "3", "99", "297"}}, "-1", "5"},
        {"issue leaves a missing cost missing", bills::BillKindId::CK, Audit, Before{"4", nullptr},
         {{"G", "1", "99", "99"}}, "3", nullptr},
        {"issue reversal puts stock back at the same cost", bills::BillKindId::CK, Unaudit, Before{"2", "5"},
         {{"G", "3", "99", "297"}}, "5", "5"},
    };
    return c;
}

} // namespace

// Runs each case of the table through a real audit or un-audit of a stored bill, then compares the
// stock row and the bill's head with what the case expects.
TEST_F(PostingTest, RulesOverRealAuditsAndUnaudits)
{
    int n = 0;
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.what);
        ++n;
        const bool receipt = c.kind == bills::BillKindId::RK;
        // The case number, filled with zeros to five digits, keeps the bill codes apart: the first
        // case gets a code ending in -00001.
        const QString code = QStringLiteral("%1.20240101-%2").arg(receipt ? "RK" : "CK").arg(n, 5, 10, QChar('0'));
        // Each case has its own goods so one account set serves the table.
        const QString goods = QStringLiteral("G%1").arg(n);
        // A copy, because the goods code is replaced and the table is shared.
        std::vector<Line> lines = c.lines;
        // constData() points into this array, so the array is a named local that lives until the
        // case is done.
        const QByteArray goodsUtf8 = goods.toUtf8();
        for (Line &l : lines)
            l.code = goodsUtf8.constData();
        // Without a "before" no row is written, and the posting itself has to create it.
        if (c.before)
            setStock(conn, ck, goods, c.before->qty, c.before->price);
        // For an un-audit the bill is stored as already audited, without having been posted; the
        // "before" values stand for the stock after that earlier posting.
        insertBill(conn, code, receipt ? "RK" : "CK", ck, c.dir == Unaudit, lines);

        bills::AuditStoredBill(conn, c.kind, code, c.dir == PostDirection::Audit, bills::AuditOrigin::List, op);

        const StockRow r = stock(conn, ck, goods);
        // The values below mean nothing without a row, so a missing one ends the whole test here
        // and not just this case.
        ASSERT_TRUE(r.exists);
        EXPECT_EQ(r.qty.asDecimal(), D(c.qtyAfter)) << r.qty.asString().toStdString();
        // A null expectation demands that the cost is NULL; a cost of 0 would fail.
        if (c.priceAfter)
            EXPECT_EQ(r.price.asDecimal(), D(c.priceAfter)) << r.price.asString().toStdString();
        else
            EXPECT_TRUE(r.price.isNull()) << r.price.asString().toStdString();
        if (c.nameAfter) {
            EXPECT_EQ(r.name, QString::fromUtf8(c.nameAfter));
            EXPECT_EQ(r.kg, QStringLiteral("规格"));  // copied trimmed
        }
        // The state follows the direction, while the operator's name is written in both.
        EXPECT_EQ(headField(conn, code, "ISSH").asBool(), c.dir == Audit);
        EXPECT_EQ(headField(conn, code, "SHMAN").asString(), op);
    }
}

TEST_F(PostingTest, AuditThenUnauditRestoresEveryQuantity)
{
    setStock(conn, ck, "A", "10", "5");        // averages without rounding: cost comes back
    setStock(conn, ck, "B", "3", "2.5");       // rounds: quantity comes back exactly
    setStock(conn, ck, "C", "0", "7");         // held nothing: cost stays at the line price
    setStock(conn, "副仓库", "A", "1", "1");    // another warehouse is not touched
    // Goods A stands on two lines with others between them, so its second posting must build on
    // the result of the first. D has no stock row and is created by the receipt.
    insertBill(conn, "RK.1", "RK", ck, false,
               {{"A", "5", "8", "40"}, {"B", "3", "3.3333", "10"}, {"D", "1.5", "4", "6"},
                {"A", "2.5", "6", "15"}, {"C", "2", "11", "22"}});
    // B is issued far beyond its stock, and E has no row at all; neither may stop the audit.
    insertBill(conn, "CK.1", "CK", ck, false, {{"A", "7.25"}, {"B", "100"}, {"E", "3"}});

    bills::AuditStoredBill(conn, bills::BillKindId::RK, "RK.1", true, bills::AuditOrigin::List, op);
    bills::AuditStoredBill(conn, bills::BillKindId::CK, "CK.1", true, bills::AuditOrigin::List, op);
    // 10 + 5 + 2.5 − 7.25 = 10.25 for A, and 3 + 3 − 100 = −94 for B.
    EXPECT_EQ(stock(conn, ck, "A").qty.asDecimal(), D("10.25"));
    EXPECT_EQ(stock(conn, ck, "B").qty.asDecimal(), D("-94"));
    // The issue is taken back first, so the receipt's reversal meets the quantities the receipt
    // left. For A these are 17.5 at 6, worth 105; less 40 and 15 this is 50 over 10, the cost of 5
    // again.
    bills::AuditStoredBill(conn, bills::BillKindId::CK, "CK.1", false, bills::AuditOrigin::List, op);
    bills::AuditStoredBill(conn, bills::BillKindId::RK, "RK.1", false, bills::AuditOrigin::List, op);

    // A null price means here that the cost is not compared. C took the line price 11 when it held
    // nothing, and D was created at 4; both keep that cost when the reversal brings them back to
    // 0.
    const struct { const char *goods, *qty, *price; } after[] = {
        {"A", "10", "5"}, {"B", "3", nullptr}, {"C", "0", "11"}, {"D", "0", "4"}, {"E", "0", nullptr}};
    for (const auto &a : after) {
        SCOPED_TRACE(a.goods);
        const StockRow r = stock(conn, ck, a.goods);
        ASSERT_TRUE(r.exists);  // rows stay once posted
        EXPECT_EQ(r.qty.asDecimal(), D(a.qty));
        if (a.price) {
            EXPECT_EQ(r.price.asDecimal(), D(a.price));
        }
    }
    EXPECT_EQ(stock(conn, "副仓库", "A").qty.asDecimal(), D("1"));
    EXPECT_FALSE(headField(conn, "RK.1", "ISSH").asBool());
    EXPECT_EQ(headField(conn, "RK.1", "SHMAN").asString(), op);  // un-audit records, not clears
}

TEST_F(PostingTest, FailureOnTheLastLineLeavesNoTrace)
{
    conn.execute("CREATE EXCEPTION E_REFUSED 'stock row refused'");
    // The trigger makes the database refuse one goods code, which gives a failure at a chosen line
    // of the bill while the other lines are accepted.
    conn.execute("CREATE TRIGGER T_REFUSE FOR STOCKINFO BEFORE INSERT OR UPDATE AS BEGIN "
                 "IF (NEW.SPCODE = 'BAD') THEN EXCEPTION E_REFUSED; END");
    setStock(conn, ck, "A", "10", "5");
    setStock(conn, ck, "HUGE", "1", "1");

    // A database refusal, and a cost that no NUMERIC(18,4) can hold ((1 + 99999999999) / 0.0001).
    const struct { const char *code; Line last; } failures[] = {
        {"RK.BAD", {"BAD", "1", "1", "1"}},
        {"RK.OVER", {"HUGE", "-0.9999", "1", "99999999999"}},
    };
    // Both bills start from the same stock, so the second round also relies on the first having
    // left A at 10.
    for (const auto &f : failures) {
        SCOPED_TRACE(f.code);
        // Two good lines come before the failing one. By then A has been posted and NEW created,
        // so there is real work that must be undone. For HUGE the cost would be 10^11 / 0.0001 =
        // 10^15, above the column's limit of about 9.2 × 10^14.
        insertBill(conn, f.code, "RK", ck, false, {{"A", "5", "8", "40"}, {"NEW", "1", "2", "2"}, f.last});
        // The two failures arise in different places, so the kind of exception is left open; what
        // counts is the state afterwards.
        EXPECT_ANY_THROW(bills::AuditStoredBill(conn, bills::BillKindId::RK, f.code, true, bills::AuditOrigin::List, op));
        EXPECT_FALSE(headField(conn, f.code, "ISSH").asBool());
        EXPECT_EQ(headField(conn, f.code, "SHMAN").asString(), QString());
        const StockRow a = stock(conn, ck, "A");
        EXPECT_EQ(a.qty.asDecimal(), D("10"));
        EXPECT_EQ(a.price.asDecimal(), D("5"));
        EXPECT_FALSE(stock(conn, ck, "NEW").exists);
        EXPECT_EQ(stock(conn, ck, "HUGE").qty.asDecimal(), D("1"));
    }
}

TEST_F(PostingTest, StoredStateGuardsPostNothing)
{
    setStock(conn, ck, "A", "10", "5");
    // Stored as audited without a posting, so stock remains at 10 and a repeated audit that did
    // post would show as 15.
    insertBill(conn, "RK.DONE", "RK", ck, true, {{"A", "5", "8", "40"}});
    insertBill(conn, "RK.OPEN", "RK", ck, false, {{"A", "5", "8", "40"}});
    insertBill(conn, "CK.OPEN", "CK", ck, false, {{"A", "5"}});

    // Each row names a bill, the wrong request for it and the reason expected. In the last one the
    // code does exist, but as an issue: the kind is part of the lookup, so it counts as not found.
    const struct
    {
        const char *code;
        bills::BillKindId kind;
        PostDirection dir;
        BillStateError::Reason why;
    } guards[] = {
        {"RK.DONE", bills::BillKindId::RK, Audit, BillStateError::Reason::AlreadyAudited},
        {"RK.OPEN", bills::BillKindId::RK, Unaudit, BillStateError::Reason::NotAudited},
        {"RK.GONE", bills::BillKindId::RK, Audit, BillStateError::Reason::NotFound},
        {"CK.OPEN", bills::BillKindId::RK, Audit, BillStateError::Reason::NotFound},  // an issue is no receipt
    };
    for (const auto &g : guards) {
        SCOPED_TRACE(g.code);
        // Caught by hand, since the reason and the message are checked as well as the type.
        // Another type of exception is not caught and fails the test.
        try {
            bills::AuditStoredBill(conn, g.kind, g.code, g.dir == PostDirection::Audit, bills::AuditOrigin::List, op);
            ADD_FAILURE() << "posted";
        } catch (const BillStateError &e) {
            EXPECT_EQ(e.reason(), g.why);
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(g.code)));
        }
        EXPECT_EQ(stock(conn, ck, "A").qty.asDecimal(), D("10"));
    }
    // A refused audit must not enter the operator either.
    EXPECT_EQ(headField(conn, "RK.DONE", "SHMAN").asString(), QString());
}

TEST_F(PostingTest, BillAuditedByAnotherConnectionMeanwhilePostsOnce)
{
    setStock(conn, ck, "A", "10", "5");
    insertBill(conn, "RK.1", "RK", ck, false, {{"A", "5", "8", "40"}});
    insertBill(conn, "RK.2", "RK", ck, false, {{"A", "1", "5", "5"}});
    // A second connection plays another workstation at work on the same account set.
    db::Connection other;
    other.open(params);

    // Already committed elsewhere: the stale list's audit is refused.
    bills::AuditStoredBill(other, bills::BillKindId::RK, "RK.1", true, bills::AuditOrigin::List, QStringLiteral("李四"));
    EXPECT_THROW(bills::AuditStoredBill(conn, bills::BillKindId::RK, "RK.1", true, bills::AuditOrigin::List, op),
                 BillStateError);
    // 10 + 5 is posted once; a second posting would give 20. The name of the first auditor also
    // stays.
    EXPECT_EQ(stock(conn, ck, "A").qty.asDecimal(), D("15"));
    EXPECT_EQ(headField(conn, "RK.1", "SHMAN").asString(), QStringLiteral("李四"));

    // Still in flight elsewhere: this audit waits, then finds the bill audited and posts nothing.
    lztest::ReopenWithoutLockTimeLimit(conn);
    // With this transaction open, the audit that follows on the same connection stays uncommitted
    // and keeps its hold on the bill until the helper below commits.
    db::Transaction tr(other);
    bills::AuditStoredBill(other, bills::BillKindId::RK, "RK.2", true, bills::AuditOrigin::List, QStringLiteral("李四"));
    std::optional<BillStateError::Reason> why;
    std::string unexpected;
    // The helper gets the open transaction, the id of the connection expected to wait, and the
    // audit to run there; false means that no wait took place. Outcomes are carried out in
    // variables and checked after the call. The id is read after the reopening, so it belongs to
    // the connection in use.
    EXPECT_TRUE(lztest::CommitWhileWaitedFor(tr, lztest::AttachmentId(conn), [&] {
        try {
            bills::AuditStoredBill(conn, bills::BillKindId::RK, "RK.2", true, bills::AuditOrigin::List, op);
        } catch (const BillStateError &e) {
            why = e.reason();
        } catch (const std::exception &e) {
            unexpected = e.what();
        }
    })) << "the audit did not wait for the one in flight";
    EXPECT_EQ(unexpected, "");
    // An empty optional must not be dereferenced, so the test stops here if the audit was not
    // refused.
    ASSERT_TRUE(why.has_value());
    EXPECT_EQ(*why, BillStateError::Reason::AlreadyAudited);
    // RK.2 adds 1 to the 15 left by RK.1; a double posting would give 17.
    EXPECT_EQ(stock(conn, ck, "A").qty.asDecimal(), D("16"));
}

TEST_F(PostingTest, PostingWaitsForAnotherUncommittedPostingAndCountsIt)
{
    setStock(conn, ck, "A", "100", "5");
    insertBill(conn, "RK.1", "RK", ck, false, {{"A", "10", "5", "50"}});
    lztest::ReopenWithoutLockTimeLimit(conn);
    db::Connection other;
    other.open(params);
    db::Transaction tr(other);
    // Posts one line directly, without a bill, and leaves it uncommitted: 3 more of A that the
    // waiting audit cannot see yet but has to count.
    inventory::PostStockLine(other, {ck, "A", "商品", "", "", "", "", "", D("3"), D("5"), D("15")},
                             inventory::StockRule::Receipt);
    std::string error;
    EXPECT_TRUE(lztest::CommitWhileWaitedFor(tr, lztest::AttachmentId(conn), [&] {
        try {
            // One attempt only: reading the row unlocked would meet an update conflict here.
            bills::AuditStoredBill(conn, bills::BillKindId::RK, "RK.1", true, bills::AuditOrigin::List, op, 1);
        } catch (const std::exception &e) {
            error = e.what();
        }
    })) << "the audit did not wait for the other posting";
    EXPECT_EQ(error, "");
    // 100 + 3 + 10. If the audit had calculated from the quantity before the other posting, the
    // result would be 110.
    EXPECT_EQ(stock(conn, ck, "A").qty.asDecimal(), D("113"));
}

TEST_F(PostingTest, LockHeldTooLongFailsCleanlyAfterRetries)
{
    setStock(conn, ck, "A", "10", "5");
    // B comes first and can be posted; the audit meets the lock at A. That B has no row afterwards
    // shows that the posted line was undone too.
    insertBill(conn, "RK.1", "RK", ck, false, {{"B", "1", "1", "1"}, {"A", "5", "8", "40"}});
    db::ConnectParams p = params;
    // With a limit of one second the waits end by themselves, so two attempts keep the test short.
    p.lockTimeoutSeconds = 1;
    db::Connection other;
    other.open(p);
    {
        // The inner block bounds the lock: holder is destroyed at its end, which must happen
        // before the last audit.
        db::Transaction holder(conn);
        // WITH LOCK holds the row until the transaction ends, though nothing is changed in it.
        conn.execute("SELECT SPQTY FROM STOCKINFO WHERE SPCODE='A' WITH LOCK");
        try {
            bills::AuditStoredBill(other, bills::BillKindId::RK, "RK.1", true, bills::AuditOrigin::List, op, 2);
            ADD_FAILURE() << "audited through a held lock";
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.isConflict());
            // The number in the message is the count of attempts passed to the call, which shows
            // that the conflict was tried again before it was reported.
            EXPECT_TRUE(e.message().contains(QStringLiteral("尝试 2 次"))) << e.message().toStdString();
        }
    }
    EXPECT_FALSE(headField(conn, "RK.1", "ISSH").asBool());
    EXPECT_FALSE(stock(conn, ck, "B").exists);
    // The lock is gone: it goes through.
    bills::AuditStoredBill(other, bills::BillKindId::RK, "RK.1", true, bills::AuditOrigin::List, op);
    EXPECT_EQ(stock(conn, ck, "A").qty.asDecimal(), D("15"));
}

// Two threads audit receipts and issues that all touch the same stock row, each over its own
// connection to a real server. Whatever the interleaving, every posting must count.
TEST(PostingLan, ConcurrentAuditsOnOneStockRowBothCount)
{
    lztest::AuditRulesScope wired;
    lztest::TempAppDir app;
    lztest::FbServer server;
    const QString file = server.instDir() + QStringLiteral("/data/LAN.FDB");
    // The account set is made locally, then copied to the server's directory and handed over to
    // it; without either step no connection below could work, hence the assertions.
    ASSERT_TRUE(QFile::copy(app.makeAccountSet(QStringLiteral("LAN")), file));
    ASSERT_TRUE(lztest::GiveToServer(file));
    db::ConnectParams p;
    p.server = QStringLiteral("127.0.0.1");
    p.port = QString::number(server.port());
    p.database = file;
    p.password = server.password();
    const QString ck = QStringLiteral("主仓库");

    constexpr int kBills = 25;
    {
        // The block closes the setup connection before the threads start.
        db::Connection setup;
        setup.open(p);
        setStock(setup, ck, "G", "100", "5");
        // Bill 0 of each side posts goods N, which has no row yet: both sides create it at once.
        // The others post one line of G each, so a read-then-write that is not locked would
        // soon overwrite the other side's committed posting.
        for (int i = 0; i < kBills; ++i) {
            const bool first = i == 0;
            // All receipts of G come in at 5, the cost of the stock, so the average stays at 5 in
            // whatever order the threads get through and can be checked exactly.
            insertBill(setup, QStringLiteral("RK.%1").arg(i), "RK", ck, false,
                       {first ? Line{"N", "1.5", "5", "7.5"} : Line{"G", "3", "5", "15"}});
            insertBill(setup, QStringLiteral("CK.%1").arg(i), "CK", ck, false,
                       {first ? Line{"N", "0.5"} : Line{"G", "1.25"}});
        }
    }

    // One entry for each thread, written by that thread alone and read after both joins, so no
    // lock is needed.
    std::string errors[2];
    auto side = [&](int s) {
        // An exception that leaves a thread's function ends the whole program, so it is caught
        // here and kept as text for the main thread to check.
        try {
            db::Connection c;
            c.open(p);
            for (int i = 0; i < kBills; ++i)
                bills::AuditStoredBill(c, s == 0 ? bills::BillKindId::RK : bills::BillKindId::CK,
                                       QStringLiteral("%1.%2").arg(s == 0 ? "RK" : "CK").arg(i), true,
                                       bills::AuditOrigin::List, s == 0 ? QStringLiteral("甲") : QStringLiteral("乙"));
        } catch (const std::exception &e) {
            errors[s] = e.what();
        }
    };
    std::thread a(side, 0), b(side, 1);
    a.join();
    b.join();
    EXPECT_EQ(errors[0], "");
    EXPECT_EQ(errors[1], "");

    db::Connection check;
    check.open(p);
    // G: 100 + 24 × (3 − 1.25); N: 1.5 − 0.5.
    const StockRow g = stock(check, ck, "G");
    // In come 24 × 3 = 72 and out go 24 × 1.25 = 30, so a single lost posting would show.
    EXPECT_EQ(g.qty.asDecimal(), D("142"));
    EXPECT_EQ(g.price.asDecimal(), D("5"));  // every receipt came at the row's own cost
    EXPECT_EQ(stock(check, ck, "N").qty.asDecimal(), D("1"));
    // IS NOT TRUE also counts bills whose state is NULL. Receipts and issues share this table, so
    // 0 covers the bills of both threads.
    EXPECT_EQ(check.scalar("SELECT COUNT(*) FROM RKBILL WHERE ISSH IS NOT TRUE").asInt(), 0);
}
