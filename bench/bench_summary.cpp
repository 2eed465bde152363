// The in/out/stock summary of one year over 1,000,000 audited bill lines (10,000 goods, 5
// warehouses; purchase receipts, sales deliveries, other receipts and issues, transfers and
// stocktaking) in an embedded account set: the real window's "生成报表" until its grid has painted
// the first page, against the best floor found for the same result in the same run: a bare
// GROUP BY over the movement journal on the Firebird client API, fetched to its last row, with the
// texts (keys, stock rows, goods records) read on their own at the same time on a second
// connection and joined, and the totals laid out as the summary's rows, in the program. Also today's statement straight over the bill tables (once:
// it runs for most of a minute), the window on the current month, and the peak memory of the
// window's process (the window runs in a process of its own, the floor after it).
// The set is built once with bulk inserts (the journal kept by its triggers) and cached under
// build/bench. Prints the load average, best and median of each side and, last, "ratio <x>": the
// window's best over the floor's best.
#include "BenchBills.h"
#include "BenchSets.h"
#include "MovementSet.h"

#include "core/Globals.h"
#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "inventory/Unit_InOutSum.h"
#include "inventory/rules/MovementStatements.h"
#include "platform/db/Connection.h"
#include "platform/ui/DataGrid.h"

#include <firebird/Interface.h>

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <future>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

using namespace Firebird;

namespace {

using movementset::cachedSet;

QString benchDir() { return QCoreApplication::applicationDirPath() + QStringLiteral("/"); }

double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }
using movementset::kGoods;
using movementset::kWarehouses;
// A year's GROUP BY here takes either about 2.1 s or about 3.1 s from one run to the next, on
// either side: five rounds let each side's best show the faster of the two.
constexpr int kRounds = 5;
const QDate kBegin(2025, 1, 1), kEnd(2025, 12, 31);

QString dateLiteral(const QDate &d)
{
    return QStringLiteral("DATE '%1'").arg(d.toString(Qt::ISODate));
}

// A statement of the summary with its period parameters written as date literals.
QString withPeriod(QString sql, const QStringList &begin, const QStringList &end, const QDate &from, const QDate &to)
{
    for (const QString &p : begin)
        sql.replace(QRegularExpression(QStringLiteral(":%1\\b").arg(p)), dateLiteral(from));
    for (const QString &p : end)
        sql.replace(QRegularExpression(QStringLiteral(":%1\\b").arg(p)), dateLiteral(to));
    return sql;
}

// Today's statement: the same summary straight from the bill tables.
QString billsSql()
{
    return withPeriod(inventory::InOutSumFromBillsSelect() + QStringLiteral(" WHERE 1=1"),
                      inventory::InOutSumFromBillsBeginParams(), inventory::InOutSumFromBillsEndParams(), kBegin, kEnd);
}

using benchsets::kReadTpb;

using benchsets::FetchAll;

