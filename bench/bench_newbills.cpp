// New bills of one kind saved at once by 16 workstations over a LAN server while the machine is
// busy: 16 connections to a private Firebird server on loopback TCP, started together, each saving
// the same number of new purchase receipts (three lines each) through the bill store
// (bills::InsertBill: the code drawn as the next free one of the day, past every code another
// save holds), with busy loops on every core beside them. Against the floor: the same heads and
// lines inserted by the same connections at once under codes that never collide, as plain
// statements in a transaction each, nothing drawn or checked.
// Prints the load average beside the figures, per round the saves, the give-ups (a save the
// program answered "try again later") and the times, best and median of the rounds, and last
// "ratio <x>": the median round of the bill store over the median round of the floor.
#include "BareClient.h"

#include "core/rules/BillStore.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "support/rules/LockWaits.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kConnections = 16;
constexpr int kSaves = 20;  // per connection and round
constexpr int kRounds = 5;
constexpr int kGoods = 3;

using bareapi::best;
using bareapi::loadAverage;
using bareapi::median;
using bareapi::msSince;

const QString kWarehouse = QStringLiteral("主仓库");
const QString kSupplier = QStringLiteral("S1");

db::Decimal4 price(int g)
{
    return db::Decimal4::fromString(QStringLiteral("%1.50").arg(10 + g));
}

// A purchase receipt of three lines, as an editor hands it to the store.
bills::BillDocument receipt(int workstation)
{
    bills::BillDocument d;
    d.kind = bills::BillKindId::JH;
    d.setHead(QStringLiteral("DDATE"), QDate::currentDate());
    d.setHead(QStringLiteral("CKNAME"), kWarehouse);
    d.setHead(QStringLiteral("CUSCODE"), kSupplier);
    d.setHead(QStringLiteral("CUSNAME"), QStringLiteral("供应商一"));
    d.setHead(QStringLiteral("BILLMAN"), QStringLiteral("经手人%1").arg(workstation));
    db::Decimal4 total;
    for (int g = 0; g < kGoods; ++g) {
        const db::Decimal4 q = db::Decimal4::fromInt(2 + g);
        bills::BillLine l;
        l.sh = g + 1;
        l.values = {{QStringLiteral("SPCODE"), QStringLiteral("G%1").arg(g)},
                    {QStringLiteral("SPNAME"), QStringLiteral("商品%1").arg(g)},
                    {QStringLiteral("SPQTY"), q},
                    {QStringLiteral("SPPRICE"), price(g)},
                    {QStringLiteral("SPMONEY"), price(g) * q},
                    {QStringLiteral("JK"), db::Decimal4::fromInt(1)},
                    {QStringLiteral("JKPRICE"), price(g)}};
        total += price(g) * q;
        d.lines.push_back(std::move(l));
    }
    d.setHead(QStringLiteral("BILLMONEY"), total);
    return d;
}

// The floor's statements: the head with the columns the store writes, and a line.
const char *const kFloorHead =
    "INSERT INTO BUSBILL (BILLCODE, DDATE, CKNAME, CUSCODE, CUSNAME, BILLMAN, BILLMONEY, YHMONEY, YSMONEY, "
    "GETEDMONEY, ISOVER, OPERMAN, LASTDATE, ISSH, BILLTYPE, INPUTDATE, SHMAN, ISPRINT) VALUES (:C, CURRENT_DATE, :W, "
    ":S, '供应商一', :M, :T, 0, :T, 0, FALSE, '张三', :L, FALSE, 'JH', :L, '', FALSE)";
const char *const kFloorLine =
    "INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPQTY, SPPRICE, SPMONEY, JK, JKPRICE) "
    "VALUES (:C, :SH, :G, :N, :Q, :P, :A, 1, :P)";

void saveFloor(db::Connection &conn, const QString &code, int workstation)
{
    const bills::BillDocument d = receipt(workstation);
    db::Transaction tr(conn);
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    conn.execute(QString::fromUtf8(kFloorHead), {{QStringLiteral("C"), code},
                                                 {QStringLiteral("W"), kWarehouse},
                                                 {QStringLiteral("S"), kSupplier},
                                                 {QStringLiteral("M"), d.headValue(QStringLiteral("BILLMAN"))},
                                                 {QStringLiteral("T"), d.headValue(QStringLiteral("BILLMONEY"))},
                                                 {QStringLiteral("L"), now}});
    db::Query line(conn, QString::fromUtf8(kFloorLine));
    for (const bills::BillLine &l : d.lines) {
        line.setParam(QStringLiteral("C"), code);
        line.setParam(QStringLiteral("SH"), l.sh);
        line.setParam(QStringLiteral("G"), l.value(QStringLiteral("SPCODE")));
        line.setParam(QStringLiteral("N"), l.value(QStringLiteral("SPNAME")));
        line.setParam(QStringLiteral("Q"), l.value(QStringLiteral("SPQTY")));
        line.setParam(QStringLiteral("P"), l.value(QStringLiteral("SPPRICE")));
        line.setParam(QStringLiteral("A"), l.value(QStringLiteral("SPMONEY")));
        line.exec();
    }
    tr.commit();
}

// Every core spinning until the object goes: the busy machine the saves run beside.
class BusyLoops
{
public:
    BusyLoops()
    {
        const unsigned n = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i)
            m_threads.emplace_back([this] {
                volatile unsigned long x = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    x = x + 1;
            });
    }
    ~BusyLoops()
    {
        m_stop = true;
        for (std::thread &t : m_threads)
            t.join();
    }
    size_t count() const { return m_threads.size(); }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

struct Round
{
    double wallMs = 0;
    int saves = 0, giveUps = 0;
    std::vector<double> saveMs;
    QStringList firstGiveUps;
};

