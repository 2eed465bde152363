// The sales of goods per month ("每月商品送货统计") and the profit per delivery ("整张销售送货单利润统计")
// of one year over 1,000,000 audited sales delivery lines (10,000 deliveries of 100 lines, 10,000
// goods, 500 customers) in an embedded account set: the real windows' "生成报表" until the grid has
// painted the first page, in a process of their own (its peak memory is theirs), against the best
// floor found for the same result in the same run: a bare GROUP BY over the movement journal on the
// Firebird client API, fetched to its last row, with the texts (goods keys and records, or the
// delivery heads) read at the same time on a second connection and joined in the program. Also the
// windows' statements alone on the client API, and the same results straight over the line tables,
// once each: the same aggregates grouped by the database (the "speedup"; their sorts need many
// gigabytes of free disk) and the fastest sound forms (see monthOverLines and profitOverLines).
// The set is built once with bulk inserts (the journal kept by its triggers) and cached under
// build/bench. Prints the load average, best and median of each side, the speedups over the line
// tables, the peak memory and, last, "ratio <x>": the worse of the two windows' best over its
// floor's best.
#include "BenchBills.h"
#include "BenchSets.h"

#include "core/Globals.h"
#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "core/rules/MovementJournal.h"
#include "platform/db/Connection.h"
#include "platform/ui/DataGrid.h"
#include "sales/SalesGoodsReports.h"
#include "sales/rules/ProfitReports.h"
#include "sales/rules/SalesPeriodReports.h"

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
#include <string>
#include <unordered_map>
#include <vector>

using namespace Firebird;

namespace {

constexpr int kGoods = 10000;
constexpr int kCustomers = 500;
constexpr int kBills = 10000;
constexpr int kLinesPerBill = 100;
constexpr int kRounds = 3;
const QDate kBegin(2025, 1, 1), kEnd(2025, 12, 31);

QString benchDir() { return QCoreApplication::applicationDirPath() + QStringLiteral("/"); }
double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// A copy of the template holding the goods, the customers and the audited deliveries, dated
// through 2025, each line with its stored cost and each head with a discount.
QString cachedSet(const QString &appDir)
{
    return benchsets::CachedSet(appDir, QStringLiteral("SALES.FDB"), [](db::Connection &con) {
        con.execute(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
            "INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('总仓', TRUE); "
            "WHILE (I < %1) DO BEGIN "
            "INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPKG, SPDW, SPPINPAI, SPCOLOR, SPSN, SPSTATE) VALUES "
            "('SP' || LPAD(:I, 5, '0'), '商品SP' || LPAD(:I, 5, '0'), '规格', '个', '品牌', '颜色', '69' || LPAD(:I, 8, '0'), TRUE); "
            "I = I + 1; END I = 0; "
            "WHILE (I < %2) DO BEGIN "
            "INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE) VALUES ('KH' || LPAD(:I, 4, '0'), '杭州第' || :I || '贸易有限公司', TRUE); "
            "I = I + 1; END END")
                        .arg(kGoods)
                        .arg(kCustomers));
        constexpr int kBlock = 200;  // bills per block
        for (int first = 0; first < kBills; first += kBlock) {
            const QString block = QStringLiteral(
                "EXECUTE BLOCK (F INTEGER = :f, N INTEGER = :n) AS "
                "DECLARE B INTEGER; DECLARE SH INTEGER; DECLARE C VARCHAR(50); DECLARE D DATE; DECLARE K INTEGER; "
                "DECLARE G VARCHAR(50); DECLARE Q NUMERIC(18,4); BEGIN "
                "B = F; WHILE (B < F + N) DO BEGIN "
                "C = 'XS.' || LPAD(B, 6, '0'); D = DATEADD(MOD(B, 365) DAY TO DATE '2025-01-01'); K = MOD(B * 7919, %1); "
                "INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, BILLMAN, CKNAME, ISSH, BILLQTY, "
                "BILLMONEY, YHMONEY, YSMONEY, MONEYTYPE, SHTYPE, OPERMAN) VALUES (:C, 'XS', :D, 'KH' || LPAD(:K, 4, '0'), "
                "'杭州第' || :K || '贸易有限公司', '经手人' || MOD(:B, 5), '总仓', TRUE, 400, 1000, 5, 995, '现金', '送货', '管理员'); "
                "SH = 1; WHILE (SH <= %2) DO BEGIN "
                "G = 'SP' || LPAD(MOD(B * %2 + SH, %3), 5, '0'); Q = MOD(SH, 7) + 1; "
                "INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPKG, SPDW, SPQTY, SPPRICE, JK, JKPRICE, SPMONEY, "
                "SPINPRICE, SPINMONEY) VALUES (:C, :SH, :G, '商品' || :G, '规格', '个', :Q, 2.5, 1, 2.5, :Q * 2.5, 1.5, :Q * 1.5); "
                "SH = SH + 1; END "
                "B = B + 1; END END")
                                      .arg(kCustomers)
                                      .arg(kLinesPerBill)
                                      .arg(kGoods);
            con.execute(block, {{"f", first}, {"n", std::min(kBlock, kBills - first)}});
        }
    });
}

