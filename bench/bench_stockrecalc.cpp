// The recomputation of stock quantities ("重新计算当前库存数量", inventory::RecomputeStockQuantities)
// over a million audited bill lines (the set of bench_summary, copied): it rebuilds the movement
// journal from the bills, each line table read once driven from its heads (a journal the triggers
// kept is only read and compared), and sets every stock row from it. Every stock row is wrong
// before each timed run. The floor, measured in the same run: one heads-first pass per line table
// that reads the line and head columns the recomputation reads, and nothing else. Then a run on a
// damaged journal (rows lost, changed and left over), which the recomputation repairs.
// Prints the load average, best and median of each side and, last, "ratio <x>": the
// recomputation's best over the floor's best.
#include "BenchBills.h"
#include "MovementSet.h"

#include "core/rules/BillKinds.h"
#include "core/rules/MovementJournal.h"
#include "inventory/rules/StockRecalc.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 3;

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

using benchbills::Stats;
using benchbills::stats;

// One statement per line table of the journaled kinds: its heads, and each head's lines by the
// index, every column the recomputation reads summed or compared, so that each is read.
QStringList floorSql(db::Connection &conn)
{
    QStringList out;
    QSet<QString> done;
    for (const journal::JournalPosting &p : journal::JournalPostings()) {
        const bills::BillKind &k = *p.kind;
        if (done.contains(k.headTable))
            continue;
        done.insert(k.headTable);
        auto has = [&](const QString &table, const char *column) {
            return conn.scalar("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :t AND "
                               "RDB$FIELD_NAME = :c",
                               {{"t", table}, {"c", QString::fromLatin1(column)}})
                       .asInt() > 0;
        };
        QStringList cols{QStringLiteral("COUNT(*)"), QStringLiteral("MAX(h.DDATE)"), QStringLiteral("MAX(h.BILLMAN)"),
                         QStringLiteral("SUM(l.SH)"), QStringLiteral("MAX(l.SPCODE)"), QStringLiteral("SUM(l.SPQTY)")};
        for (const char *c : {"BILLTYPE", "CKNAME", "INCK", "OUTCK", "CUSCODE", "CUSNAME", "DEPTID"})
            if (has(k.headTable, c))
                cols << QStringLiteral("MAX(h.%1)").arg(QLatin1String(c));
        for (const char *c : {"SPMONEY", "SPINMONEY", "SPDHQTY"})
            if (has(k.lineTable, c))
                cols << QStringLiteral("SUM(l.%1)").arg(QLatin1String(c));
        if (k.hasHeadStep)
            cols << QStringLiteral("MAX(l.CKNAME)");
        out << QStringLiteral("SELECT %1 FROM %2 h LEFT JOIN %3 l ON l.BILLCODE = h.BILLCODE")
                   .arg(cols.join(QStringLiteral(", ")), k.headTable, k.lineTable);
    }
    return out;
}

double runFloor(db::Connection &conn, const QStringList &sql)
{
    QElapsedTimer t;
    t.start();
    for (const QString &s : sql) {
        db::Query q(conn, s);
        q.open();
    }
    return msSince(t);
}

// Every stock row one more than it should be.
void damageStock(db::Connection &conn)
{
    conn.execute("UPDATE STOCKINFO SET SPQTY = COALESCE(SPQTY, 0) + 1");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString cached =
        movementset::cachedSet(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_summary_app/"));
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/recalc-XXXXXX"));
    const QString file = dir.filePath(QStringLiteral("RECALC.FDB"));
    if (!QFile::copy(cached, file)) {
        std::fprintf(stderr, "bench_stockrecalc: cannot copy the set\n");
        return 1;
    }
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    try {
        db::ConnectParams p;
        p.database = file;
        db::Connection conn;
        conn.open(p);
        const QStringList floors = floorSql(conn);
        const int64_t lines = conn.scalar("SELECT COUNT(*) FROM MOVEJOURNAL").asInt();
        const int64_t stockRows = conn.scalar("SELECT COUNT(*) FROM STOCKINFO").asInt();

        runFloor(conn, floors);  // warm up
        std::vector<double> floor, ours;
        int changed = 0;
        for (int r = 0; r < kRounds; ++r) {
            floor.push_back(runFloor(conn, floors));
            damageStock(conn);
            QElapsedTimer t;
            t.start();
            changed = inventory::RecomputeStockQuantities(conn);
            ours.push_back(msSince(t));
        }
        QElapsedTimer t;
        t.start();
        const int again = inventory::RecomputeStockQuantities(conn);
        const double nothing = msSince(t);

        // The journal damaged: rows lost, changed and left over; the recomputation makes it right.
        const QString before = conn.scalar("SELECT SUM(QTY) || '/' || COUNT(*) FROM MOVEJOURNAL").asString();
        {
            db::Transaction tr(conn);
            conn.execute("DELETE FROM MOVEJOURNAL WHERE KIND = 5 AND SH = 7");
            conn.execute("UPDATE MOVEJOURNAL SET QTY = QTY + 1 WHERE KIND = 3 AND SH = 9");
            conn.execute("INSERT INTO MOVEJOURNAL (BILLCODE, KIND, SH, STEP, ISSH, POSTSIGN) VALUES ('XS.0', 5, 999, 1, TRUE, -1)");
            tr.commit();
        }
        damageStock(conn);
        t.restart();
        inventory::RecomputeStockQuantities(conn);
        const double repair = msSince(t);
        const QString after = conn.scalar("SELECT SUM(QTY) || '/' || COUNT(*) FROM MOVEJOURNAL").asString();
        conn.close();

        const Stats f = stats(floor), o = stats(ours);
        std::printf("load average %s\n", qPrintable(benchbills::loadAverage()));
        std::printf("set: %lld journal rows of audited bills, %lld stock rows\n", static_cast<long long>(lines),
                    static_cast<long long>(stockRows));
        std::printf("floor, one heads-first pass per line table:    best %.0f ms, median %.0f ms\n", f.best, f.median);
        std::printf("recomputation, every stock row wrong:          best %.0f ms, median %.0f ms (%d rows changed)\n",
                    o.best, o.median, changed);
        std::printf("recomputation, nothing to change:              %.0f ms (%d rows changed)\n", nothing, again);
        std::printf("recomputation repairing a damaged journal:     %.0f ms (journal %s, after %s)\n", repair,
                    qPrintable(before), qPrintable(after));
        std::printf("ratio %.2f\n", o.best / f.best);
        return before == after ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_stockrecalc: %s\n", e.what());
        return 1;
    }
}
