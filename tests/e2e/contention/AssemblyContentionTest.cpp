// Eight workstations assembling products on one private Firebird server over loopback TCP, each
// on a connection of its own, all started together, each the same number of commands (with an
// operator's short pause between two): they save, edit-save, delete, audit and un-audit
// assemblies of three products from five components kept in two warehouses, which every
// workstation takes from, and now and then take products apart into those components again, all
// through the program's bill store and audit. The workstations really met: they all ran at once
// and the engine counted lock waits or update conflicts among them. Nothing may fail (a
// workstation told to try again later, as a busy machine makes the program say now and then,
// gives the command again, as an operator does), and afterwards every stock row holds exactly the
// signed sum of the audited lines that post to it, the components still at the one cost they came
// at. Nothing here depends on how fast the machine is.
#include "support/rules/Audits.h"
#include "support/rules/FbServer.h"
#include "support/rules/LockWaits.h"
#include "support/rules/TryAgain.h"
#include "support/rules/TestEnv.h"

#include "core/rules/AuditFrame.h"
#include "core/rules/BillStore.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QMap>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using bills::BillKindId;
using db::Decimal4;

constexpr int kWorkstations = 8;
constexpr int kOperations = 80;  // per workstation
const char *const kWarehouses[] = {"原料一仓", "原料二仓"};
const char *const kProductWarehouse = "成品仓";
constexpr int kComponents = 5;
constexpr int kProducts = 3;

// Every component comes and goes at its one price, so its moving average stays exactly that.
Decimal4 componentPrice(int c)
{
    return Decimal4::fromString(QStringLiteral("%1.2500").arg(3 + c));
}

void openingStock(db::Connection &conn)
{
    // The goods' records, components and products: a bill that moves stock names only goods that
    // exist.
    for (int c = 0; c < kComponents; ++c)
        conn.execute(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES (:c, :n)"),
                     {{QStringLiteral("c"), QStringLiteral("C%1").arg(c)}, {QStringLiteral("n"), QStringLiteral("部件%1").arg(c)}});
    for (int p = 0; p < kProducts; ++p)
        conn.execute(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES (:c, :n)"),
                     {{QStringLiteral("c"), QStringLiteral("P%1").arg(p)}, {QStringLiteral("n"), QStringLiteral("成品%1").arg(p)}});
    for (const char *w : kWarehouses) {
        bills::BillDocument doc;
        doc.kind = BillKindId::RK;
        doc.setHead(QStringLiteral("DDATE"), QDate::currentDate());
        doc.setHead(QStringLiteral("CKNAME"), QString::fromUtf8(w));
        doc.setHead(QStringLiteral("INOUTTYPE"), QStringLiteral("期初"));
        for (int c = 0; c < kComponents; ++c) {
            bills::BillLine l;
            l.sh = c + 1;
            const Decimal4 q = Decimal4::fromInt(100000);
            l.values = {{QStringLiteral("SPCODE"), QStringLiteral("C%1").arg(c)},
                        {QStringLiteral("SPNAME"), QStringLiteral("部件%1").arg(c)},
                        {QStringLiteral("SPQTY"), q},
                        {QStringLiteral("SPPRICE"), componentPrice(c)},
                        {QStringLiteral("SPMONEY"), componentPrice(c) * q}};
            doc.lines.push_back(std::move(l));
        }
        bills::InsertBill(conn, doc, QStringLiteral("admin"));
        bills::AuditStoredBill(conn, doc.kind, doc.code, true, bills::AuditOrigin::List, QStringLiteral("admin"));
    }
}

struct Tally
{
    int ops = 0, saves = 0, edits = 0, deletes = 0, audits = 0, unaudits = 0, failures = 0;
    int again = 0;  // commands given again after the program's "try again later"
    qint64 maxMs = 0;
    qint64 began = 0, ended = 0;  // milliseconds since the epoch
    lztest::LockWaits met;        // what its attachment met of the others', as the engine counted it
    QStringList errors;
};

// One workstation: its own connection, its own drafts and audited bills.
class Workstation
{
public:
    Workstation(const db::ConnectParams &p, int index) : m_index(index), m_rand(quint32(104729 * (index + 1)))
    {
        m_conn.open(p);
    }

