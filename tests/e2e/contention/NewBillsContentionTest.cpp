// Sixteen workstations on one private Firebird server over loopback TCP save new bills of one kind
// at the same moment, again and again: every save goes through on its first command (none is told
// to try again later), each bill under a code of its own, whole, and no save waited for another's
// commit. The first bills naming a new partner, warehouse or goods, saved at once while another
// save holds its journal keys, all go through as well, each key made once. Nothing here depends
// on how fast the machine is.
#include "support/rules/FbServer.h"
#include "support/rules/LockWaits.h"
#include "support/rules/TestEnv.h"

#include "core/rules/BillStore.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

#include <QDate>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kWorkstations = 16;
constexpr int kSaves = 6;  // per workstation

bills::BillDocument otherReceipt(int workstation)
{
    bills::BillDocument d;
    d.kind = bills::BillKindId::RK;
    d.setHead(QStringLiteral("DDATE"), QDate::currentDate());
    d.setHead(QStringLiteral("CKNAME"), QStringLiteral("主仓"));
    d.setHead(QStringLiteral("BILLMAN"), QStringLiteral("经手人%1").arg(workstation));
    for (int sh = 1; sh <= 2; ++sh) {
        bills::BillLine l;
        l.sh = sh;
        l.values = {{QStringLiteral("SPCODE"), QStringLiteral("G1")},
                    {QStringLiteral("SPQTY"), db::Decimal4::fromInt(sh)},
                    {QStringLiteral("SPPRICE"), db::Decimal4::fromInt(3)},
                    {QStringLiteral("SPMONEY"), db::Decimal4::fromInt(3 * sh)}};
        d.lines.push_back(std::move(l));
    }
    return d;
}

} // namespace