QString dateLiteral(const QDate &d)
{
    return QStringLiteral("DATE '%1'").arg(d.toString(Qt::ISODate));
}

using benchsets::kReadTpb;

using benchsets::FetchAll;

// Runs `totals` on `side` while `texts` runs on `conn`, each in a read-only transaction.
template <class Totals, class Texts>
void inParallel(db::Connection &conn, db::Connection &side, Totals totals, Texts texts)
{
    auto done = std::async(std::launch::async, [&] {
        IAttachment *att = side.attachment();
        ThrowStatusWrapper st(db::Connection::master()->getStatus());
        ITransaction *tra = att->startTransaction(&st, sizeof kReadTpb, kReadTpb);
        totals(att, tra, st);
        tra->commit(&st);
        st.dispose();
    });
    IAttachment *att = conn.attachment();
    ThrowStatusWrapper st(db::Connection::master()->getStatus());
    ITransaction *tra = att->startTransaction(&st, sizeof kReadTpb, kReadTpb);
    texts(att, tra, st);
    tra->commit(&st);
    st.dispose();
    done.get();
}

const int kKindXS = journal::JournalKind(bills::BillKindId::XS);

// The floor of the month report: the journal's delivery rows of the year totalled per month and
// goods key by the database; the keys' codes and the goods records read beside; the rows (month
// text, code, six texts, quantity, amount) made here.
double floorMonth(db::Connection &conn, db::Connection &side, int *rows)
{
    QElapsedTimer t;
    t.start();
    struct Total
    {
        int month, goods;
        int64_t qty, money;
    };
    std::vector<Total> totals;
    std::unordered_map<int, QString> codeOf;
    QHash<QString, std::array<QString, 6>> goods;
    const std::string grouped =
        QStringLiteral("SELECT EXTRACT(YEAR FROM DDATE) * 100 + EXTRACT(MONTH FROM DDATE), GOODSID, "
                       "SUM(COALESCE(QTY, 0)), SUM(COALESCE(AMOUNT, 0)) FROM MOVEJOURNAL WHERE KIND = %1 AND DDATE "
                       "BETWEEN %2 AND %3 GROUP BY 1, 2")
            .arg(kKindXS)
            .arg(dateLiteral(kBegin), dateLiteral(kEnd))
            .toStdString();
    inParallel(
        conn, side,
        [&](IAttachment *att, ITransaction *tra, ThrowStatusWrapper &st) {
            FetchAll(att, tra, st, grouped,
                     [&](auto i64, auto i32, auto) { totals.push_back({int(i64(0)), i32(1), i64(2), i64(3)}); });
        },
        [&](IAttachment *att, ITransaction *tra, ThrowStatusWrapper &st) {
            FetchAll(att, tra, st, "SELECT ID, SPCODE FROM MOVEKEYSP",
                     [&](auto, auto i32, auto text) { codeOf[i32(0)] = text(1); });
            FetchAll(att, tra, st, "SELECT SPCODE, SPNAME, SPKG, SPDW, SPPINPAI, SPCOLOR, SPSN FROM ZLSPINFO",
                     [&](auto, auto, auto text) {
                         goods.insert(text(0), {text(1), text(2), text(3), text(4), text(5), text(6)});
                     });
        });
    std::vector<std::pair<QStringList, std::pair<int64_t, int64_t>>> result;
    result.reserve(totals.size());
    for (const Total &x : totals) {
        const QString code = codeOf[x.goods];
        const std::array<QString, 6> texts = goods.value(code);
        result.push_back({{QStringLiteral("%1-%2").arg(x.month / 100).arg(x.month % 100, 2, 10, QLatin1Char('0')), code,
                           texts[0], texts[1], texts[2], texts[3], texts[4], texts[5]},
                          {x.qty, x.money}});
    }
    *rows = int(result.size());
    return msSince(t);
}

