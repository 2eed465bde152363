// Eight workstations on one private Firebird server over loopback TCP, each a process of its own
// (lz_contention_worker), started together, each save, edit-save, delete, audit and un-audit the
// same number of bills; every line of every bill falls on the same ten stock rows, and every
// purchase receipt and sales delivery advances the same purchase order or customer order. Three of
// them recompute the stock quantities every few operations in between, meeting first so that
// their recomputations run side by side and over everyone's postings. The workstations really met:
// they all ran at once and the engine counted lock waits or update conflicts among them. Nothing
// may fail (a workstation told to try again later, as a busy machine makes the program say now and
// then, gives the command again, as an operator does), and afterwards every stock row holds
// exactly the signed sum of the audited lines that post to it, at the one cost its receipts came
// at, and each order's delivered quantities exactly the sums of its audited receipts or
// deliveries: no progress lost or counted twice. Nothing here depends on how fast the machine is;
// its time-outs only keep a hang from running forever.
#include "support/rules/Audits.h"
#include "support/rules/FbServer.h"
#include "support/rules/TestEnv.h"

#include "core/rules/AuditFrame.h"
#include "core/rules/BillStore.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kWorkstations = 8;
constexpr int kOperations = 80;  // per workstation
// Workstations 0 .. kRecomputing-1 recompute after every kRecomputeInterval operations, together.
constexpr int kRecomputing = 3;
constexpr int kRecomputeInterval = 10;
// Hang guards: far beyond what the slowest machine needs.
constexpr int kReadyMs = 120000;
constexpr int kRunMs = 900000;
const char *const kWarehouses[] = {"一号仓", "二号仓"};
constexpr int kGoods = 5;

db::Decimal4 goodsPrice(int g)
{
    return db::Decimal4::fromString(QStringLiteral("%1.2500").arg(10 + g));
}

// Opening stock: one audited receipt per warehouse, 100,000 of each goods at its price, so the
// rows exist and no issue drives them below zero.
void openingStock(db::Connection &conn)
{
    // The goods' records: a bill that moves stock names only goods that exist.
    for (int g = 0; g < kGoods; ++g)
        conn.execute(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES (:c, :n)"),
                     {{QStringLiteral("c"), QStringLiteral("G%1").arg(g)}, {QStringLiteral("n"), QStringLiteral("商品%1").arg(g)}});
    for (const char *w : kWarehouses) {
        bills::BillDocument doc;
        doc.kind = bills::BillKindId::RK;
        doc.setHead(QStringLiteral("DDATE"), QDate::currentDate());
        doc.setHead(QStringLiteral("CKNAME"), QString::fromUtf8(w));
        doc.setHead(QStringLiteral("INOUTTYPE"), QStringLiteral("期初"));
        for (int g = 0; g < kGoods; ++g) {
            bills::BillLine l;
            l.sh = g + 1;
            const db::Decimal4 q = db::Decimal4::fromInt(100000);
            l.values = {{QStringLiteral("SPCODE"), QStringLiteral("G%1").arg(g)},
                        {QStringLiteral("SPNAME"), QStringLiteral("商品%1").arg(g)},
                        {QStringLiteral("SPQTY"), q},
                        {QStringLiteral("SPPRICE"), goodsPrice(g)},
                        {QStringLiteral("SPMONEY"), goodsPrice(g) * q}};
            doc.lines.push_back(std::move(l));
        }
        bills::InsertBill(conn, doc, QStringLiteral("admin"));
        bills::AuditStoredBill(conn, doc.kind, doc.code, true, bills::AuditOrigin::List, QStringLiteral("admin"));
    }
}

// One audited order of each kind, every goods once on it, far more ordered than will arrive: the
// purchase order of supplier S1 and the customer order of customer K1.
void orders(db::Connection &conn)
{
    for (bills::BillKindId kind : {bills::BillKindId::JD, bills::BillKindId::XD}) {
        bills::BillDocument doc;
        doc.kind = kind;
        doc.setHead(QStringLiteral("DDATE"), QDate::currentDate());
        const bool purchase = kind == bills::BillKindId::JD;
        doc.setHead(QStringLiteral("CUSCODE"), purchase ? QStringLiteral("S1") : QStringLiteral("K1"));
        for (int g = 0; g < kGoods; ++g) {
            bills::BillLine l;
            l.sh = g + 1;
            l.values = {{QStringLiteral("SPCODE"), QStringLiteral("G%1").arg(g)},
                        {QStringLiteral("SPQTY"), db::Decimal4::fromInt(1000000)}};
            doc.lines.push_back(std::move(l));
        }
        bills::InsertBill(conn, doc, QStringLiteral("admin"));
        bills::AuditStoredBill(conn, kind, doc.code, true, bills::AuditOrigin::List, QStringLiteral("admin"));
    }
}

