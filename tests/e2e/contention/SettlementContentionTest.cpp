// Eight workstations on one private Firebird server over loopback TCP, each on a connection of its
// own and all started together, each do the same number of operations: save and audit receipts
// against the same ten deliveries (a line for what is outstanding when the receipt is entered, or
// for a few units), un-audit and delete some of their own, and enter advance receipts and daily
// expenses on the same three accounts. Each workstation enters its bills under a business day of
// its own: codes are drawn per day, and their drawing side by side is not what is tested here.
// Every audit either posts or is refused because it would settle more than a delivery's amount
// due (counted across every audited receipt at that moment); nothing else may fail (a workstation
// told to try again later, as a busy machine makes the program say now and then, gives the
// command again, as an operator does). The workstations really met: they all ran at once, the
// engine counted lock waits or update conflicts among them, and the amount due refused some
// audits. Afterwards no delivery is settled beyond its amount due, each one's settled amount is
// the sum of the audited receipt lines naming it, and every account's balance is its opening
// balance plus its audited movements. Nothing here depends on how fast the machine is.
#include "support/rules/Audits.h"
#include "support/rules/FbServer.h"
#include "support/rules/LockWaits.h"
#include "support/rules/TryAgain.h"
#include "support/rules/TestEnv.h"

#include "core/rules/AuditFrame.h"
#include "core/rules/BillStore.h"
#include "finance/rules/FinanceKinds.h"
#include "finance/rules/Ledgers.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/rules/Values.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

using bills::BillKindId;
using db::Decimal4;

constexpr int kWorkstations = 8;
constexpr int kOperations = 100;  // per workstation
constexpr int kDeliveries = 10;
const char *const kAccounts[] = {"B1", "B2", "B3"};

using lztest::D;

// What one workstation did.
struct Tally
{
    int ops = 0, audits = 0, refused = 0, unaudits = 0, deletes = 0, advances = 0, expenses = 0, failures = 0;
    int again = 0;  // commands given again after the program's "try again later"
    qint64 slowestMs = 0;
    qint64 began = 0, ended = 0;  // milliseconds since the epoch
    lztest::LockWaits met;        // what its attachment met of the others', as the engine counted it
    QStringList errors;
};

class Workstation
{
public:
    Workstation(const db::ConnectParams &p, int index) : m_index(index), m_rand(quint32(104729 * (index + 1)))
    {
        m_conn.open(p);
    }

    Tally run(int operations)
    {
        m_tally.began = QDateTime::currentMSecsSinceEpoch();
        for (int done = 0; done < operations; ++done) {
            const int r = int(m_rand.bounded(100));
            if (r < 70 || m_audited.empty())
                timed([&] { receipt(); });
            else if (r < 85)
                timed([&] { takeBack(); });
            else if (r < 93)
                timed([&] { moneyBill(BillKindId::RS); });
            else
                timed([&] { moneyBill(BillKindId::SZ); });
        }
        m_tally.ended = QDateTime::currentMSecsSinceEpoch();
        m_tally.met = lztest::OwnLockWaits(m_conn);
        return m_tally;
    }

private:
    template <class F>
    void timed(F &&op)
    {
        QElapsedTimer t;
        t.start();
        try {
            op();
        } catch (const std::exception &e) {
            ++m_tally.failures;
            m_tally.errors << QString::fromUtf8(e.what());
        }
        ++m_tally.ops;
        m_tally.slowestMs = std::max(m_tally.slowestMs, t.elapsed());
    }

    // Told to try again later, the operator gives the command again.
    template <class F>
    auto asOperator(F &&command)
    {
        return lztest::TryAgainWhileBusy(&m_tally.again, std::forward<F>(command));
    }

    const char *account() { return kAccounts[m_rand.bounded(3)]; }
    QDate day() const { return QDate::currentDate().addDays(-m_index); }
    QString op() const { return QStringLiteral("操作员%1").arg(m_index); }

