// The sales of goods per day, per month and per year ("每日商品送货统计", "每月商品送货统计",
// "年终销售报表") and the profit per delivery ("整张销售送货单利润统计") of one year over 1,000,000
// audited sales delivery lines (10,000 deliveries of 100 lines, 10,000 goods, 500 customers) in an
// embedded account set: the real windows' "生成报表" until the grid has painted the first page, in
// a process of their own (its peak memory is theirs), against the best floor found for the same
// rows in the same order in the same run: a bare GROUP BY over the movement journal on the
// Firebird client API, fetched to its last row, with the texts (the goods keys in the order of
// their codes and the goods records, or the delivery heads) read at the same time on a second
// connection, joined and put in the reports' order (period and goods code; date and bill) in the
// program. The rows' keys in their order are compared through a digest. Also the windows'
// statements alone on the client API, and the same results straight over the line tables, once
// each: the same aggregates grouped by the database (the "speedup"; their sorts need many
// gigabytes of free disk) and the fastest sound forms (see monthOverLines and profitOverLines).
// The set is built once with bulk inserts (the journal kept by its triggers) and cached under
// build/bench. Prints the load average, best and median of each side, the speedups over the line
// tables, the peak memory and, last, "ratio <x>": the worst of the windows' best over its floor's
// best.
//
//     build/bench/bench_sales_report                      the windows against their floors
//     build/bench/bench_sales_report --ways [n] [--index] [day|month|year|profit ...]
//         the ways of ordering the reports' rows, bare, interleaved over n rounds (see periodWays)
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
#include <QCryptographicHash>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <future>
#include <string>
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

using sales::periodreports::Granularity;

const Granularity kGranularities[] = {Granularity::Day, Granularity::Month, Granularity::Year};

const char *nameOf(Granularity g)
{
    switch (g) {
    case Granularity::Day:
        return "day";
    case Granularity::Month:
        return "month";
    case Granularity::Year:
        return "year";
    }
    return "";
}

// The period of a journal row as one integer column: the date itself (a DATE is its day number
// since 1858-11-17), the year and month, the year.
QString periodKey(Granularity g)
{
    switch (g) {
    case Granularity::Day:
        return QStringLiteral("DDATE");
    case Granularity::Month:
        return QStringLiteral("CAST(EXTRACT(YEAR FROM DDATE) * 100 + EXTRACT(MONTH FROM DDATE) AS INTEGER)");
    case Granularity::Year:
        return QStringLiteral("CAST(EXTRACT(YEAR FROM DDATE) AS INTEGER)");
    }
    return {};
}

// The period as the window shows it: "2025-03-07", "2025-03", "2025".
QString periodText(Granularity g, int key)
{
    switch (g) {
    case Granularity::Day:
        return QDate::fromJulianDay(key + 2400001).toString(Qt::ISODate);
    case Granularity::Month:
        return QStringLiteral("%1-%2").arg(key / 100).arg(key % 100, 2, 10, QLatin1Char('0'));
    case Granularity::Year:
        return QString::number(key);
    }
    return {};
}

// A digest of a report's rows in their order, each row told by its key texts: the windows' rows
// must come in the floors' order.
QString orderDigest(int rows, const std::function<QString(int)> &keyOf)
{
    QCryptographicHash h(QCryptographicHash::Md5);
    for (int r = 0; r < rows; ++r) {
        h.addData(keyOf(r).toUtf8());
        h.addData(QByteArrayView("\n"));
    }
    return QString::fromLatin1(h.result().toHex().left(16));
}

QString journalRows()
{
    return QStringLiteral("j.KIND = %1 AND j.DDATE BETWEEN %2 AND %3 AND j.GOODSID IS NOT NULL")
        .arg(kKindXS)
        .arg(dateLiteral(kBegin), dateLiteral(kEnd));
}

const QString kRankedKeys = QStringLiteral("(SELECT ID, ROW_NUMBER() OVER (ORDER BY SPCODE) AS R FROM MOVEKEYSP)");

struct Way
{
    const char *name;
    std::string sql;
    bool ordered;  // by period and goods code
};