// One round: every connection runs `save(connection, workstation, n)` kSaves times, all starting
// together.
template <class Save>
Round runRound(std::vector<std::unique_ptr<db::Connection>> &conns, Save save)
{
    Round r;
    std::mutex mu;
    std::condition_variable cv;
    int ready = 0;
    bool go = false;
    std::vector<std::thread> threads;
    QElapsedTimer wall;
    for (int w = 0; w < kConnections; ++w)
        threads.emplace_back([&, w] {
            {
                std::unique_lock<std::mutex> lock(mu);
                ++ready;
                cv.notify_all();
                cv.wait(lock, [&] { return go; });
            }
            for (int n = 0; n < kSaves; ++n) {
                QElapsedTimer t;
                t.start();
                bool ok = true;
                QString why;
                try {
                    save(*conns[size_t(w)], w, n);
                } catch (const std::exception &e) {
                    ok = false;
                    why = QString::fromUtf8(e.what());
                }
                const double ms = msSince(t);
                std::lock_guard<std::mutex> lock(mu);
                r.saveMs.push_back(ms);
                if (ok) {
                    ++r.saves;
                } else {
                    ++r.giveUps;
                    if (r.firstGiveUps.size() < 3)
                        r.firstGiveUps << why;
                }
            }
        });
    {
        std::unique_lock<std::mutex> lock(mu);
        cv.wait(lock, [&] { return ready == kConnections; });
        go = true;
        wall.start();
    }
    cv.notify_all();
    for (std::thread &t : threads)
        t.join();
    r.wallMs = msSince(wall);
    return r;
}

void printRound(const char *what, int round, const Round &r)
{
    std::vector<double> s = r.saveMs;
    std::sort(s.begin(), s.end());
    std::printf("round %d %-6s %8.1f ms  saves %d  give-ups %d  per save: median %.1f ms, slowest %.1f ms  (load %s)\n",
                round, what, r.wallMs, r.saves, r.giveUps, s[s.size() / 2], s.back(), loadAverage().toUtf8().constData());
    for (const QString &why : r.firstGiveUps)
        std::printf("  gave up: %s\n", why.toUtf8().constData());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each round as it ends
    try {
        std::printf("load average before: %s\n", loadAverage().toUtf8().constData());
        bareapi::PrivateServer server;
        {
            db::Connection setup;
            setup.open(server.direct);
            for (int g = 0; g < kGoods; ++g)
                setup.execute(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES (:c, :n)"),
                              {{QStringLiteral("c"), QStringLiteral("G%1").arg(g)},
                               {QStringLiteral("n"), QStringLiteral("商品%1").arg(g)}});
        }
        std::vector<std::unique_ptr<db::Connection>> conns;
        for (int w = 0; w < kConnections; ++w) {
            conns.push_back(std::make_unique<db::Connection>());
            conns.back()->open(server.direct);  // the program's own lock time-out
        }
        std::vector<qint64> waitsBefore;
        for (auto &c : conns)
            waitsBefore.push_back(lztest::OwnLockWaits(*c).waits);

        BusyLoops busy;
        std::printf("%zu busy loops started; %d connections over loopback TCP, %d new purchase receipts each per "
                    "round\n",
                    busy.count(), kConnections, kSaves);
        std::vector<double> ours, floor;
        int saves = 0, giveUps = 0, floorSaves = 0;
        bareapi::alternate(
            kRounds,
            [&](int r) {
                const Round x = runRound(conns, [](db::Connection &c, int w, int) {
                    bills::BillDocument d = receipt(w);
                    bills::InsertBill(c, d, QStringLiteral("张三"));
                });
                printRound("store", r, x);
                ours.push_back(x.wallMs);
                saves += x.saves;
                giveUps += x.giveUps;
            },
            [&](int r) {
                const Round x = runRound(conns, [r](db::Connection &c, int w, int n) {
                    saveFloor(c, QStringLiteral("JH.FLOOR%1-%2-%3").arg(r).arg(w).arg(n), w);
                });
                printRound("floor", r, x);
                floor.push_back(x.wallMs);
                floorSaves += x.saves;
            });
        qint64 waits = 0;
        for (size_t w = 0; w < conns.size(); ++w)
            waits += lztest::OwnLockWaits(*conns[w]).waits - waitsBefore[w];
        db::Connection &check = *conns.front();
        const qint64 stored = check.scalar("SELECT COUNT(*) FROM BUSBILL WHERE BILLCODE STARTING WITH 'JH.2'").asInt();
        const qint64 distinct =
            check.scalar("SELECT COUNT(DISTINCT BILLCODE || '') FROM BUSBILL WHERE BILLCODE STARTING WITH 'JH.2'").asInt();
        const qint64 lines =
            check.scalar("SELECT COUNT(*) FROM BUSBILL_2 WHERE BILLCODE STARTING WITH 'JH.2'").asInt();
        for (auto &c : conns)
            c->close();

        std::printf("bill store: %d saves, %d give-ups over %d rounds; stored %lld bills under %lld codes with %lld "
                    "lines; lock waits met %lld\n",
                    saves, giveUps, kRounds, stored, distinct, lines, waits);
        std::printf("floor: %d saves\n", floorSaves);
        std::printf("a round, %d connections x %d saves: bill store median %.1f ms (best %.1f), floor median %.1f ms "
                    "(best %.1f)\n",
                    kConnections, kSaves, median(ours), best(ours), median(floor), best(floor));
        std::printf("load average after: %s\n", loadAverage().toUtf8().constData());
        std::printf("ratio %.3f\n", median(ours) / median(floor));
        return stored == distinct ? 0 : 1;  // give-ups are figures; a code stored twice is a fault
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_newbills: %s\n", e.what());
        return 1;
    }
}