    // A receipt of one to three deliveries, a few units each, into an account or from the
    // customer's advance balance; audited at once, or refused and deleted.
    void receipt()
    {
        bills::BillDocument d;
        d.kind = BillKindId::SK;
        d.setHead("DDATE", day());
        d.setHead("CUSCODE", QStringLiteral("K1"));
        d.setHead("BANKCODE", QString::fromLatin1(account()));
        d.setHead("YSYF", m_rand.bounded(5) == 0);
        Decimal4 total;
        const int lines = 1 + int(m_rand.bounded(3));
        for (int i = 0; i < lines; ++i) {
            bills::BillLine l;
            l.sh = i + 1;
            const QString delivery = QStringLiteral("XS.%1").arg(m_rand.bounded(kDeliveries));
            // What is outstanding now, as the picker proposes it; or a few units.
            Decimal4 amount = Decimal4::fromRaw(qint64(100 + m_rand.bounded(60000)));   // 0.01 .. 6.01
            if (m_rand.bounded(12) == 0)
                amount = m_conn.scalar("SELECT YSMONEY - GETEDMONEY FROM BUSBILL WHERE BILLCODE=:c", {{"c", delivery}})
                             .asDecimal();
            l.values = {{"BUSBILLCODE", delivery},
                        {"BILLTYPE", QStringLiteral("销售送货单")},
                        {"GETEDMONEY", amount}};
            d.lines.push_back(l);
            total += amount;
        }
        d.setHead("BILLMONEY", total);
        const QString code = asOperator([&] { return bills::InsertBill(m_conn, d, op(), day()); });
        try {
            asOperator([&] { bills::AuditStoredBill(m_conn, BillKindId::SK, code, true, bills::AuditOrigin::List, op()); });
        } catch (const bills::AuditRefusal &) {
            ++m_tally.refused;
            asOperator([&] { bills::DeleteDraft(m_conn, BillKindId::SK, code); });
            return;
        }
        ++m_tally.audits;
        m_audited.push_back(code);
    }

    // Un-audits one of its receipts and deletes it: its settled amounts are free again.
    void takeBack()
    {
        const size_t i = size_t(m_rand.bounded(quint32(m_audited.size())));
        const QString code = m_audited[i];
        asOperator([&] { bills::AuditStoredBill(m_conn, BillKindId::SK, code, false, bills::AuditOrigin::List, op()); });
        ++m_tally.unaudits;
        asOperator([&] { bills::DeleteDraft(m_conn, BillKindId::SK, code); });
        ++m_tally.deletes;
        m_audited.erase(m_audited.begin() + long(i));
    }

    void moneyBill(BillKindId kind)
    {
        bills::BillDocument d;
        d.kind = kind;
        d.setHead("DDATE", day());
        if (kind == BillKindId::RS)
            d.setHead("CUSCODE", QStringLiteral("K1"));
        else
            d.setHead("SZTYPE", finance::kExpense);
        d.setHead("BANKCODE", QString::fromLatin1(account()));
        d.setHead("BILLMONEY", Decimal4::fromRaw(qint64(1 + m_rand.bounded(99999))));
        const QString code = asOperator([&] { return bills::InsertBill(m_conn, d, op(), day()); });
        asOperator([&] { bills::AuditStoredBill(m_conn, kind, code, true, bills::AuditOrigin::List, op()); });
        ++(kind == BillKindId::RS ? m_tally.advances : m_tally.expenses);
    }

    db::Connection m_conn;
    int m_index;
    QRandomGenerator m_rand;
    std::vector<QString> m_audited;
    Tally m_tally;
};

} // namespace