// The floor of the profit per delivery: the journal's costs of the year's audited deliveries
// totalled per bill by the database, the heads read beside; the rows made here.
double floorProfit(db::Connection &conn, db::Connection &side, int *rows)
{
    QElapsedTimer t;
    t.start();
    std::vector<std::pair<QString, int64_t>> totals;
    struct Head
    {
        QString date, cusCode, cusName, man;
        int64_t billMoney, yh, ys;
    };
    QHash<QString, Head> heads;
    const std::string grouped = QStringLiteral("SELECT BILLCODE, SUM(COALESCE(COST, 0)) FROM MOVEJOURNAL WHERE KIND = %1 "
                                               "AND ISSH = TRUE AND DDATE BETWEEN %2 AND %3 GROUP BY BILLCODE")
                                    .arg(kKindXS)
                                    .arg(dateLiteral(kBegin), dateLiteral(kEnd))
                                    .toStdString();
    const std::string headSql =
        QStringLiteral("SELECT BILLCODE, CAST(DDATE AS VARCHAR(10)), CUSCODE, CUSNAME, BILLMAN, BILLMONEY, YHMONEY, "
                       "YSMONEY FROM BUSBILL WHERE BILLTYPE = 'XS' AND ISSH = TRUE AND DDATE BETWEEN %1 AND %2")
            .arg(dateLiteral(kBegin), dateLiteral(kEnd))
            .toStdString();
    inParallel(
        conn, side,
        [&](IAttachment *att, ITransaction *tra, ThrowStatusWrapper &st) {
            FetchAll(att, tra, st, grouped, [&](auto i64, auto, auto text) { totals.push_back({text(0), i64(1)}); });
        },
        [&](IAttachment *att, ITransaction *tra, ThrowStatusWrapper &st) {
            FetchAll(att, tra, st, headSql, [&](auto i64, auto, auto text) {
                heads.insert(text(0), {text(1), text(2), text(3), text(4), i64(5), i64(6), i64(7)});
            });
        });
    std::vector<std::pair<QStringList, std::array<int64_t, 5>>> result;
    result.reserve(totals.size());
    for (const auto &[code, cost] : totals) {
        const auto h = heads.constFind(code);
        if (h == heads.constEnd())
            continue;
        result.push_back({{code, h->date, h->cusCode, h->cusName, h->man}, {h->billMoney, h->yh, h->ys, cost, h->ys - cost}});
    }
    *rows = int(result.size());
    return msSince(t);
}

// A report's own statement over the year with its parameters written as literals.
std::string windowSql(const reports::ReportStatement &s)
{
    QString sql = s.compose(0, [](const QString &) { return QString(); });
    sql.replace(QStringLiteral(":dBegin"), dateLiteral(kBegin)).replace(QStringLiteral(":dEnd"), dateLiteral(kEnd));
    sql.replace(QStringLiteral(":KINDXS"), QString::number(kKindXS)).replace(QStringLiteral(":BTXS"), QStringLiteral("'XS'"));
    return sql.toStdString();
}

double runBare(db::Connection &conn, const std::string &sql, int *rows)
{
    IAttachment *att = conn.attachment();
    ThrowStatusWrapper st(db::Connection::master()->getStatus());
    QElapsedTimer t;
    t.start();
    ITransaction *tra = att->startTransaction(&st, sizeof kReadTpb, kReadTpb);
    int n = 0;
    try {
        FetchAll(att, tra, st, sql, [&](auto, auto, auto) { ++n; });
    } catch (const FbException &e) {
        char text[1024];
        db::Connection::master()->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        tra->rollback(&st);
        st.dispose();
        throw std::runtime_error(text);
    }
    tra->commit(&st);
    st.dispose();
    *rows = n;
    return msSince(t);
}