// The floor: the journal's audited postings of the period totalled per warehouse key, goods key
// and posting by the database, on a second connection while keys, stock rows and goods records
// are read on the first; the summary's rows (each movement column, the totals, the current texts
// and stock) made here.
double runFloor(db::Connection &conn, db::Connection &side, int *rows)
{
    QElapsedTimer t;
    t.start();

    // The column of each (kind, step) of the summary, as the window's statement names them.
    const QString sel = inventory::InOutSumSelect();
    static const QRegularExpression cell(
        QStringLiteral("t\\.KIND = (\\d+) AND t\\.STEP = (\\d+) THEN t\\.Q ELSE 0 END\\) AS (\\w+)QTY"));
    std::map<std::pair<int, int>, int> columnOf;
    QStringList kinds;
    for (auto it = cell.globalMatch(sel); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int c = int(columnOf.size());
        columnOf[{m.captured(1).toInt(), m.captured(2).toInt()}] = c;
        if (!kinds.contains(m.captured(1)))
            kinds << m.captured(1);
    }
    struct Totals
    {
        std::vector<int64_t> qty, money;
        int64_t in = 0, inMoney = 0, out = 0, outMoney = 0;
    };
    std::unordered_map<int64_t, Totals> totals;
    const std::string grouped =
        QStringLiteral("SELECT CKID, GOODSID, KIND, STEP, POSTSIGN, SUM(COALESCE(QTY, 0)), SUM(COALESCE(AMOUNT, 0)) "
                       "FROM MOVEJOURNAL WHERE KIND IN (%1) AND ISSH = TRUE AND POSTSIGN <> 0 AND DDATE BETWEEN %2 AND "
                       "%3 GROUP BY 1, 2, 3, 4, 5")
            .arg(kinds.join(QStringLiteral(", ")), dateLiteral(kBegin), dateLiteral(kEnd))
            .toStdString();
    auto totalsDone = std::async(std::launch::async, [&] {
    IAttachment *att = side.attachment();
    ThrowStatusWrapper st(db::Connection::master()->getStatus());
    ITransaction *tra = att->startTransaction(&st, sizeof kReadTpb, kReadTpb);
    FetchAll(att, tra, st, grouped, [&](auto i64, auto i32, auto) {
        Totals &tt = totals[(int64_t(i32(0)) << 32) | uint32_t(i32(1))];
        if (tt.qty.empty()) {
            tt.qty.assign(columnOf.size(), 0);
            tt.money.assign(columnOf.size(), 0);
        }
        const int c = columnOf.at({i32(2), i32(3)});
        const int64_t q = i64(5), a = i64(6);
        tt.qty[size_t(c)] += q;
        tt.money[size_t(c)] += a;
        (i32(4) > 0 ? tt.in : tt.out) += q;
        (i32(4) > 0 ? tt.inMoney : tt.outMoney) += a;
    });
    tra->commit(&st);
    st.dispose();
    });
    IAttachment *att = conn.attachment();
    ThrowStatusWrapper st(db::Connection::master()->getStatus());
    ITransaction *tra = att->startTransaction(&st, sizeof kReadTpb, kReadTpb);
    std::unordered_map<int, QString> goodsKey, storeKey;
    FetchAll(att, tra, st, "SELECT ID, SPCODE FROM MOVEKEYSP", [&](auto, auto i32, auto text) { goodsKey[i32(0)] = text(1); });
    FetchAll(att, tra, st, "SELECT ID, CKNAME FROM MOVEKEYCK", [&](auto, auto i32, auto text) { storeKey[i32(0)] = text(1); });
    struct Texts
    {
        QString name, kg, dw, color, brand, sn;
        int64_t qty = 0;
    };
    QHash<QString, Texts> goods;
    FetchAll(att, tra, st, "SELECT SPCODE, SPNAME, SPKG, SPDW, SPCOLOR, SPPINPAI, SPSN FROM ZLSPINFO",
             [&](auto, auto, auto text) { goods.insert(text(0), {text(1), text(2), text(3), text(4), text(5), text(6)}); });
    QHash<QString, Texts> stock;
    FetchAll(att, tra, st, "SELECT CKNAME, SPCODE, SPNAME, SPKG, SPDW, SPCOLOR, SPPINPAI, SPSN, SPQTY FROM STOCKINFO",
             [&](auto i64, auto, auto text) {
                 stock.insert(text(0) + QChar(0) + text(1), {text(2), text(3), text(4), text(5), text(6), text(7), i64(8)});
             });
    tra->commit(&st);
    st.dispose();
    totalsDone.get();

    // The summary's rows: a goods and warehouse with a stock row, with its current texts.
    std::vector<std::pair<QStringList, std::vector<int64_t>>> result;
    result.reserve(totals.size());
    for (const auto &[key, tt] : totals) {
        const QString code = goodsKey[int(uint32_t(key))], ck = storeKey[int(key >> 32)];
        const auto s = stock.constFind(ck + QChar(0) + code);
        if (s == stock.constEnd())
            continue;
        const auto g = goods.constFind(code);
        const Texts &x = g == goods.constEnd() ? *s : *g;
        std::vector<int64_t> numbers = tt.qty;
        numbers.insert(numbers.end(), tt.money.begin(), tt.money.end());
        numbers.insert(numbers.end(), {tt.in, tt.inMoney, tt.out, tt.outMoney, tt.in - tt.out, s->qty});
        result.push_back({{code, x.name, x.kg, x.dw, x.color, x.brand, x.sn, ck}, std::move(numbers)});
    }
    *rows = int(result.size());
    return msSince(t);
}

double runBare(db::Connection &conn, const std::string &sql, int *rows)
{
    IAttachment *att = conn.attachment();
    ThrowStatusWrapper st(db::Connection::master()->getStatus());
    QElapsedTimer t;
    t.start();
    ITransaction *tra = att->startTransaction(&st, sizeof kReadTpb, kReadTpb);
    int n = 0;
    FetchAll(att, tra, st, sql, [&](auto, auto, auto) { ++n; });
    tra->commit(&st);
    st.dispose();
    *rows = n;
    return msSince(t);
}

using benchsets::PrintingMsgHost;

using benchbills::Stats;
using benchbills::stats;

} // namespace