TEST(Contention, EightWorkstationsSettleTheSameTenDeliveries)
{
    lztest::TempAppDir app;
    QString why;
    const std::unique_ptr<lztest::FbServer> server = lztest::TryStartServer(&why);
    if (!server)
        GTEST_SKIP() << "the private Firebird server cannot start here: " << why.toStdString();
    const db::ConnectParams p = lztest::ServeAccountSet(*server, app, QStringLiteral("SETTLE"));

    // Every workstation audits as the program audits.
    lztest::AuditRulesScope wired;
    {
        db::Connection setup;
        setup.open(p);
        setup.execute("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE, YSMONEY, YFMONEY) VALUES ('K1', '客户', TRUE, 0, 0)");
        int n = 0;
        for (const char *b : kAccounts)
            setup.execute("INSERT INTO ZLBANK (BANKCODE, BANKNAME, BANKSTATE, INITMONEY, BANKMONEY) VALUES (:c, :c, TRUE, :i, 0)",
                          {{"c", QString::fromLatin1(b)}, {"i", Decimal4::fromInt(1000 * ++n)}});
        // Ten audited deliveries of 1,500.0001 each: enough to fill up within the minute.
        for (int i = 0; i < kDeliveries; ++i) {
            const QString code = QStringLiteral("XS.%1").arg(i);
            setup.execute("INSERT INTO BUSBILL (BILLCODE, DDATE, CUSCODE, CUSNAME, BILLMONEY, YHMONEY, YSMONEY, "
                          "GETEDMONEY, ISSH, ISOVER, BILLTYPE) VALUES (:c, CURRENT_DATE, 'K1', '客户', 1500.0001, 0, "
                          "1500.0001, 0, TRUE, FALSE, 'XS')",
                          {{"c", code}});
            finance::RecordDue(setup, finance::DueKind::Delivery, code);
        }
    }

    std::vector<Tally> tallies(kWorkstations);
    std::vector<std::thread> threads;
    std::mutex m;
    std::condition_variable cv;
    int connected = 0;
    QStringList startErrors;
    for (int i = 0; i < kWorkstations; ++i)
        threads.emplace_back([&, i] {
            std::unique_ptr<Workstation> w;
            try {
                w = std::make_unique<Workstation>(p, i);
            } catch (const std::exception &e) {
                std::lock_guard<std::mutex> g(m);
                startErrors << QString::fromUtf8(e.what());
            }
            {
                // Every workstation connected (or failed to); then they start together.
                std::unique_lock<std::mutex> g(m);
                ++connected;
                cv.notify_all();
                cv.wait(g, [&] { return connected == kWorkstations; });
            }
            if (w)
                tallies[size_t(i)] = w->run(kOperations);
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_TRUE(startErrors.isEmpty()) << startErrors.join('|').toStdString();

    Tally all;
    qint64 lastBegan = 0, firstEnded = std::numeric_limits<qint64>::max();
    for (const Tally &t : tallies) {
        EXPECT_EQ(t.ops, kOperations);
        lastBegan = std::max(lastBegan, t.began);
        firstEnded = std::min(firstEnded, t.ended);
        all.met.waits += t.met.waits;
        all.met.conflicts += t.met.conflicts;
        all.audits += t.audits;
        all.refused += t.refused;
        all.unaudits += t.unaudits;
        all.advances += t.advances;
        all.expenses += t.expenses;
        all.failures += t.failures;
        all.again += t.again;
        all.slowestMs = std::max(all.slowestMs, t.slowestMs);
        for (const QString &e : t.errors.mid(0, 3))
            ADD_FAILURE() << e.toStdString();
    }
    std::printf("%d receipts audited, %d refused at the amount due, %d taken back; %d advances, %d expenses; "
                "%lld lock waits and %lld update conflicts met; %d commands given again after \"try again later\"; "
                "slowest %lld ms\n",
                all.audits, all.refused, all.unaudits, all.advances, all.expenses, all.met.waits,
                all.met.conflicts, all.again, all.slowestMs);
    EXPECT_EQ(all.failures, 0);
    // Contention really happened: every workstation was still at work when the last one began,
    // they waited for each other's rows, and the limit was met.
    EXPECT_LT(lastBegan, firstEnded);
    EXPECT_GT(all.met.waits + all.met.conflicts, 0);
    EXPECT_GT(all.refused, 0);

    db::Connection check;
    check.open(p);
    // Every delivery: never beyond its amount due, settled by exactly its audited lines.
    db::Query d(check, "SELECT B.BILLCODE, B.YSMONEY, B.GETEDMONEY, B.ISOVER, F.GETEDMONEY, "
                       "(SELECT COALESCE(SUM(L.GETEDMONEY), 0) FROM SKFKBILL_2 L JOIN SKFKBILL H ON H.BILLCODE = L.BILLCODE "
                       " WHERE H.ISSH IS TRUE AND L.BUSBILLCODE = B.BILLCODE) "
                       "FROM BUSBILL B JOIN FINDUE F ON F.BILLCODE = B.BILLCODE AND F.KIND = 1 ORDER BY 1");
    d.open();
    ASSERT_EQ(d.recordCount(), kDeliveries);
    int full = 0;
    for (int r = 0; r < d.recordCount(); ++r) {
        SCOPED_TRACE(d.value(r, 0).asString().toStdString());
        const Decimal4 due = d.value(r, 1).asDecimal(), settled = d.value(r, 2).asDecimal();
        EXPECT_LE(settled, due);
        EXPECT_GE(settled, Decimal4());
        EXPECT_EQ(settled, d.value(r, 5).asDecimal());
        EXPECT_EQ(d.value(r, 4).asDecimal(), settled);
        EXPECT_EQ(d.value(r, 3).asBool(), settled == due);
        full += settled == due;
    }
    std::printf("%d of %d deliveries settled in full\n", full, kDeliveries);
    // Every account: opening balance plus its audited movements, in the account and in the ledger.
    db::Query a(check, "SELECT B.BANKCODE, COALESCE(B.BANKMONEY, 0), "
                       "(SELECT COALESCE(SUM(H.BILLMONEY), 0) FROM SKFKBILL H WHERE H.ISSH IS TRUE AND H.YSYF IS NOT TRUE "
                       " AND H.BANKCODE = B.BANKCODE) + "
                       "(SELECT COALESCE(SUM(Y.BILLMONEY), 0) FROM YSYFMONEY Y WHERE Y.ISSH IS TRUE AND Y.BANKCODE = B.BANKCODE) - "
                       "(SELECT COALESCE(SUM(S.BILLMONEY), 0) FROM SZBILL S WHERE S.ISSH IS TRUE AND S.BANKCODE = B.BANKCODE), "
                       "(SELECT COALESCE(SUM(M.AMOUNT), 0) FROM FINMOVE M WHERE M.BANKCODE = B.BANKCODE) "
                       "FROM ZLBANK B ORDER BY 1");
    a.open();
    ASSERT_EQ(a.recordCount(), 3);
    for (int r = 0; r < a.recordCount(); ++r) {
        SCOPED_TRACE(a.value(r, 0).asString().toStdString());
        EXPECT_EQ(a.value(r, 1).asDecimal(), a.value(r, 2).asDecimal());
        EXPECT_EQ(a.value(r, 3).asDecimal(), a.value(r, 2).asDecimal());
    }
    // The customer's advance balance: the advances less what receipts took from it.
    EXPECT_EQ(check.scalar("SELECT YSMONEY FROM ZLCUSTOM WHERE CUSCODE='K1'").asDecimal(),
              check.scalar("SELECT (SELECT COALESCE(SUM(BILLMONEY), 0) FROM YSYFMONEY WHERE ISSH IS TRUE) - "
                           "(SELECT COALESCE(SUM(BILLMONEY), 0) FROM SKFKBILL WHERE ISSH IS TRUE AND YSYF IS TRUE) "
                           "FROM RDB$DATABASE").asDecimal());
    // Nothing half-done: no receipt line without its head, no draft left behind.
    EXPECT_EQ(check.scalar("SELECT COUNT(*) FROM SKFKBILL_2 L WHERE NOT EXISTS "
                           "(SELECT 1 FROM SKFKBILL H WHERE H.BILLCODE = L.BILLCODE)").asInt(), 0);
    EXPECT_EQ(check.scalar("SELECT COUNT(*) FROM SKFKBILL WHERE ISSH IS NOT TRUE").asInt(), 0);
}