// The same month report straight over the heads and lines in the fastest sound form: grouped in the
// database by the goods code the sort carries a code of a thousand characters per line (about 9 GB
// of sort files), so the period's delivery lines are fetched heads first (date, code, quantity,
// amount: no sort) and totalled here with the goods' texts joined.
double monthOverLines(db::Connection &conn, int *rows)
{
    QElapsedTimer t;
    t.start();
    IAttachment *att = conn.attachment();
    ThrowStatusWrapper st(db::Connection::master()->getStatus());
    ITransaction *tra = att->startTransaction(&st, sizeof kReadTpb, kReadTpb);
    QHash<QString, std::array<QString, 6>> goods;
    FetchAll(att, tra, st, "SELECT SPCODE, SPNAME, SPKG, SPDW, SPPINPAI, SPCOLOR, SPSN FROM ZLSPINFO",
             [&](auto, auto, auto text) { goods.insert(text(0), {text(1), text(2), text(3), text(4), text(5), text(6)}); });
    QHash<QString, std::pair<int64_t, int64_t>> totals;
    const std::string lines =
        QStringLiteral("SELECT EXTRACT(YEAR FROM a.DDATE) * 100 + EXTRACT(MONTH FROM a.DDATE), b.SPCODE, "
                       "COALESCE(b.SPQTY, 0), COALESCE(b.SPMONEY, 0) FROM BUSBILL a JOIN BUSBILL_2 b ON b.BILLCODE = "
                       "a.BILLCODE WHERE a.BILLTYPE = 'XS' AND a.DDATE BETWEEN %1 AND %2")
            .arg(dateLiteral(kBegin), dateLiteral(kEnd))
            .toStdString();
    FetchAll(att, tra, st, lines, [&](auto i64, auto, auto text) {
        auto &x = totals[QString::number(i64(0)) + QLatin1Char(' ') + text(1)];
        x.first += i64(2);
        x.second += i64(3);
    });
    tra->commit(&st);
    st.dispose();
    std::vector<std::pair<QStringList, std::pair<int64_t, int64_t>>> result;
    for (auto it = totals.cbegin(); it != totals.cend(); ++it) {
        const QString code = it.key().section(QLatin1Char(' '), 1);
        const std::array<QString, 6> x = goods.value(code);
        result.push_back({{it.key().section(QLatin1Char(' '), 0, 0), code, x[0], x[1], x[2], x[3], x[4], x[5]}, *it});
    }
    *rows = int(result.size());
    return msSince(t);
}

// Grouped by the head's columns the sort would carry five texts of a thousand characters per line
// (about 16 GB of sort files at a million lines); the fastest sound form over the lines reads each
// head's lines by its code and sums them, without a sort.
std::string profitOverLines()
{
    // The profit (the amount due less C) is left to the program: naming the sum twice would read
    // the lines twice.
    return QStringLiteral("SELECT a.BILLCODE, a.DDATE, a.CUSCODE, a.CUSNAME, a.BILLMAN, a.BILLMONEY, a.YHMONEY, a.YSMONEY, "
                          "(SELECT SUM(COALESCE(b.SPINMONEY, 0)) FROM BUSBILL_2 b WHERE b.BILLCODE = a.BILLCODE) AS C "
                          "FROM BUSBILL a WHERE a.BILLTYPE = 'XS' AND a.ISSH = TRUE AND a.DDATE BETWEEN %1 AND %2 "
                          "AND EXISTS (SELECT 1 FROM BUSBILL_2 x WHERE x.BILLCODE = a.BILLCODE)")
        .arg(dateLiteral(kBegin), dateLiteral(kEnd))
        .toStdString();
}

// The same aggregates as statements over the heads and lines, grouped in the database as the
// reports were before the journal: by month and goods code (the current texts joined), and by the
// delivery's head columns. Their sorts carry the declared widths of the codes and texts, so they
// need many gigabytes of sort space; a run without it says so and goes on.
std::string monthGroupedOverLines()
{
    return QStringLiteral("SELECT g.P, g.SPCODE, c.SPNAME, c.SPKG, c.SPDW, c.SPPINPAI, c.SPCOLOR, c.SPSN, g.Q, g.M FROM "
                          "(SELECT EXTRACT(YEAR FROM a.DDATE) * 100 + EXTRACT(MONTH FROM a.DDATE) AS P, b.SPCODE, "
                          "SUM(COALESCE(b.SPQTY, 0)) AS Q, SUM(COALESCE(b.SPMONEY, 0)) AS M FROM BUSBILL a JOIN BUSBILL_2 b "
                          "ON b.BILLCODE = a.BILLCODE WHERE a.BILLTYPE = 'XS' AND a.DDATE BETWEEN %1 AND %2 GROUP BY 1, 2) g "
                          "LEFT JOIN ZLSPINFO c ON c.SPCODE = g.SPCODE")
        .arg(dateLiteral(kBegin), dateLiteral(kEnd))
        .toStdString();
}