// The totals in the ways measured: unordered (the windows' statement: they order the rows in the
// program), sorted by the code joined to the totals, sorted by the code's rank (a narrow number),
// grouped by period and rank in one sort, and (with "--index") driven from the goods keys through
// an index on the journal.
std::vector<Way> periodWays(Granularity g, bool index)
{
    const sales::periodreports::PeriodSql p = sales::periodreports::PeriodExpressions(g);
    const QString sums = QStringLiteral("SUM(COALESCE(j.QTY, 0)) AS SPQTY, SUM(COALESCE(j.AMOUNT, 0)) AS SPMONEY");
    const QString shown = QStringLiteral("SELECT ") + p.shown + QStringLiteral(" AS DDATE, g.GOODSID, g.SPQTY, g.SPMONEY FROM ");
    const QString totals = QStringLiteral("(SELECT ") + p.key + QStringLiteral(" AS P, j.GOODSID, ") + sums +
                           QStringLiteral(" FROM MOVEJOURNAL j WHERE ") + journalRows() + QStringLiteral(" GROUP BY 1, 2) g");
    // Totals per period, rank and goods key over `from` (j the journal, sk the ranked keys).
    auto byRank = [&](const QString &from, const QString &goods) {
        return shown + QStringLiteral("(SELECT ") + p.key + QStringLiteral(" AS P, sk.R, ") + goods + QStringLiteral(" AS GOODSID, ") +
               sums + QStringLiteral(" FROM ") + from + QStringLiteral(" WHERE ") + journalRows() +
               QStringLiteral(" GROUP BY 1, 2, 3) g ORDER BY g.P, g.R");
    };
    std::vector<Way> out = {
        {"unordered", (shown + totals).toStdString(), false},
        {"sorted by code",
         (shown + totals + QStringLiteral(" JOIN MOVEKEYSP sk ON sk.ID = g.GOODSID + 0 ORDER BY g.P, sk.SPCODE")).toStdString(), true},
        {"sorted by rank",
         (shown + totals + QStringLiteral(" JOIN ") + kRankedKeys + QStringLiteral(" sk ON sk.ID = g.GOODSID + 0 ORDER BY g.P, sk.R"))
             .toStdString(),
         true},
        {"one sort by rank",
         byRank(QStringLiteral("MOVEJOURNAL j JOIN ") + kRankedKeys + QStringLiteral(" sk ON sk.ID = j.GOODSID + 0"),
                QStringLiteral("j.GOODSID"))
             .toStdString(),
         true},
    };
    if (index)
        out.push_back({"keys through an index",
                       byRank(kRankedKeys + QStringLiteral(" sk JOIN MOVEJOURNAL j ON j.KIND = %1 AND j.GOODSID = sk.ID").arg(kKindXS),
                              QStringLiteral("sk.ID"))
                           .toStdString(),
                       true});
    return out;
}

// The goods' texts of the floors: the keys' codes and the goods records.
using Texts = std::array<QString, 6>;