    void run(int operations)
    {
        tally.began = QDateTime::currentMSecsSinceEpoch();
        for (int done = 0; done < operations; ++done) {
            // Mostly audits and un-audits, where the shared components meet; the saves of all
            // eight draw codes of the same two series.
            const int r = int(m_rand.bounded(100));
            if (m_drafts.empty() || r < 12)
                timed("save", [&] { save(); });
            else if (r < 24)
                timed("edit", [&] { edit(); });
            else if (r < 30)
                timed("delete", [&] { remove(); });
            else if (r < 66 || m_audited.empty())
                timed("audit", [&] { audit(true); });
            else
                timed("unaudit", [&] { audit(false); });
            // An operator's pause between two commands; without one, eight workstations saving
            // several assemblies a second each would test how fast codes can be drawn, not stock.
            std::this_thread::sleep_for(std::chrono::milliseconds(10 + m_rand.bounded(30)));
        }
        tally.ended = QDateTime::currentMSecsSinceEpoch();
        tally.met = lztest::OwnLockWaits(m_conn);
    }

    Tally tally;

private:
    struct Bill
    {
        BillKindId kind;
        QString code;
    };

    // Told to try again later, the operator gives the command again.
    template <class F>
    void timed(const char *what, F &&op)
    {
        QElapsedTimer t;
        t.start();
        try {
            lztest::TryAgainWhileBusy(&tally.again, op);
        } catch (const std::exception &e) {
            ++tally.failures;
            tally.errors << QStringLiteral("workstation %1: %2 of %3 failed: %4")
                                .arg(m_index)
                                .arg(QLatin1String(what), m_current, QString::fromUtf8(e.what()));
        }
        ++tally.ops;
        tally.maxMs = std::max(tally.maxMs, t.elapsed());
    }

    // An assembly (mostly) or a disassembly of one product from one to five component lines, a
    // component possibly twice; the product worth its lines.
    bills::BillDocument document(BillKindId kind)
    {
        bills::BillDocument doc;
        doc.kind = kind;
        doc.setHead(QStringLiteral("DDATE"), QDate::currentDate());
        doc.setHead(QStringLiteral("BILLMAN"), QStringLiteral("经手人%1").arg(m_index));
        doc.setHead(QStringLiteral("CKNAME"), QString::fromUtf8(kProductWarehouse));
        const int p = int(m_rand.bounded(kProducts));
        doc.setHead(QStringLiteral("SPCODE"), QStringLiteral("P%1").arg(p));
        doc.setHead(QStringLiteral("SPNAME"), QStringLiteral("成品%1").arg(p));
        const Decimal4 qty = Decimal4::fromInt(1 + qint64(m_rand.bounded(5)));
        Decimal4 money;
        const int lines = 1 + int(m_rand.bounded(5));
        for (int i = 0; i < lines; ++i) {
            const int c = int(m_rand.bounded(kComponents));
            // Two decimals at most: price × quantity is then exact at four.
            const Decimal4 q = Decimal4::fromRaw(100 * (100 + qint64(m_rand.bounded(900))));
            bills::BillLine l;
            l.sh = i + 1;
            l.values = {{QStringLiteral("SPCODE"), QStringLiteral("C%1").arg(c)},
                        {QStringLiteral("SPNAME"), QStringLiteral("部件%1").arg(c)},
                        {QStringLiteral("SPQTY"), q},
                        {QStringLiteral("SPPRICE"), componentPrice(c)},
                        {QStringLiteral("SPMONEY"), componentPrice(c) * q},
                        {QStringLiteral("CKNAME"), QString::fromUtf8(kWarehouses[m_rand.bounded(2)])}};
            money += componentPrice(c) * q;
            doc.lines.push_back(std::move(l));
        }
        doc.setHead(QStringLiteral("SPQTY"), qty);
        doc.setHead(QStringLiteral("SPMONEY"), money);
        doc.setHead(QStringLiteral("SPPRICE"), money / qty);
        return doc;
    }