// The window side, in a process of its own so that its memory is the window's alone: a search of
// the year (once to warm up), then kRounds of them and kRounds of the current month. Prints one
// line "window <best> <median> <rows> <month best> <month median> <month rows> <peak>".
int runWindow(int argc, char **argv, const QString &appDir, const QString &file)
{
    QApplication app(argc, argv);
    PrintingMsgHost host;
    setMsgHost(&host);
    strAppPath = appDir;
    strUserCode = QStringLiteral("admin");
    strDBName = QStringLiteral("SUMMARY");
    Tdm tdm;
    dm = &tdm;
    db::ConnectParams p;
    p.database = file;
    p.user = QStringLiteral("SYSDBA");
    tdm.fdCon.open(p);

    TfrmInOutSum w;
    w.resize(1400, 900);
    w.show();
    QApplication::processEvents();
    auto search = [&](const QDate &from, const QDate &to) {
        w.dDate1->setDate(from);
        w.dDate2->setDate(to);
        QElapsedTimer t;
        t.start();
        w.btnCount->click();
        w.DBGrid->viewport()->repaint();
        return msSince(t);
    };
    search(kBegin, kEnd);
    std::vector<double> ours, month;
    for (int i = 0; i < kRounds; ++i)
        ours.push_back(search(kBegin, kEnd));
    const int rows = w.DBGrid->dataSet()->recordCount();
    for (int i = 0; i < kRounds; ++i)
        month.push_back(search(QDate(2025, 12, 1), QDate(2025, 12, 31)));
    const int monthRows = w.DBGrid->dataSet()->recordCount();
    if (host.count)
        return 1;
    const Stats o = stats(ours), m = stats(month);
    std::printf("window %.1f %.1f %d %.1f %.1f %d %s\n", o.best, o.median, rows, m.best, m.median, monthRows,
                qPrintable(benchbills::statusField("VmHWM:").section(QLatin1Char(' '), 0, 0)));
    w.close();
    dm = nullptr;
    setMsgHost(nullptr);
    return 0;
}

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 4 && std::strcmp(argv[1], "--window") == 0)
        return runWindow(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QCoreApplication app(argc, argv);
    const QString appDir = benchDir() + QStringLiteral("bench_summary_app/");
    const QString file = cachedSet(appDir);

    // The window first, alone; then the floor and today's statement here (the engine in this
    // process holds the set only once the window's process has ended).
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--window"), appDir, file});
    child.waitForFinished(-1);
    const QStringList w = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n')).filter(
        QRegularExpression(QStringLiteral("^window "))).value(0).split(QLatin1Char(' '));
    if (child.exitCode() != 0 || w.size() < 8) {
        std::fprintf(stderr, "bench_summary: the window's run failed\n");
        return 1;
    }

    db::Connection conn, side;
    db::ConnectParams p;
    p.database = file;
    conn.open(p);
    side.open(p);
    int floorRows = 0;
    runFloor(conn, side, &floorRows);  // warm up
    std::vector<double> floor;
    for (int i = 0; i < kRounds; ++i)
        floor.push_back(runFloor(conn, side, &floorRows));
    side.close();
    if (floorRows != w[3].toInt()) {
        std::fprintf(stderr, "the window's rows (%s) differ from the floor's (%d)\n", qPrintable(w[3]), floorRows);
        return 1;
    }
    // Today's statement over the bill tables, twice (it runs for most of a minute).
    const std::string bills = billsSql().toStdString();
    std::vector<double> today;
    int billRows = 0;
    for (int i = 0; i < 2; ++i)
        today.push_back(runBare(conn, bills, &billRows));
    conn.close();

    const double oBest = w[1].toDouble(), oMedian = w[2].toDouble();
    const Stats f = stats(floor), b = stats(today);
    std::printf("load average %s\n", qPrintable(benchbills::loadAverage()));
    std::printf("summary of %s..%s over 1000000 audited lines, %d goods, %d warehouses: %d rows\n",
                qPrintable(kBegin.toString(Qt::ISODate)), qPrintable(kEnd.toString(Qt::ISODate)), kGoods, kWarehouses,
                floorRows);
    std::printf("window search to first page:        best %.1f ms, median %.1f ms\n", oBest, oMedian);
    std::printf("floor (journal GROUP BY + texts):   best %.1f ms, median %.1f ms\n", f.best, f.median);
    std::printf("current month, %s rows:          best %s ms, median %s ms (goal 500 ms)\n", qPrintable(w[6]),
                qPrintable(w[4]), qPrintable(w[5]));
    std::printf("today's statement over the lines:   best %.1f ms, median %.1f ms (%d rows)\n", b.best, b.median,
                billRows);
    std::printf("speedup %.1f\n", b.best / oBest);
    std::printf("peak memory of the window's process VmHWM %s kB\n", qPrintable(w[7]));
    std::printf("ratio %.2f\n", oBest / f.best);
    return 0;
}