struct Summary
{
    bool parsed = false;
    QMap<QString, qint64> counts;
    std::vector<std::pair<qint64, qint64>> recomputed;  // start and end, ms since the epoch
};

Summary parseSummary(const QString &out)
{
    Summary s;
    static const QRegularExpression line(QStringLiteral("^ops=.*$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(out);
    if (!m.hasMatch())
        return s;
    for (const QString &kv : m.captured(0).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList p = kv.split(QLatin1Char('='));
        if (p.size() == 2)
            s.counts[p[0]] = p[1].toLongLong();
    }
    s.parsed = true;
    static const QRegularExpression span(QStringLiteral("^recomputed (\\d+) (\\d+)$"), QRegularExpression::MultilineOption);
    for (auto it = span.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch sm = it.next();
        s.recomputed.emplace_back(sm.captured(1).toLongLong(), sm.captured(2).toLongLong());
    }
    return s;
}

} // namespace

TEST(Contention, EightWorkstationsOnTenStockRows)
{
    lztest::TempAppDir app;
    QString why;
    const std::unique_ptr<lztest::FbServer> server = lztest::TryStartServer(&why);
    if (!server)
        GTEST_SKIP() << "the private Firebird server cannot start here: " << why.toStdString();
    const db::ConnectParams p = lztest::ServeAccountSet(*server, app, QStringLiteral("CONTENTION"));
    // The opening stock and the orders audited as the program audits them.
    lztest::AuditRulesScope wired;
    {
        db::Connection setup;
        setup.open(p);
        openingStock(setup);
        orders(setup);
    }

    const QString worker = QCoreApplication::applicationDirPath() + QStringLiteral("/lz_contention_worker");
    ASSERT_TRUE(QFile::exists(worker)) << worker.toStdString();
    QTemporaryDir meeting;
    ASSERT_TRUE(meeting.isValid());
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int i = 0; i < kWorkstations; ++i) {
        auto proc = std::make_unique<QProcess>();
        QStringList args{p.port, p.database, p.password, QString::number(i), QString::number(kOperations)};
        if (i < kRecomputing)
            args << QString::number(kRecomputeInterval) << meeting.path() << QString::number(kRecomputing);
        proc->start(worker, args);
        ASSERT_TRUE(proc->waitForStarted(kReadyMs)) << proc->errorString().toStdString();
        procs.push_back(std::move(proc));
    }
    // Every workstation connected; then they start together.
    for (int i = 0; i < kWorkstations; ++i) {
        QProcess &proc = *procs[size_t(i)];
        const QDeadlineTimer deadline(kReadyMs);
        while (!proc.canReadLine() && proc.state() == QProcess::Running && !deadline.hasExpired())
            proc.waitForReadyRead(100);
        ASSERT_EQ(proc.readLine().trimmed(), QByteArray("ready"))
            << "workstation " << i << ": " << proc.readAllStandardError().toStdString();
    }
    for (auto &proc : procs) {
        proc->write("go\n");
        proc->waitForBytesWritten(kReadyMs);
        proc->closeWriteChannel();
    }
    // Every one's output is read as it comes, so that none of them stops at a full pipe.
    const QDeadlineTimer deadline(kRunMs);
    for (bool running = true; running && !deadline.hasExpired();) {
        running = false;
        for (auto &proc : procs)
            if (proc->state() != QProcess::NotRunning) {
                running = true;
                proc->waitForFinished(20);
            }
    }
    qint64 ops = 0, audits = 0, unaudits = 0, saves = 0, edits = 0, deletes = 0, recomputes = 0, slowest = 0;
    qint64 again = 0, waits = 0, conflicts = 0, lastBegan = 0, firstEnded = std::numeric_limits<qint64>::max();
    std::vector<std::vector<std::pair<qint64, qint64>>> recomputed;  // per workstation
    for (int i = 0; i < kWorkstations; ++i) {
        QProcess &proc = *procs[size_t(i)];
        if (proc.state() != QProcess::NotRunning) {
            proc.kill();  // by its PID
            proc.waitForFinished(5000);
            ADD_FAILURE() << "workstation " << i << " did not finish";
            continue;
        }
        const QString out = QString::fromUtf8(proc.readAllStandardOutput());
        const QString err = QString::fromUtf8(proc.readAllStandardError());
        SCOPED_TRACE("workstation " + std::to_string(i) + ": " + out.toStdString() + err.toStdString());
        // Operations over a second, and failures: shown whether or not the test passes.
        if (!err.isEmpty())
            std::printf("%s", err.toUtf8().constData());
        EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(proc.exitCode(), 0);
        const Summary s = parseSummary(out);
        ASSERT_TRUE(s.parsed);
        EXPECT_EQ(s.counts.value(QStringLiteral("failures"), -1), 0);
        EXPECT_EQ(s.counts.value(QStringLiteral("ops")), kOperations);
        ops += s.counts.value(QStringLiteral("ops"));
        audits += s.counts.value(QStringLiteral("audits"));
        unaudits += s.counts.value(QStringLiteral("unaudits"));
        saves += s.counts.value(QStringLiteral("saves"));
        edits += s.counts.value(QStringLiteral("edits"));
        deletes += s.counts.value(QStringLiteral("deletes"));
        recomputes += s.counts.value(QStringLiteral("recomputes"));
        again += s.counts.value(QStringLiteral("again"));
        waits += s.counts.value(QStringLiteral("waits"));
        conflicts += s.counts.value(QStringLiteral("conflicts"));
        lastBegan = std::max(lastBegan, s.counts.value(QStringLiteral("began")));
        firstEnded = std::min(firstEnded, s.counts.value(QStringLiteral("ended")));
        recomputed.push_back(s.recomputed);
        slowest = std::max(slowest, s.counts.value(QStringLiteral("maxms")));
        if (i < kRecomputing)
            EXPECT_EQ(s.counts.value(QStringLiteral("recomputes")), (kOperations - 1) / kRecomputeInterval);
    }
    // Recomputations that ran while another workstation's was under way.
    int overlapping = 0;
    qint64 recomputeMs = 0;
    for (size_t a = 0; a < recomputed.size(); ++a)
        for (const auto &x : recomputed[a]) {
            recomputeMs += x.second - x.first;
            bool met = false;
            for (size_t b = 0; b < recomputed.size() && !met; ++b)
                for (const auto &y : recomputed[b])
                    met = met || (b != a && x.first < y.second && y.first < x.second);
            overlapping += met;
        }
    std::printf("%lld operations: %lld saves, %lld edit-saves, %lld deletes, %lld audits, %lld un-audits, "
                "%lld recomputations (%d overlapping another, %lld ms on average); %lld lock waits and %lld "
                "update conflicts met; %lld commands given again after \"try again later\"; slowest %lld ms\n",
                ops, saves, edits, deletes, audits, unaudits, recomputes, overlapping,
                recomputes ? recomputeMs / recomputes : 0, waits, conflicts, again, slowest);
    // Contention really happened: every workstation was still at work when the last one began,
    // they waited for each other's rows, and recomputations ran side by side.
    EXPECT_LT(lastBegan, firstEnded);
    EXPECT_GT(waits + conflicts, 0);
    EXPECT_GT(overlapping, 0);

    // Every stock row: the signed sum of the audited lines, at its goods' price.
    db::Connection check;
    check.open(p);
    db::Query expected(check, QStringLiteral(
        "SELECT W, C, SUM(Q) FROM ("
        " SELECT H.CKNAME AS W, TRIM(L.SPCODE) AS C, IIF(H.BILLTYPE = 'RK', L.SPQTY, -L.SPQTY) AS Q"
        "   FROM RKBILL H JOIN RKBILL_2 L ON L.BILLCODE = H.BILLCODE WHERE H.ISSH IS TRUE"
        " UNION ALL SELECT H.INCK, TRIM(L.SPCODE), L.SPQTY"
        "   FROM DBBILL H JOIN DBBILL_2 L ON L.BILLCODE = H.BILLCODE WHERE H.ISSH IS TRUE"
        " UNION ALL SELECT H.OUTCK, TRIM(L.SPCODE), -L.SPQTY"
        "   FROM DBBILL H JOIN DBBILL_2 L ON L.BILLCODE = H.BILLCODE WHERE H.ISSH IS TRUE"
        " UNION ALL SELECT H.CKNAME, TRIM(L.SPCODE), IIF(H.BILLTYPE = 'JH', L.SPQTY, -L.SPQTY)"
        "   FROM BUSBILL H JOIN BUSBILL_2 L ON L.BILLCODE = H.BILLCODE WHERE H.ISSH IS TRUE"
        ") GROUP BY W, C ORDER BY W, C"));
    expected.open();
    QMap<QString, db::Decimal4> sums;
    for (int r = 0; r < expected.recordCount(); ++r)
        sums[expected.value(r, 0).asString() + QLatin1Char('/') + expected.value(r, 1).asString()] =
            expected.value(r, 2).asDecimal();
    db::Query stock(check, QStringLiteral("SELECT CKNAME, SPCODE, SPQTY, SPPRICE FROM STOCKINFO ORDER BY CKNAME, SPCODE"));
    stock.open();
    ASSERT_EQ(stock.recordCount(), 2 * kGoods);
    for (int r = 0; r < stock.recordCount(); ++r) {
        const QString key = stock.value(r, 0).asString() + QLatin1Char('/') + stock.value(r, 1).asString();
        SCOPED_TRACE(key.toStdString());
        ASSERT_TRUE(sums.contains(key));
        EXPECT_EQ(stock.value(r, 2).asDecimal(), sums.value(key)) << stock.value(r, 2).asString().toStdString()
                                                                   << " != " << sums.value(key).toString().toStdString();
        const int g = stock.value(r, 1).asString().mid(1).toInt();
        EXPECT_EQ(stock.value(r, 3).asDecimal(), goodsPrice(g));
    }
    // Each order: every line holds what the audited bills against it brought of its goods, the
    // head their sum; and they did bring something.
    db::Query progress(check, QStringLiteral(
        "SELECT O.BILLCODE, O.BILLDHQTY, OL.SPCODE, OL.SPDHQTY,"
        " (SELECT COALESCE(SUM(L.SPQTY), 0) FROM BUSBILL H JOIN BUSBILL_2 L ON L.BILLCODE = H.BILLCODE"
        "   WHERE H.DBILLCODE = O.BILLCODE AND H.ISSH IS TRUE AND L.SPCODE = OL.SPCODE)"
        " FROM DBILL O JOIN DBILL_2 OL ON OL.BILLCODE = O.BILLCODE ORDER BY O.BILLCODE, OL.SH"));
    progress.open();
    progress.fetchAll();
    ASSERT_EQ(progress.recordCount(), 2 * kGoods);
    QMap<QString, db::Decimal4> headTotals, lineSums;
    for (int r = 0; r < progress.recordCount(); ++r) {
        const QString order = progress.value(r, 0).asString();
        SCOPED_TRACE((order + QLatin1Char('/') + progress.value(r, 2).asString()).toStdString());
        EXPECT_EQ(progress.value(r, 3).asDecimal(), progress.value(r, 4).asDecimal())
            << progress.value(r, 3).asString().toStdString() << " != " << progress.value(r, 4).asString().toStdString();
        headTotals[order] = progress.value(r, 1).asDecimal();
        lineSums[order] += progress.value(r, 4).asDecimal();
    }
    for (auto it = headTotals.constBegin(); it != headTotals.constEnd(); ++it) {
        EXPECT_EQ(it.value(), lineSums.value(it.key())) << it.key().toStdString();
        EXPECT_GT(it.value(), db::Decimal4()) << it.key().toStdString();
    }
    std::printf("orders: %s\n", [&] {
        QStringList out;
        for (auto it = headTotals.constBegin(); it != headTotals.constEnd(); ++it)
            out << it.key() + QLatin1Char('=') + it.value().toString();
        return out.join(QLatin1Char(' ')).toStdString();
    }().c_str());

    // Nothing half-done: no line without its head.
    EXPECT_EQ(check.scalar("SELECT COUNT(*) FROM RKBILL_2 L WHERE NOT EXISTS "
                           "(SELECT 1 FROM RKBILL H WHERE H.BILLCODE = L.BILLCODE)").asInt(), 0);
    EXPECT_EQ(check.scalar("SELECT COUNT(*) FROM DBBILL_2 L WHERE NOT EXISTS "
                           "(SELECT 1 FROM DBBILL H WHERE H.BILLCODE = L.BILLCODE)").asInt(), 0);
    EXPECT_EQ(check.scalar("SELECT COUNT(*) FROM BUSBILL_2 L WHERE NOT EXISTS "
                           "(SELECT 1 FROM BUSBILL H WHERE H.BILLCODE = L.BILLCODE)").asInt(), 0);
}