    BillKindId anyKind() { return m_rand.bounded(4) == 0 ? BillKindId::CX : BillKindId::ZZ; }
    size_t pick(size_t n) { return size_t(m_rand.bounded(quint32(n))); }
    QString who() const { return QStringLiteral("操作员%1").arg(m_index); }

    void save()
    {
        bills::BillDocument doc = document(anyKind());
        m_current = QStringLiteral("a new bill");
        bills::InsertBill(m_conn, doc, who());
        m_drafts.push_back({doc.kind, doc.code});
        ++tally.saves;
    }

    void edit()
    {
        const Bill &b = m_drafts[pick(m_drafts.size())];
        m_current = b.code;
        bills::BillDocument doc = document(b.kind);
        doc.code = b.code;
        bills::UpdateDraft(m_conn, doc, who());
        ++tally.edits;
    }

    void remove()
    {
        const size_t i = pick(m_drafts.size());
        m_current = m_drafts[i].code;
        bills::DeleteDraft(m_conn, m_drafts[i].kind, m_drafts[i].code);
        m_drafts.erase(m_drafts.begin() + long(i));
        ++tally.deletes;
    }

    // Audits a draft or un-audits an audited bill, as the program does.
    void audit(bool on)
    {
        std::vector<Bill> &from = on ? m_drafts : m_audited;
        std::vector<Bill> &to = on ? m_audited : m_drafts;
        const size_t i = pick(from.size());
        const Bill b = from[i];
        m_current = b.code;
        bills::AuditStoredBill(m_conn, b.kind, b.code, on, bills::AuditOrigin::List, who());
        from.erase(from.begin() + long(i));
        to.push_back(b);
        ++(on ? tally.audits : tally.unaudits);
    }

    int m_index;
    db::Connection m_conn;
    QRandomGenerator m_rand;
    std::vector<Bill> m_drafts, m_audited;
    QString m_current;
};

} // namespace

