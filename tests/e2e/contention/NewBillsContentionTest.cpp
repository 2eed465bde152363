// Sixteen workstations on one private Firebird server over loopback TCP save new bills of one kind
// at the same moment, again and again: every save goes through on its first command (none is told
// to try again later), each bill under a code of its own, whole, and no save waited for another's
// commit. Nothing here depends on how fast the machine is.
#include "support/rules/FbServer.h"
#include "support/rules/LockWaits.h"
#include "support/rules/TestEnv.h"

#include "core/rules/BillStore.h"
#include "platform/db/Connection.h"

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
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(check.scalar(QStringLiteral("SELECT COUNT(*) FROM RKBILL")).asInt(), kWorkstations * kSaves);
    EXPECT_EQ(check.scalar(QStringLiteral("SELECT COUNT(DISTINCT BILLCODE || '') FROM RKBILL")).asInt(),
              kWorkstations * kSaves);
    // Each bill whole under its code.
    EXPECT_EQ(check.scalar(QStringLiteral("SELECT COUNT(*) FROM RKBILL H WHERE (SELECT COUNT(*) FROM RKBILL_2 L "
                                          "WHERE L.BILLCODE = H.BILLCODE) <> 2"))
                  .asInt(),
              0);
}