// The floor of a sales-by-goods report: the journal's delivery rows of the year totalled per
// period and goods key by the database; the goods keys read beside in the order of their codes
// (the unique index's order: the database's own comparison of codes) and the goods records; the
// rows put in the order of period and code here by integers, and held as the window holds them:
// the period's text, the goods key (its code and texts looked up when a row is shown), quantity
// and amount. With `sortedSql` the database sorts the totals and the rows keep its order.
double floorPeriod(Granularity g, db::Connection &conn, db::Connection &side, int *rows, QString *digest,
                   const std::string &sortedSql = {})
{
    QElapsedTimer t;
    t.start();
    struct Total
    {
        int64_t order;  // period, then the code's place
        int goods;
        int64_t qty, money;
    };
    std::vector<Total> totals;
    std::vector<int> placeOf;        // by goods key
    std::vector<QString> codeOf;     // by goods key
    QHash<QString, Texts> goods;
    const std::string grouped =
        QStringLiteral("SELECT %1, GOODSID, SUM(COALESCE(QTY, 0)), SUM(COALESCE(AMOUNT, 0)) FROM MOVEJOURNAL WHERE KIND = %2 "
                       "AND DDATE BETWEEN %3 AND %4 AND GOODSID IS NOT NULL GROUP BY 1, 2")
            .arg(periodKey(g))
            .arg(kKindXS)
            .arg(dateLiteral(kBegin), dateLiteral(kEnd))
            .toStdString();
    std::vector<QString> periods;  // with sortedSql, the texts the database made
    inParallel(
        conn, side,
        [&](IAttachment *att, ITransaction *tra, ThrowStatusWrapper &st) {
            if (sortedSql.empty())
                FetchAll(att, tra, st, grouped, [&](auto i64, auto i32, auto) {
                    totals.push_back({int64_t(i32(0)) << 32, i32(1), i64(2), i64(3)});
                });
            else
                FetchAll(att, tra, st, sortedSql, [&](auto i64, auto i32, auto text) {
                    periods.push_back(g == Granularity::Day ? QString() : text(0));
                    totals.push_back({g == Granularity::Day ? int64_t(i32(0)) << 32 : 0, i32(1), i64(2), i64(3)});
                });
        },
        [&](IAttachment *att, ITransaction *tra, ThrowStatusWrapper &st) {
            int place = 0;
            FetchAll(att, tra, st, "SELECT ID, SPCODE FROM MOVEKEYSP ORDER BY SPCODE", [&](auto, auto i32, auto text) {
                const size_t id = size_t(i32(0));
                if (id >= placeOf.size()) {
                    placeOf.resize(id + 1, std::numeric_limits<int>::max());
                    codeOf.resize(id + 1);
                }
                placeOf[id] = place++;
                codeOf[id] = text(1);
            });
            // The window falls back to a goods' latest line where its record is gone; the benchmark
            // sets keep every record, so reading the records alone is the same work here.
            FetchAll(att, tra, st, "SELECT SPCODE, SPNAME, SPKG, SPDW, SPPINPAI, SPCOLOR, SPSN FROM ZLSPINFO",
                     [&](auto, auto, auto text) {
                         goods.insert(text(0), {text(1), text(2), text(3), text(4), text(5), text(6)});
                     });
        });
    // The texts by goods key, for the rows shown.
    static const Texts none;
    std::vector<const Texts *> textsOf(codeOf.size(), &none);
    for (size_t id = 0; id < codeOf.size(); ++id)
        if (const auto it = goods.constFind(codeOf[id]); it != goods.constEnd())
            textsOf[id] = &*it;
    if (sortedSql.empty()) {
        for (Total &x : totals)
            x.order |= placeOf[size_t(x.goods)];
        std::sort(totals.begin(), totals.end(), [](const Total &a, const Total &b) { return a.order < b.order; });
    }
    struct Row
    {
        QString period;
        int goods;
        int64_t qty, money;
    };
    std::vector<Row> result;
    result.reserve(totals.size());
    int64_t lastPeriod = -1;
    QString shown;
    for (size_t i = 0; i < totals.size(); ++i) {
        const Total &x = totals[i];
        if (!periods.empty() && g != Granularity::Day)
            shown = periods[i];
        else if ((x.order >> 32) != lastPeriod) {
            lastPeriod = x.order >> 32;
            shown = periodText(g, int(lastPeriod));
        }
        result.push_back({shown, x.goods, x.qty, x.money});
    }
    const double ms = msSince(t);
    *rows = int(result.size());
    *digest = orderDigest(*rows, [&](int r) {
        const Row &x = result[size_t(r)];
        return x.period + QLatin1Char(' ') + codeOf[size_t(x.goods)];
    });
    return ms;
}

// The floor of the profit per delivery: the journal's costs of the year's audited deliveries
// totalled per bill by the database, the heads read beside; the rows made and put in the order
// of date and bill code here.
double floorProfit(db::Connection &conn, db::Connection &side, int *rows, QString *digest)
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
    // By date (ISO text), then by code (the set's codes are ASCII, compared as the database does).
    std::sort(result.begin(), result.end(), [](const auto &a, const auto &b) {
        const int d = a.first[1].compare(b.first[1]);
        return d != 0 ? d < 0 : a.first[0] < b.first[0];
    });
    const double ms = msSince(t);
    *rows = int(result.size());
    *digest = orderDigest(*rows, [&](int r) { return result[size_t(r)].first[0]; });
    return ms;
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

// One window: a run of the year to warm up, then one timed; "<ms> <rows> <digest>", the digest
// of its rows' keys (the columns named) in their order.
QString timeWindow(TfrmBaseQueryManager &w, const QStringList &keyColumns)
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
    const double ms = search();
    db::DataSet *ds = w.DBGrid->dataSet();
    const QString digest = orderDigest(ds->recordCount(), [&](int r) {
        QStringList cells;
        for (const QString &c : keyColumns) {
            const db::Value v = ds->value(r, c);
            cells << (v.type() == db::FieldType::Date ? v.asDate().toString(Qt::ISODate) : v.asString());
        }
        return cells.join(QLatin1Char(' '));
    });
    const QString out = QStringLiteral("%1 %2 %3").arg(ms, 0, 'f', 1).arg(ds->recordCount()).arg(digest);
    w.close();
    return out;
}

} // namespace