std::string profitGroupedOverLines()
{
    return QStringLiteral("SELECT a.BILLCODE, a.DDATE, a.CUSCODE, a.CUSNAME, a.BILLMAN, a.BILLMONEY, a.YHMONEY, a.YSMONEY, "
                          "SUM(COALESCE(b.SPINMONEY, 0)), COALESCE(a.YSMONEY, 0) - SUM(COALESCE(b.SPINMONEY, 0)) "
                          "FROM BUSBILL a JOIN BUSBILL_2 b ON b.BILLCODE = a.BILLCODE WHERE a.BILLTYPE = 'XS' AND a.ISSH = TRUE "
                          "AND a.DDATE BETWEEN %1 AND %2 GROUP BY a.BILLCODE, a.DDATE, a.CUSCODE, a.CUSNAME, a.BILLMAN, "
                          "a.BILLMONEY, a.YHMONEY, a.YSMONEY")
        .arg(dateLiteral(kBegin), dateLiteral(kEnd))
        .toStdString();
}

// runBare, or -1 when the statement fails (no room for its sort), with the reason printed.
double tryBare(db::Connection &conn, const std::string &sql, int *rows)
{
    try {
        return runBare(conn, sql, rows);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "a grouped statement over the line tables failed: %s\n", e.what());
        return -1;
    }
}

using benchsets::PrintingMsgHost;

using benchbills::Stats;
using benchbills::stats;

// One window: a run of the year to warm up, then kRounds of them; "<best> <median> <rows>".
QString timeWindow(TfrmBaseQueryLeftManager &w)
{
    w.resize(1400, 900);
    w.show();
    QApplication::processEvents();
    auto search = [&] {
        w.dDate1->setDate(kBegin);
        w.dDate2->setDate(kEnd);
        QElapsedTimer t;
        t.start();
        w.btnCount->click();
        w.DBGrid->viewport()->repaint();
        return msSince(t);
    };
    search();
    std::vector<double> runs;
    for (int i = 0; i < kRounds; ++i)
        runs.push_back(search());
    const Stats s = stats(runs);
    const QString out =
        QStringLiteral("%1 %2 %3").arg(s.best, 0, 'f', 1).arg(s.median, 0, 'f', 1).arg(w.DBGrid->dataSet()->recordCount());
    w.close();
    return out;
}

} // namespace

// The windows' side, in a process of their own so that its memory is theirs alone. Prints one
// line "window <month best> <median> <rows> <profit best> <median> <rows> <peak>".
int runWindows(int argc, char **argv, const QString &appDir, const QString &file)
{
    QApplication app(argc, argv);
    PrintingMsgHost host;
    setMsgHost(&host);
    strAppPath = appDir;
    strUserCode = QStringLiteral("admin");
    strDBName = QStringLiteral("SALES");
    Tdm tdm;
    dm = &tdm;
    db::ConnectParams p;
    p.database = file;
    p.user = QStringLiteral("SYSDBA");
    tdm.fdCon.open(p);
    QString month, profit;
    {
        TfrmMonthSale w;
        month = timeWindow(w);
    }
    {
        TfrmBillLRSum w;
        profit = timeWindow(w);
    }
    if (host.count)
        return 1;
    std::printf("window %s %s %s\n", qPrintable(month), qPrintable(profit),
                qPrintable(benchbills::statusField("VmHWM:").section(QLatin1Char(' '), 0, 0)));
    dm = nullptr;
    setMsgHost(nullptr);
    return 0;
}

int runAll(int argc, char **argv);

int main(int argc, char **argv)
{
    try {
        return runAll(argc, argv);
    } catch (const FbException &e) {
        char text[1024];
        db::Connection::master()->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        std::fprintf(stderr, "bench_sales_report: %s\n", text);
        return 1;
    }
}