TEST(Contention, SixteenWorkstationsSavingNewBillsOfOneKindAtOnceAllGoThrough)
{
    lztest::TempAppDir app;
    QString why;
    const std::unique_ptr<lztest::FbServer> server = lztest::TryStartServer(&why);
    if (!server)
        GTEST_SKIP() << "the private Firebird server cannot start here: " << why.toStdString();
    const db::ConnectParams p = lztest::ServeAccountSet(*server, app, QStringLiteral("NEWBILLS"));
    db::Connection check;
    check.open(p);
    check.execute(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES ('G1', '商品一')"));
    // A bill has named the goods and the warehouse before, so their journal keys stand (the first
    // bills naming new ones are the next case's).
    bills::BillDocument before = otherReceipt(kWorkstations);
    bills::InsertBill(check, before, QStringLiteral("操作员"));

    std::vector<std::unique_ptr<db::Connection>> conns;
    std::vector<qint64> waitsBefore;
    for (int w = 0; w < kWorkstations; ++w) {
        conns.push_back(std::make_unique<db::Connection>());
        conns.back()->open(p);  // the program's own lock time-out
        waitsBefore.push_back(lztest::OwnLockWaits(*conns.back()).waits);
    }
    std::vector<QStringList> codes(kWorkstations), errors(kWorkstations);
    std::mutex mu;
    std::condition_variable cv;
    int ready = 0;
    std::vector<std::thread> threads;
    for (int w = 0; w < kWorkstations; ++w)
        threads.emplace_back([&, w] {
            {
                // All start together.
                std::unique_lock<std::mutex> lock(mu);
                ++ready;
                cv.notify_all();
                cv.wait(lock, [&] { return ready == kWorkstations; });
            }
            for (int n = 0; n < kSaves; ++n) {
                try {
                    bills::BillDocument d = otherReceipt(w);
                    codes[size_t(w)] << bills::InsertBill(*conns[size_t(w)], d, QStringLiteral("操作员%1").arg(w));
                } catch (const std::exception &e) {
                    errors[size_t(w)] << QString::fromUtf8(e.what());
                }
            }
        });
    for (std::thread &t : threads)
        t.join();

    QSet<QString> all;
    qint64 waits = 0;
    for (int w = 0; w < kWorkstations; ++w) {
        EXPECT_TRUE(errors[size_t(w)].isEmpty()) << "workstation " << w << ": "
                                                 << errors[size_t(w)].join(QLatin1Char('\n')).toStdString();
        for (const QString &c : codes[size_t(w)])
            all.insert(c);
        waits += lztest::OwnLockWaits(*conns[size_t(w)]).waits - waitsBefore[size_t(w)];
    }
    EXPECT_EQ(all.size(), kWorkstations * kSaves);
    EXPECT_FALSE(all.contains(before.code));
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(check.scalar(QStringLiteral("SELECT COUNT(*) FROM RKBILL")).asInt(), kWorkstations * kSaves + 1);
    EXPECT_EQ(check.scalar(QStringLiteral("SELECT COUNT(DISTINCT BILLCODE || '') FROM RKBILL")).asInt(),
              kWorkstations * kSaves + 1);
    // Each bill whole under its code.
    EXPECT_EQ(check.scalar(QStringLiteral("SELECT COUNT(*) FROM RKBILL H WHERE (SELECT COUNT(*) FROM RKBILL_2 L "
                                          "WHERE L.BILLCODE = H.BILLCODE) <> 2"))
                  .asInt(),
              0);
}

namespace {

// A stock receipt of round `round`: its partner (named without a code), warehouse and goods are
// new to the set in that round.
bills::BillDocument firstReceipt(int round, int workstation)
{
    bills::BillDocument d;
    d.kind = bills::BillKindId::RK;
    d.setHead(QStringLiteral("DDATE"), QDate::currentDate());
    d.setHead(QStringLiteral("CUSNAME"), QStringLiteral("散客%1").arg(round));
    d.setHead(QStringLiteral("CKNAME"), QStringLiteral("新仓%1").arg(round));
    d.setHead(QStringLiteral("BILLMAN"), QStringLiteral("经手人%1").arg(workstation));
    bills::BillLine l;
    l.sh = 1;
    l.values = {{QStringLiteral("SPCODE"), QStringLiteral("N%1").arg(round)},
                {QStringLiteral("SPQTY"), db::Decimal4::fromInt(1)},
                {QStringLiteral("SPPRICE"), db::Decimal4::fromInt(2)},
                {QStringLiteral("SPMONEY"), db::Decimal4::fromInt(2)}};
    d.lines.push_back(std::move(l));
    return d;
}

} // namespace

// Round after round, every workstation saves at the same moment a bill naming a partner,
// warehouse and goods no bill has named before; in the first round another save holds the keys of
// the new ones (inserted, not committed) until the workstations wait for it. None gives up: a key
// another save is making is waited for, never a reason to try the whole save again and again. Each
// key row stands once, and every journal row names stored keys.
TEST(Contention, WorkstationsSavingTheFirstBillsNamingNewPartnersWarehousesAndGoodsAllGoThrough)
{
    constexpr int kRounds = 4;
    lztest::TempAppDir app;
    QString why;
    const std::unique_ptr<lztest::FbServer> server = lztest::TryStartServer(&why);
    if (!server)
        GTEST_SKIP() << "the private Firebird server cannot start here: " << why.toStdString();
    const db::ConnectParams p = lztest::ServeAccountSet(*server, app, QStringLiteral("NEWKEYS"));
    db::Connection check;
    check.open(p);
    for (int r = 0; r < kRounds; ++r)
        check.execute(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES (:c, '新品')"),
                      {{QStringLiteral("c"), QStringLiteral("N%1").arg(r)}});

    std::vector<std::unique_ptr<db::Connection>> conns;
    for (int w = 0; w < kWorkstations; ++w) {
        conns.push_back(std::make_unique<db::Connection>());
        conns.back()->open(p);
        // A wait for the holder ends with its commit, however busy the machine.
        lztest::ReopenWithoutLockTimeLimit(*conns.back());
    }
    // Another save holding the first round's keys: its bill inserted, not committed.
    db::Connection holder;
    holder.open(p);
    db::Transaction held(holder);
    holder.execute(QStringLiteral("INSERT INTO RKBILL (BILLCODE, BILLTYPE, DDATE, CUSNAME, CKNAME, ISSH) "
                                  "VALUES ('RK.HELD', 'RK', CURRENT_DATE, '散客0', '新仓0', FALSE)"));
    holder.execute(QStringLiteral("INSERT INTO RKBILL_2 (BILLCODE, SH, SPCODE, SPQTY) VALUES ('RK.HELD', 1, 'N0', 1)"));

    std::vector<QStringList> errors(kWorkstations);
    std::vector<int> saved(kWorkstations, 0);
    const auto saveAll = [&] {
        std::mutex mu;
        std::condition_variable cv;
        int ready = 0, round = 0, done = 0;
        std::vector<std::thread> threads;
        for (int w = 0; w < kWorkstations; ++w)
            threads.emplace_back([&, w] {
                for (int r = 0; r < kRounds; ++r) {
                    {
                        // Each round starts together.
                        std::unique_lock<std::mutex> lock(mu);
                        cv.wait(lock, [&] { return round == r; });
                        ++ready;
                        cv.notify_all();
                        cv.wait(lock, [&] { return ready >= (r + 1) * kWorkstations; });
                    }
                    try {
                        bills::BillDocument d = firstReceipt(r, w);
                        bills::InsertBill(*conns[size_t(w)], d, QStringLiteral("操作员%1").arg(w));
                        ++saved[size_t(w)];
                    } catch (const std::exception &e) {
                        errors[size_t(w)] << QString::fromUtf8(e.what());
                    }
                    std::unique_lock<std::mutex> lock(mu);
                    if (++done == (r + 1) * kWorkstations) {
                        ++round;
                        cv.notify_all();
                    }
                }
            });
        for (std::thread &t : threads)
            t.join();
    };
    EXPECT_TRUE(lztest::CommitWhileWaitedFor(held, lztest::AttachmentId(*conns[0]), saveAll))
        << "the workstations did not wait for the save holding the new keys";

    for (int w = 0; w < kWorkstations; ++w) {
        EXPECT_TRUE(errors[size_t(w)].isEmpty()) << "workstation " << w << ": "
                                                 << errors[size_t(w)].join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(saved[size_t(w)], kRounds) << "workstation " << w;
    }
    EXPECT_EQ(check.scalar(QStringLiteral("SELECT COUNT(*) FROM RKBILL")).asInt(), kWorkstations * kRounds + 1);
    // Each key once, whatever the keys' indices say.
    for (int r = 0; r < kRounds; ++r) {
        SCOPED_TRACE(r);
        const auto once = [&](const char *sql, const QString &text) {
            EXPECT_EQ(check.scalar(QString::fromLatin1(sql), {{QStringLiteral("t"), text}}).asInt(), 1)
                << sql << " " << text.toStdString();
        };
        once("SELECT COUNT(*) FROM MOVEKEYCUS WHERE CUSNAME || '' = :t", QStringLiteral("散客%1").arg(r));
        once("SELECT COUNT(*) FROM MOVEKEYCK WHERE CKNAME || '' = :t", QStringLiteral("新仓%1").arg(r));
        once("SELECT COUNT(*) FROM MOVEKEYSP WHERE SPCODE || '' = :t", QStringLiteral("N%1").arg(r));
    }
    // Every bill's journal row names the keys that stand.
    EXPECT_EQ(check.scalar(QStringLiteral("SELECT COUNT(*) FROM MOVEJOURNAL j WHERE j.BILLCODE STARTING WITH 'RK.' "
                                          "AND NOT (EXISTS (SELECT 1 FROM MOVEKEYSP k WHERE k.ID = j.GOODSID) "
                                          "AND EXISTS (SELECT 1 FROM MOVEKEYCK k WHERE k.ID = j.CKID) "
                                          "AND EXISTS (SELECT 1 FROM MOVEKEYCUS k WHERE k.ID = j.PARTNERID))"))
                  .asInt(),
              0);
    EXPECT_EQ(check.scalar(QStringLiteral("SELECT COUNT(*) FROM MOVEJOURNAL WHERE BILLCODE STARTING WITH 'RK.'")).asInt(),
              kWorkstations * kRounds + 1);
}