// The windows' side of a round, in a process of its own so that its memory is the windows' alone.
// Prints a line "window <report> <ms> <rows> <digest>" for each and "peak <VmHWM>".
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
    const QStringList periodKeys{QStringLiteral("DDATE"), QStringLiteral("SPCODE")};
    QStringList lines;
    {
        TfrmDaySale w;
        lines << QStringLiteral("window day ") + timeWindow(w, periodKeys);
    }
    {
        TfrmMonthSale w;
        lines << QStringLiteral("window month ") + timeWindow(w, periodKeys);
    }
    {
        TfrmYearSale w;
        lines << QStringLiteral("window year ") + timeWindow(w, periodKeys);
    }
    {
        TfrmBillLRSum w;
        lines << QStringLiteral("window profit ") + timeWindow(w, {QStringLiteral("BILLCODE")});
    }
    if (host.count)
        return 1;
    for (const QString &l : lines)
        std::printf("%s\n", qPrintable(l));
    std::printf("peak %s\n", qPrintable(benchbills::statusField("VmHWM:").section(QLatin1Char(' '), 0, 0)));
    dm = nullptr;
    setMsgHost(nullptr);
    return 0;
}

namespace {

// A way's statement bare on the client API, fetched to its last row; its rows' keys (period
// text and goods key) kept for the digest, read after the clock stops.
double runWay(db::Connection &conn, Granularity g, const std::string &sql, int *rows, QString *digest)
{
    IAttachment *att = conn.attachment();
    ThrowStatusWrapper st(db::Connection::master()->getStatus());
    std::vector<std::pair<int, int>> dayKeys;
    std::vector<std::pair<QString, int>> keys;
    QElapsedTimer t;
    t.start();
    ITransaction *tra = att->startTransaction(&st, sizeof kReadTpb, kReadTpb);
    FetchAll(att, tra, st, sql, [&](auto, auto i32, auto text) {
        if (g == Granularity::Day)
            dayKeys.push_back({i32(0), i32(1)});
        else
            keys.push_back({text(0), i32(1)});
    });
    tra->commit(&st);
    const double ms = msSince(t);
    st.dispose();
    *rows = int(g == Granularity::Day ? dayKeys.size() : keys.size());
    *digest = orderDigest(*rows, [&](int r) {
        return g == Granularity::Day
                   ? periodText(g, dayKeys[size_t(r)].first) + QLatin1Char(' ') + QString::number(dayKeys[size_t(r)].second)
                   : keys[size_t(r)].first + QLatin1Char(' ') + QString::number(keys[size_t(r)].second);
    });
    return ms;
}

QString planOf(db::Connection &conn, const std::string &sql)
{
    IAttachment *att = conn.attachment();
    ThrowStatusWrapper st(db::Connection::master()->getStatus());
    ITransaction *tra = att->startTransaction(&st, sizeof kReadTpb, kReadTpb);
    IStatement *s = att->prepare(&st, tra, 0, sql.c_str(), 3, 0);
    const QString plan = QString::fromUtf8(s->getPlan(&st, false)).simplified();
    s->free(&st);
    tra->commit(&st);
    st.dispose();
    return plan;
}

// "--ways [rounds] [--index]": the database's side of the day, month and year reports in each way
// measured (see periodWays), bare on the client API, and the floor with the totals sorted here
// or by the database; interleaved, each way once per round. With "--index" also the goods keys
// driven through an index on the journal, made for the run and dropped after it.
int runWays(const QString &file, int rounds, bool index, const QStringList &only)
{
    db::Connection conn, side;
    db::ConnectParams p;
    p.database = file;
    conn.open(p);
    side.open(p);
    if (index) {
        try {
            conn.execute(QStringLiteral("DROP INDEX BENCH_MJ_KIND_GOODS"));
        } catch (const std::exception &) {
        }
        conn.execute(QStringLiteral("CREATE INDEX BENCH_MJ_KIND_GOODS ON MOVEJOURNAL (KIND, GOODSID, DDATE)"));
    }
    // The index goes with the run however it ends: left on the cached set it would speed up every
    // later run's windows and floors alike.
    struct DropIndex
    {
        db::Connection &conn;
        bool made;
        ~DropIndex()
        {
            if (!made)
                return;
            try {
                conn.execute(QStringLiteral("DROP INDEX BENCH_MJ_KIND_GOODS"));
            } catch (const std::exception &e) {
                std::fprintf(stderr, "the index BENCH_MJ_KIND_GOODS could not be dropped: %s\n", e.what());
            }
        }
    } dropIndex{conn, index};
    std::printf("load average %s\n", qPrintable(benchbills::loadAverage()));
    for (Granularity g : kGranularities) {
        if (!only.isEmpty() && !only.contains(QLatin1String(nameOf(g))))
            continue;
        const std::vector<Way> ways = periodWays(g, index);
        const std::string rankSql = ways[2].sql;
        std::printf("%s report, %d rounds:\n", nameOf(g), rounds);
        for (const Way &w : ways)
            std::printf("  plan of %s: %s\n", w.name, qPrintable(planOf(conn, w.sql)));
        std::vector<std::vector<double>> times(ways.size() + 2);
        std::vector<QString> digests(ways.size() + 2);
        std::vector<int> rows(ways.size() + 2);
        for (int round = -1; round < rounds; ++round) {  // round -1 warms up
            for (size_t i = 0; i < ways.size(); ++i) {
                const double ms = runWay(conn, g, ways[i].sql, &rows[i], &digests[i]);
                if (round >= 0)
                    times[i].push_back(ms);
            }
            const double client = floorPeriod(g, conn, side, &rows[ways.size()], &digests[ways.size()]);
            const double database = floorPeriod(g, conn, side, &rows[ways.size() + 1], &digests[ways.size() + 1], rankSql);
            if (round >= 0) {
                times[ways.size()].push_back(client);
                times[ways.size() + 1].push_back(database);
            }
        }
        for (size_t i = 0; i < times.size(); ++i) {
            const Stats s = stats(times[i]);
            const char *name = i < ways.size() ? ways[i].name : i == ways.size() ? "floor, sorted here" : "floor, sorted by rank in the database";
            const bool ordered = i >= ways.size() || ways[i].ordered;
            // The ordered ways give the same rows in one order; the floors too.
            const QString &same = i < ways.size() ? digests[2] : digests[ways.size()];
            std::printf("  %-40s best %8.1f ms, median %8.1f ms, %d rows%s\n", name, s.best, s.median, rows[i],
                        ordered && digests[i] != same ? ", ANOTHER ORDER" : "");
        }
    }
    if (only.isEmpty() || only.contains(QStringLiteral("profit"))) {
        // The profit per delivery: the window's statement (unordered: the window orders the rows),
        // the same sorted by the database by date and code, by date and the journal's copy of the
        // code (50 characters, not the head's 1,000), that with the head's texts read after the
        // sort by subqueries, and the floor.
        const std::string unordered = windowSql(sales::profit::BillStatement());
        const QString byCode = QString::fromStdString(unordered) + QStringLiteral(" ORDER BY a.DDATE, a.BILLCODE");
        const QString narrowKey = QString::fromStdString(unordered) + QStringLiteral(" ORDER BY a.DDATE, g.BILLCODE");
        QString late = narrowKey;
        for (const char *c : {"CUSCODE", "CUSNAME", "BILLMAN"})
            late.replace(QStringLiteral(", a.%1").arg(QLatin1String(c)),
                         QStringLiteral(", (SELECT h.%1 FROM BUSBILL h WHERE h.BILLCODE = g.BILLCODE) AS %1").arg(QLatin1String(c)));
        late.replace(QStringLiteral("SELECT a.BILLCODE"), QStringLiteral("SELECT g.BILLCODE"));
        // Made by rewording the window's statement: should that statement be reworded, the line
        // would time the narrow statement under another name.
        if (late.count(QStringLiteral("(SELECT h.")) != 3 || !late.contains(QStringLiteral("SELECT g.BILLCODE")))
            throw std::runtime_error("the profit statement no longer has the shape the texts-after-the-sort way rewrites");
        const std::string ordered = byCode.toStdString(), narrow = narrowKey.toStdString(), lateTexts = late.toStdString();
        std::printf("profit per delivery, %d rounds:\n", rounds);
        std::printf("  plan of the window's statement: %s\n", qPrintable(planOf(conn, unordered)));
        std::printf("  plan sorted by date and code: %s\n", qPrintable(planOf(conn, ordered)));
        std::printf("  plan with the texts after the sort: %s\n", qPrintable(planOf(conn, lateTexts)));
        std::vector<double> o, u, f, n, l;
        int rows = 0;
        QString digest;
        for (int round = -1; round < rounds; ++round) {
            const double a = runBare(conn, ordered, &rows), b = runBare(conn, unordered, &rows),
                         c = floorProfit(conn, side, &rows, &digest), d = runBare(conn, narrow, &rows),
                         e = runBare(conn, lateTexts, &rows);
            if (round >= 0) {
                o.push_back(a);
                u.push_back(b);
                f.push_back(c);
                n.push_back(d);
                l.push_back(e);
            }
        }
        const std::pair<const char *, std::vector<double> *> all[] = {
            {"unordered (the window's statement)", &u}, {"sorted by date and code", &o},
            {"sorted by date and the narrow code", &n}, {"the texts read after the sort", &l},
            {"floor, sorted here", &f}};
        for (const auto &[name, times] : all)
            std::printf("  %-40s best %8.1f ms, median %8.1f ms\n", name, stats(*times).best, stats(*times).median);
    }
    return 0;
}

} // namespace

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
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_sales_report: %s\n", e.what());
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
    if (argc >= 2 && std::strcmp(argv[1], "--ways") == 0) {
        int rounds = kRounds;
        bool index = false;
        QStringList only;
        for (int i = 2; i < argc; ++i) {
            if (std::strcmp(argv[i], "--index") == 0)
                index = true;
            else if (std::atoi(argv[i]) > 0)
                rounds = std::atoi(argv[i]);
            else
                only << QString::fromLatin1(argv[i]);
        }
        return runWays(file, rounds, index, only);
    }

    // Rounds of the windows, alone in a process of their own, each followed by the floors here
    // (the engine in this process holds the set only while the windows' process is not running).
    // Each side warms up in each round: a new process, or the set opened again, starts cold.
    struct Side
    {
        QString report;
        std::function<double(int *, QString *)> floor;
        std::vector<double> windowTimes = {}, floorTimes = {};
        int windowRows = 0, floorRows = 0;
        QString windowDigest = {}, floorDigest = {};
    };
    db::Connection conn, side;
    db::ConnectParams p;
    p.database = file;
    std::vector<Side> sides;
    for (Granularity g : kGranularities)
        sides.push_back({QString::fromLatin1(nameOf(g)),
                         [&, g](int *rows, QString *digest) { return floorPeriod(g, conn, side, rows, digest); }});
    sides.push_back({QStringLiteral("profit"), [&](int *rows, QString *digest) { return floorProfit(conn, side, rows, digest); }});
    long peak = 0;
    const QString loadAtStart = benchbills::loadAverage();
    for (int round = 0; round < kRounds; ++round) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--window"), appDir, file});
        child.waitForFinished(-1);
        int seen = 0;
        for (const QString &line : QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const QStringList f = line.split(QLatin1Char(' '));
            if (f.value(0) == QLatin1String("peak"))
                peak = std::max(peak, f.value(1).toLong());
            if (f.value(0) != QLatin1String("window") || f.size() != 5)
                continue;
            for (Side &x : sides)
                if (x.report == f[1]) {
                    x.windowTimes.push_back(f[2].toDouble());
                    x.windowRows = f[3].toInt();
                    x.windowDigest = f[4];
                    ++seen;
                }
        }
        if (child.exitCode() != 0 || seen != int(sides.size())) {
            std::fprintf(stderr, "bench_sales_report: the windows' run failed\n");
            return 1;
        }
        conn.open(p);
        side.open(p);
        for (Side &x : sides) {
            x.floor(&x.floorRows, &x.floorDigest);  // warm up
            x.floorTimes.push_back(x.floor(&x.floorRows, &x.floorDigest));
        }
        side.close();
        conn.close();
    }
    for (const Side &x : sides)
        if (x.windowRows != x.floorRows || x.windowDigest != x.floorDigest) {
            std::fprintf(stderr, "the %s window's rows (%d, in the order %s) differ from the floor's (%d, in the order %s)\n",
                         qPrintable(x.report), x.windowRows, qPrintable(x.windowDigest), x.floorRows,
                         qPrintable(x.floorDigest));
            return 1;
        }
    conn.open(p);
    // The windows' statements alone, fetched on the client API: what of the windows' time is the
    // database's.
    std::vector<std::vector<double>> bare(sides.size());
    int bareRows = 0;
    for (int i = 0; i < kRounds; ++i) {
        for (size_t k = 0; k < std::size(kGranularities); ++k)
            bare[k].push_back(runBare(conn, windowSql(sales::periodreports::TotalsStatement(kGranularities[k])), &bareRows));
        bare.back().push_back(runBare(conn, windowSql(sales::profit::BillStatement()), &bareRows));
    }
    int linesMonthRows = 0, linesProfitRows = 0;
    const double lp = runBare(conn, profitOverLines(), &linesProfitRows);
    const double lm = monthOverLines(conn, &linesMonthRows);
    int groupedMonthRows = 0, groupedProfitRows = 0;
    const double gm = tryBare(conn, monthGroupedOverLines(), &groupedMonthRows);
    const double gp = tryBare(conn, profitGroupedOverLines(), &groupedProfitRows);
    conn.close();

    std::printf("load average %s at the start, %s at the end\n", qPrintable(loadAtStart),
                qPrintable(benchbills::loadAverage()));
    std::printf("%s..%s over %d audited delivery lines, %d goods, %d customers; %d rounds, each side warmed up in each\n",
                qPrintable(kBegin.toString(Qt::ISODate)), qPrintable(kEnd.toString(Qt::ISODate)), kBills * kLinesPerBill,
                kGoods, kCustomers, kRounds);
    double worst = 0, mBest = 0, pBest = 0;
    for (size_t k = 0; k < sides.size(); ++k) {
        const Side &x = sides[k];
        const Stats w = stats(x.windowTimes), f = stats(x.floorTimes);
        const double ratio = w.best / f.best;
        worst = std::max(worst, ratio);
        const bool profit = x.report == QLatin1String("profit");
        if (x.report == QLatin1String("month"))
            mBest = w.best;
        if (profit)
            pBest = w.best;
        std::printf("%s, %d rows (the same rows in the same order on both sides):\n",
                    profit ? "profit per delivery" : qPrintable(x.report + QStringLiteral(" report")), x.floorRows);
        std::printf("  window to first page:             best %.1f ms, median %.1f ms\n", w.best, w.median);
        std::printf("  floor (journal GROUP BY + %s): best %.1f ms, median %.1f ms\n", profit ? "heads" : "texts", f.best,
                    f.median);
        std::printf("  its statement alone (client API): best %.1f ms\n", stats(bare[k]).best);
        if (x.report == QLatin1String("month")) {
            std::printf("  over the line tables (once):      %.1f ms (%d rows)\n", lm, linesMonthRows);
            std::printf("  grouped over the line tables:     %.1f ms (%d rows)\n", gm, groupedMonthRows);
            std::printf("  ratio %.2f, speedup %.1f (over the fastest form over the lines %.1f)\n", ratio, gm / w.best,
                        lm / w.best);
        } else if (profit) {
            std::printf("  over the line tables (once):      %.1f ms (%d rows)\n", lp, linesProfitRows);
            std::printf("  grouped over the line tables:     %.1f ms (%d rows)\n", gp, groupedProfitRows);
            std::printf("  ratio %.2f, speedup %.1f (over the fastest form over the lines %.1f)\n", ratio, gp / w.best,
                        lp / w.best);
        } else {
            std::printf("  ratio %.2f\n", ratio);
        }
    }
    // Against the same aggregates grouped over the line tables; without room for their sorts,
    // against the fastest forms over the lines.
    if (gm > 0 && gp > 0)
        std::printf("speedup %.1f\n", std::min(gm / mBest, gp / pBest));
    else
        std::printf("speedup %.1f (the grouped statements could not run; over the fastest forms over the lines)\n",
                    std::min(lm / mBest, lp / pBest));
    std::printf("peak memory of the windows' process VmHWM %ld kB\n", peak);
    std::printf("ratio %.2f\n", worst);
    return 0;
}