TEST(Contention, EightWorkstationsAssemblingFromSharedComponents)
{
    lztest::TempAppDir app;
    QString why;
    const std::unique_ptr<lztest::FbServer> server = lztest::TryStartServer(&why);
    if (!server)
        GTEST_SKIP() << "the private Firebird server cannot start here: " << why.toStdString();
    const db::ConnectParams p = lztest::ServeAccountSet(*server, app, QStringLiteral("ASSEMBLY"));
    // Every workstation audits as the program audits.
    lztest::AuditRulesScope wired;
    {
        db::Connection setup;
        setup.open(p);
        openingStock(setup);
    }

    // Every workstation connected first; then they start together.
    std::vector<std::unique_ptr<Workstation>> stations;
    for (int i = 0; i < kWorkstations; ++i)
        stations.push_back(std::make_unique<Workstation>(p, i));
    std::mutex m;
    std::condition_variable cv;
    bool go = false;
    std::vector<std::thread> threads;
    for (auto &s : stations)
        threads.emplace_back([&] {
            {
                std::unique_lock<std::mutex> g(m);
                cv.wait(g, [&] { return go; });
            }
            s->run(kOperations);
        });
    {
        std::lock_guard<std::mutex> g(m);
        go = true;
    }
    cv.notify_all();
    for (std::thread &t : threads)
        t.join();

    Tally all;
    qint64 lastBegan = 0, firstEnded = std::numeric_limits<qint64>::max();
    for (const auto &s : stations) {
        EXPECT_EQ(s->tally.ops, kOperations);
        lastBegan = std::max(lastBegan, s->tally.began);
        firstEnded = std::min(firstEnded, s->tally.ended);
        all.met.waits += s->tally.met.waits;
        all.met.conflicts += s->tally.met.conflicts;
        for (const QString &e : s->tally.errors)
            ADD_FAILURE() << e.toStdString();
        all.ops += s->tally.ops;
        all.saves += s->tally.saves;
        all.edits += s->tally.edits;
        all.deletes += s->tally.deletes;
        all.audits += s->tally.audits;
        all.unaudits += s->tally.unaudits;
        all.failures += s->tally.failures;
        all.again += s->tally.again;
        all.maxMs = std::max(all.maxMs, s->tally.maxMs);
    }
    std::printf("%d operations: %d saves, %d edit-saves, %d deletes, %d audits, %d un-audits; %lld lock waits "
                "and %lld update conflicts met; %d commands given again after \"try again later\"; slowest %lld ms\n",
                all.ops, all.saves, all.edits, all.deletes, all.audits, all.unaudits, all.met.waits,
                all.met.conflicts, all.again, all.maxMs);
    EXPECT_EQ(all.failures, 0);
    // Contention really happened: every workstation was still at work when the last one began,
    // and they waited for each other's rows.
    EXPECT_LT(lastBegan, firstEnded);
    EXPECT_GT(all.met.waits + all.met.conflicts, 0);

    // Every stock row: the signed sum of the audited lines that post to it.
    db::Connection check;
    check.open(p);
    db::Query expected(check, QStringLiteral(
        "SELECT W, C, SUM(Q) FROM ("
        " SELECT H.CKNAME AS W, L.SPCODE AS C, L.SPQTY AS Q"
        "   FROM RKBILL H JOIN RKBILL_2 L ON L.BILLCODE = H.BILLCODE WHERE H.ISSH IS TRUE"
        " UNION ALL SELECT CKNAME, SPCODE, SPQTY FROM SPZZ WHERE ISSH IS TRUE"
        " UNION ALL SELECT L.CKNAME, L.SPCODE, -L.SPQTY"
        "   FROM SPZZ H JOIN SPZZ_2 L ON L.BILLCODE = H.BILLCODE WHERE H.ISSH IS TRUE"
        " UNION ALL SELECT CKNAME, SPCODE, -SPQTY FROM SPCX WHERE ISSH IS TRUE"
        " UNION ALL SELECT L.CKNAME, L.SPCODE, L.SPQTY"
        "   FROM SPCX H JOIN SPCX_2 L ON L.BILLCODE = H.BILLCODE WHERE H.ISSH IS TRUE"
        ") GROUP BY W, C"));
    expected.open();
    expected.fetchAll();
    QMap<QString, Decimal4> sums;
    for (int r = 0; r < expected.recordCount(); ++r)
        sums[expected.value(r, 0).asString() + QLatin1Char('/') + expected.value(r, 1).asString()] =
            expected.value(r, 2).asDecimal();
    db::Query stock(check, QStringLiteral("SELECT CKNAME, SPCODE, SPQTY, SPPRICE FROM STOCKINFO ORDER BY CKNAME, SPCODE"));
    stock.open();
    stock.fetchAll();
    // Both component warehouses and the product warehouse: a row per goods posted there, and none
    // lost or made up.
    int products = 0;
    for (int r = 0; r < stock.recordCount(); ++r) {
        const QString key = stock.value(r, 0).asString() + QLatin1Char('/') + stock.value(r, 1).asString();
        SCOPED_TRACE(key.toStdString());
        const Decimal4 want = sums.value(key);
        EXPECT_EQ(stock.value(r, 2).asDecimal(), want)
            << stock.value(r, 2).asString().toStdString() << " != " << want.toString().toStdString();
        const QString code = stock.value(r, 1).asString();
        if (code.startsWith(QLatin1Char('C')))
            EXPECT_EQ(stock.value(r, 3).asDecimal(), componentPrice(code.mid(1).toInt()));
        else
            ++products;
    }
    EXPECT_EQ(stock.recordCount(), 2 * kComponents + products);
    EXPECT_EQ(products, kProducts);
    for (const auto &[key, sum] : sums.toStdMap())
        EXPECT_EQ(check.scalar(QStringLiteral("SELECT COUNT(*) FROM STOCKINFO WHERE CKNAME || '/' || SPCODE = :k"),
                               {{"k", key}})
                      .asInt(),
                  1)
            << key.toStdString() << " has no stock row";
    // Nothing half-done: no line without its head.
    for (const char *t : {"SPZZ", "SPCX"})
        EXPECT_EQ(check.scalar(QStringLiteral("SELECT COUNT(*) FROM %1_2 L WHERE NOT EXISTS "
                                              "(SELECT 1 FROM %1 H WHERE H.BILLCODE = L.BILLCODE)")
                                   .arg(QLatin1String(t)))
                      .asInt(),
                  0)
            << t;
}