int runAll(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 4 && std::strcmp(argv[1], "--window") == 0)
        return runWindows(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QCoreApplication app(argc, argv);
    const QString appDir = benchDir() + QStringLiteral("bench_sales_report_app/");
    const QString file = cachedSet(appDir);

    // The windows first, alone; then the floors and the statements over the lines here (the
    // engine in this process holds the set only once the windows' process has ended).
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--window"), appDir, file});
    child.waitForFinished(-1);
    const QStringList w = QString::fromUtf8(child.readAllStandardOutput())
                              .split(QLatin1Char('\n'))
                              .filter(QRegularExpression(QStringLiteral("^window ")))
                              .value(0)
                              .split(QLatin1Char(' '));
    if (child.exitCode() != 0 || w.size() < 8) {
        std::fprintf(stderr, "bench_sales_report: the windows' run failed\n");
        return 1;
    }

    db::Connection conn, side;
    db::ConnectParams p;
    p.database = file;
    conn.open(p);
    side.open(p);
    int monthRows = 0, profitRows = 0;
    floorMonth(conn, side, &monthRows);  // warm up
    floorProfit(conn, side, &profitRows);
    std::vector<double> fm, fp;
    for (int i = 0; i < kRounds; ++i) {
        fm.push_back(floorMonth(conn, side, &monthRows));
        fp.push_back(floorProfit(conn, side, &profitRows));
    }
    side.close();
    if (monthRows != w[3].toInt() || profitRows != w[6].toInt()) {
        std::fprintf(stderr, "the windows' rows (%s, %s) differ from the floors' (%d, %d)\n", qPrintable(w[3]),
                     qPrintable(w[6]), monthRows, profitRows);
        return 1;
    }
    // The windows' statements alone, fetched on the client API: what of the window's time is the
    // database's.
    std::vector<double> bm, bp;
    int bareRows = 0;
    for (int i = 0; i < kRounds; ++i) {
        bm.push_back(runBare(conn, windowSql(sales::periodreports::TotalsStatement(sales::periodreports::Granularity::Month)), &bareRows));
        bp.push_back(runBare(conn, windowSql(sales::profit::BillStatement()), &bareRows));
    }
    int linesMonthRows = 0, linesProfitRows = 0;
    std::fprintf(stderr, "windows: %s\n", qPrintable(w.join(QLatin1Char(' '))));
    const double lp = runBare(conn, profitOverLines(), &linesProfitRows);
    const double lm = monthOverLines(conn, &linesMonthRows);
    int groupedMonthRows = 0, groupedProfitRows = 0;
    const double gm = tryBare(conn, monthGroupedOverLines(), &groupedMonthRows);
    const double gp = tryBare(conn, profitGroupedOverLines(), &groupedProfitRows);
    conn.close();

    const double mBest = w[1].toDouble(), pBest = w[4].toDouble();
    const Stats m = stats(fm), f = stats(fp);
    std::printf("load average %s\n", qPrintable(benchbills::loadAverage()));
    std::printf("%s..%s over %d audited delivery lines, %d goods, %d customers\n",
                qPrintable(kBegin.toString(Qt::ISODate)), qPrintable(kEnd.toString(Qt::ISODate)), kBills * kLinesPerBill,
                kGoods, kCustomers);
    std::printf("month report, %d rows:\n", monthRows);
    std::printf("  window to first page:             best %.1f ms, median %s ms\n", mBest, qPrintable(w[2]));
    std::printf("  floor (journal GROUP BY + texts): best %.1f ms, median %.1f ms\n", m.best, m.median);
    std::printf("  its totals alone (client API):    best %.1f ms\n", stats(bm).best);
    std::printf("  over the line tables (once):      %.1f ms (%d rows)\n", lm, linesMonthRows);
    std::printf("  grouped over the line tables:     %.1f ms (%d rows)\n", gm, groupedMonthRows);
    std::printf("  ratio %.2f, speedup %.1f (over the fastest form over the lines %.1f)\n", mBest / m.best, gm / mBest, lm / mBest);
    std::printf("profit per delivery, %d rows:\n", profitRows);
    std::printf("  window to first page:             best %.1f ms, median %s ms\n", pBest, qPrintable(w[5]));
    std::printf("  floor (journal GROUP BY + heads): best %.1f ms, median %.1f ms\n", f.best, f.median);
    std::printf("  its statement alone (client API): best %.1f ms\n", stats(bp).best);
    std::printf("  over the line tables (once):      %.1f ms (%d rows)\n", lp, linesProfitRows);
    std::printf("  grouped over the line tables:     %.1f ms (%d rows)\n", gp, groupedProfitRows);
    std::printf("  ratio %.2f, speedup %.1f (over the fastest form over the lines %.1f)\n", pBest / f.best, gp / pBest, lp / pBest);
    // Against the same aggregates grouped over the line tables; without room for their sorts,
    // against the fastest forms over the lines.
    if (gm > 0 && gp > 0)
        std::printf("speedup %.1f\n", std::min(gm / mBest, gp / pBest));
    else
        std::printf("speedup %.1f (the grouped statements could not run; over the fastest forms over the lines)\n",
                    std::min(lm / mBest, lp / pBest));
    std::printf("peak memory of the windows' process VmHWM %s kB\n", qPrintable(w[7]));
    std::printf("ratio %.2f\n", std::max(mBest / m.best, pBest / f.best));
    return 0;
}
