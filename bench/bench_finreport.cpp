// The outstanding receivables report and the account journal at a million bills: 1,000,000 goods
// bills of 2,000 partners over 1,000 days (90 % audited) with their opening balances, and
// 1,000,000 finance bills (receipts and payments, advances, daily income and expense) on 5
// accounts over the same days, with the narrow finance ledgers filled from them. Each report runs
// through its real window to the painted grid, for a month, a year and the whole time, against
// the best floor measured in the same run: the same statement over the narrow ledger, executed and
// fetched to its last row bare on the client API. Beside them, the statements the reports would
// need without the narrow ledger: the outstanding amounts grouped over the wide goods-bill records
// by partner code and name, and the journal's opening balances summed from every earlier bill.
// The set is built once and cached under build/bench. Prints the load average, best and median of
// each, and last "ratio <x>": the windows' worst best-time ratio over their floors.
#include "BenchSets.h"

#include "core/Globals.h"
#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "finance/Unit_BankDetail.h"
#include "finance/Unit_YsGetCount.h"
#include "finance/rules/FinanceReports.h"
#include "finance/rules/Ledgers.h"
#include "platform/db/Connection.h"
#include "platform/ui/DataGrid.h"

#include <firebird/Interface.h>

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace Firebird;

namespace {

// Rounds timed for the window and its floor. An odd count lets median() return a true middle
// value. The statements timed only for comparison run twice in loops of their own.
constexpr int kRounds = 3;

QString benchDir() { return QCoreApplication::applicationDirPath() + QStringLiteral("/"); }

double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// The first three fields of the line are the 1, 5 and 15 minute averages, and the rest is cut off.
// Where the file cannot be opened, "?" is printed instead and the run goes on.
QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readLine()).section(QLatin1Char(' '), 0, 2);
}

// Takes its own copy, so sorting leaves the caller's list in round order. The list must not be
// empty. The times 9, 5, 7 sort to 5, 7, 9 and index 3 / 2 = 1 gives 7; an even count gives the
// upper of the two middle values.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Returns the path of the database file, which the lambda fills in a fixed order: partners and
// accounts, bills, ledgers, index statistics. A change to the data here does not reach a set that
// is already cached, so the cached file has to be deleted to see it.
QString cachedSet(const QString &appDir)
{
    return benchsets::CachedSet(appDir, QStringLiteral("FINREPORT.FDB"), [](db::Connection &con) {
        con.execute(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
            "WHILE (I < 2000) DO BEGIN "
            "INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE, YSMONEY, YFMONEY) VALUES ('KH' || LPAD(:I, 4, '0'), "
            "'杭州第' || :I || '贸易有限公司', TRUE, 0, 0); "
            "INSERT INTO INITMONEY (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, BILLMONEY, GETEDMONEY) VALUES "
            "('YS.' || :I, 1, DATE '2023-01-01', 'KH' || LPAD(:I, 4, '0'), '杭州第' || :I || '贸易有限公司', 1000, MOD(:I, 3) * 500); "
            "INSERT INTO INITMONEY (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, BILLMONEY, GETEDMONEY) VALUES "
            "('YF.' || :I, 2, DATE '2023-01-01', 'KH' || LPAD(:I, 4, '0'), '杭州第' || :I || '贸易有限公司', 800, 0); "
            "I = I + 1; END I = 1; "
            "WHILE (I <= 5) DO BEGIN INSERT INTO ZLBANK (BANKCODE, BANKNAME, BANKSTATE, INITMONEY, BANKMONEY, INPUTDATE) "
            "VALUES ('B' || :I, '帐户' || :I, TRUE, 100000, 0, '2023-01-01 08:00:00'); I = I + 1; END END"));
        // Has to divide the million evenly. Each call inserts exactly N rows whatever remains, so
        // the 50 calls end at bill 999999, while an uneven size would run past it.
        constexpr int kBlock = 20000;
        for (int first = 0; first < 1000000; first += kBlock) {
            con.execute(QStringLiteral(
                            "EXECUTE BLOCK (F INTEGER = :f, N INTEGER = :n) AS DECLARE I INTEGER; DECLARE K INTEGER; "
                            "DECLARE T VARCHAR(2); DECLARE D DATE; DECLARE M NUMERIC(18,4); BEGIN I = F; "
                            "WHILE (I < F + N) DO BEGIN "
                            "K = MOD(I * 7919, 2000); D = DATEADD(DAY, I / 1000, DATE '2023-01-01'); "
                            "T = DECODE(MOD(I, 10), 0, 'XT', 1, 'TH', 2, 'JH', 3, 'JH', 4, 'JH', 'XS'); "
                            "M = MOD(I, 9973) * 1.25 + 10; "
                            "INSERT INTO BUSBILL (BILLCODE, DDATE, BILLMAN, CUSCODE, CUSNAME, CUSADDR, CUSPHONE, CUSMAN, "
                            "BILLMONEY, BILLQTY, YHMONEY, YSMONEY, GETEDMONEY, BILLNOTE, ISSH, ISPRINT, OPERMAN, INPUTDATE, "
                            "LASTDATE, SHMAN, BILLTYPE, ISOVER, CKNAME) VALUES (:T || '.' || LPAD(:I, 8, '0'), :D, '张三', "
                            "'KH' || LPAD(:K, 4, '0'), '杭州第' || :K || '贸易有限公司', '浙江省杭州市西湖区文三路', "
                            "'0571-88888888', '刘经理', :M, 10, IIF(:T = 'XS', MOD(:I, 5), 0), :M - IIF(:T = 'XS', MOD(:I, 5), 0), "
                            "IIF(MOD(:I, 4) = 0, 0, :M / 2), IIF(MOD(:I, 10) = 0, '加急', NULL), MOD(:I, 10) <> 7, FALSE, "
                            "'管理员', '2023-01-01 08:00:00', '2023-01-01 08:00:00', '管理员', :T, FALSE, '总仓'); "
                            "T = DECODE(MOD(I, 10), 0, 'RS', 1, 'RF', 2, 'SR', 3, 'SZ', 4, 'SZ', 5, 'FK', 6, 'FK', 'SK'); "
                            "IF (T = 'SK' OR T = 'FK') THEN INSERT INTO SKFKBILL (BILLCODE, DDATE, BILLMAN, CUSCODE, CUSNAME, "
                            "BILLNOTE, BILLMONEY, OPERMAN, ISSH, SHMAN, INPUTDATE, LASTDATE, BANKCODE, BANKNAME, YSYF, BILLTYPE) "
                            "VALUES (:T || '.' || LPAD(:I, 8, '0'), :D, '张三', 'KH' || LPAD(:K, 4, '0'), '杭州第' || :K || "
                            "'贸易有限公司', '货款', :M, '管理员', MOD(:I, 20) <> 9, '管理员', '2023-01-01 08:00:00', "
                            "'2023-01-01 08:00:00', 'B' || (MOD(:I, 5) + 1), '帐户' || (MOD(:I, 5) + 1), MOD(:I, 13) = 0, "
                            "IIF(:T = 'SK', 1, 2)); "
                            "ELSE IF (T = 'RS' OR T = 'RF') THEN INSERT INTO YSYFMONEY (BILLCODE, DDATE, BILLMAN, CUSCODE, "
                            "CUSNAME, BILLTYPE, BILLMONEY, BANKCODE, BANKNAME, BILLNOTE, ISSH, SHMAN, OPERMAN, INPUTDATE, LASTDATE) "
                            "VALUES (:T || '.' || LPAD(:I, 8, '0'), :D, '张三', 'KH' || LPAD(:K, 4, '0'), '杭州第' || :K || "
                            "'贸易有限公司', IIF(:T = 'RS', 1, 2), :M, 'B' || (MOD(:I, 5) + 1), '帐户' || (MOD(:I, 5) + 1), "
                            "'订金', MOD(:I, 20) <> 9, '管理员', '管理员', '2023-01-01 08:00:00', '2023-01-01 08:00:00'); "
                            "ELSE INSERT INTO SZBILL (BILLCODE, DDATE, BILLMAN, SZTYPE, FEETYPE, BANKCODE, BANKNAME, BILLMONEY, "
                            "ISSH, SHMAN, OPERMAN, INPUTDATE, LASTDATE, BILLNOTE) VALUES ('SZ.' || LPAD(:I, 8, '0'), :D, "
                            "'张三', IIF(:T = 'SR', '日常收入', '日常支出'), '水电费', 'B' || (MOD(:I, 5) + 1), "
                            "'帐户' || (MOD(:I, 5) + 1), :M, MOD(:I, 20) <> 9, '管理员', '管理员', '2023-01-01 08:00:00', "
                            "'2023-01-01 08:00:00', '月度费用'); "
                            "I = I + 1; END END"),
                        {{"f", first}, {"n", kBlock}});
        }
        // Comes after the last bill, because the ledgers are filled from the stored bills, and
        // before the statistics, so that the ledgers' own indices are measured with their rows in.
        finance::RebuildLedgers(con);
        // Statistics of the indices as filled, as a set that has grown has them.
        db::Query idx(con, QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
        idx.open();
        // The names are copied out so that the query can be closed before SET STATISTICS, which
        // writes to the very system table the query reads.
        QStringList names;
        for (int r = 0; r < idx.recordCount(); ++r)
            names << idx.value(r, 0).asString();
        idx.close();
        for (const QString &n : names)
            con.execute(QStringLiteral("SET STATISTICS INDEX ") + n);
    });
}

// Times a statement from the start of its transaction to the commit, with preparing and every
// fetch included. The statement must carry no parameters, since none are bound; withLiterals()
// sees to that. The row count goes to *rows for comparison with the window's.
double runBare(db::Connection &conn, const std::string &sql, int *rows)
{
    IAttachment *att = conn.attachment();
    // This wrapper throws when a client call fails, so no status is tested below, and the fetch
    // loop ends only at the end of the rows or by an exception.
    ThrowStatusWrapper st(db::Connection::master()->getStatus());
    QElapsedTimer t;
    t.start();
    // A read-only, read-committed transaction. With rec_version it reads the last committed
    // version of a record instead of stumbling over a change still pending.
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version};
    ITransaction *tra = att->startTransaction(&st, sizeof tpb, tpb);
    // Length 0 means the text is null-terminated, and 3 is the SQL dialect. Prefetching the
    // metadata brings the column layout along with the prepare, which saves a further round trip
    // inside the timed stretch.
    IStatement *s = att->prepare(&st, tra, 0, sql.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata *out = s->getOutputMetadata(&st);
    // One buffer for one row, overwritten by each fetch. The values are never decoded, so the
    // floor holds the cost of executing and transferring but none of converting.
    std::vector<unsigned char> buf(out->getMessageLength(&st));
    IResultSet *rs = s->openCursor(&st, tra, nullptr, nullptr, out, 0);
    int n = 0;
    while (rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK)
        ++n;
    // Closing the cursor and freeing the statement also release their interfaces, so only the
    // metadata needs a release of its own. The cursor and statement go before the transaction they
    // ran in is committed.
    rs->close(&st);
    out->release();
    s->free(&st);
    tra->commit(&st);
    st.dispose();
    *rows = n;
    return msSince(t);
}

// In a Qt date format a doubled quote stands for one quote, also inside quoted text. 1 June 2025
// therefore comes out as DATE '2025-06-01', the typed literal Firebird reads as a date.
QString literal(const QDate &d)
{
    return d.toString(QStringLiteral("'DATE '''yyyy-MM-dd''"));
}

// A statement with its named parameters written as literals.
std::string withLiterals(QString sql, const std::vector<std::pair<QString, db::Value>> &params)
{
    // The word boundary after the name keeps a parameter from being replaced inside a longer one
    // that begins the same way. Dates become typed literals, texts are put in quotes, and other
    // types are written bare as their text.
    for (const auto &p : params) {
        const QString v = p.second.type() == db::FieldType::Date ? literal(p.second.asDate())
                          : p.second.type() == db::FieldType::Text ? QLatin1Char('\'') + p.second.asString() + QLatin1Char('\'')
                                                                    : p.second.asString();
        sql.replace(QRegularExpression(QStringLiteral(":%1\\b").arg(p.first)), v);
    }
    return sql.toStdString();
}

// The outstanding receivables as they would be totalled over the wide goods bills: each branch
// grouped by partner code and name.
std::string wideOutstanding(const QDate &b, const QDate &e)
{
    // Both ends are included. The openings are all dated 2023-01-01, so of the measured periods
    // only the whole time takes them in.
    const QString period = QStringLiteral(" BETWEEN %1 AND %2").arg(literal(b), literal(e));
    // XS bills and unsettled openings of type 1 count up, XT bills count down. The audited bill of
    // 2976.25 with 1 discount and 1488.125 paid adds 2975.25 due and 1487.125 outstanding. UNION
    // ALL matters: a plain UNION would merge branch rows that happen to be equal and lose their
    // amounts. The single arg() call fills every %1 with the period.
    return QStringLiteral(
               "SELECT CusCode, CusName, SUM(BillMoney), SUM(YhMoney), SUM(YsMoney), SUM(GetedMoney), SUM(NoGetMoney) FROM ("
               "SELECT CUSCODE, CUSNAME, SUM(BILLMONEY) AS BillMoney, SUM(YHMONEY) AS YhMoney, SUM(YSMONEY) AS YsMoney, "
               "SUM(GETEDMONEY) AS GetedMoney, SUM(YSMONEY - GETEDMONEY) AS NoGetMoney FROM BUSBILL WHERE ISSH = TRUE AND "
               "BILLTYPE = 'XS' AND DDATE%1 GROUP BY CUSCODE, CUSNAME UNION ALL "
               "SELECT CUSCODE, CUSNAME, SUM(BILLMONEY), 0, SUM(BILLMONEY), SUM(GETEDMONEY), SUM(BILLMONEY - GETEDMONEY) "
               "FROM INITMONEY WHERE BILLMONEY <> GETEDMONEY AND BILLTYPE = 1 AND DDATE%1 GROUP BY CUSCODE, CUSNAME UNION ALL "
               "SELECT CUSCODE, CUSNAME, 0 - SUM(BILLMONEY), 0 - SUM(YHMONEY), 0 - SUM(YSMONEY), 0 - SUM(GETEDMONEY), "
               "0 - SUM(YSMONEY - GETEDMONEY) FROM BUSBILL WHERE ISSH = TRUE AND BILLTYPE = 'XT' AND DDATE%1 "
               "GROUP BY CUSCODE, CUSNAME) T GROUP BY CUSCODE, CUSNAME")
        .arg(period)
        .toStdString();
}

// The journal's opening balances summed from every earlier bill instead of the narrow ledger.
std::string wideOpenings(const QDate &b)
{
    // Strictly before the first day, because that day's own bills are movements of the period and
    // would otherwise count twice.
    const QString before = QStringLiteral(" AND DDATE < %1 AND ISSH IS TRUE").arg(literal(b));
    // SUM over no rows is NULL, and one NULL would wipe out the whole balance, hence a COALESCE
    // around each part. For a start on 2023-01-01 no bill is earlier and every account stays at
    // 100000. Bills with YSYF set are left out, while a NULL there counts as not set.
    return QStringLiteral(
               "SELECT B.BANKCODE, COALESCE(B.INITMONEY, 0) "
               "+ COALESCE((SELECT SUM(IIF(TRIM(SZTYPE) = '日常收入', 1, -1) * BILLMONEY) FROM SZBILL S WHERE S.BANKCODE = B.BANKCODE%1), 0) "
               "+ COALESCE((SELECT SUM(IIF(BILLTYPE = 1, 1, -1) * BILLMONEY) FROM SKFKBILL K WHERE K.BANKCODE = B.BANKCODE "
               "AND YSYF IS NOT TRUE%1), 0) "
               "+ COALESCE((SELECT SUM(IIF(BILLTYPE = 1, 1, -1) * BILLMONEY) FROM YSYFMONEY Y WHERE Y.BANKCODE = B.BANKCODE%1), 0) "
               "FROM ZLBANK B")
        .arg(before)
        .toStdString();
}

using benchsets::PrintingMsgHost;

// A stretch of days with both ends included. The name is printed and also compared in the journal
// loop, so renaming "the whole time" there would bring that period back into the journal.
struct Period
{
    const char *name;
    QDate begin, end;
};

} // namespace

int main(int argc, char **argv)
{
    // Set before the QApplication is built, since that is when the platform is chosen. A value
    // already in the environment wins, so the windows can be watched on a real display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString appDir = benchDir() + QStringLiteral("bench_finreport_app/");
    const QString file = cachedSet(appDir);

    PrintingMsgHost host;
    setMsgHost(&host);
    strAppPath = appDir;
    strUserCode = QStringLiteral("admin");
    strDBName = QStringLiteral("BENCH");
    // The windows reach the database through the global dm, so the data module is created and
    // connected before any of them. It is declared outside their blocks and thus outlives them.
    Tdm tdm;
    dm = &tdm;
    db::ConnectParams p;
    p.database = file;
    p.user = QStringLiteral("SYSDBA");
    tdm.fdCon.open(p);
    std::printf("load average before: %s\n", loadAverage().toUtf8().constData());
    std::printf("%lld goods bills, %lld amounts due in the ledger; %lld finance bills, %lld account movements\n",
                (long long)(tdm.fdCon.scalar("SELECT COUNT(*) FROM BUSBILL").asInt()),
                (long long)(tdm.fdCon.scalar("SELECT COUNT(*) FROM FINDUE").asInt()),
                (long long)(tdm.fdCon.scalar("SELECT (SELECT COUNT(*) FROM SKFKBILL) + (SELECT COUNT(*) FROM YSYFMONEY) + "
                                 "(SELECT COUNT(*) FROM SZBILL) FROM RDB$DATABASE").asInt()),
                (long long)(tdm.fdCon.scalar("SELECT COUNT(*) FROM FINMOVE").asInt()));

    // The bills cover 1000 days from 2023-01-01, which is up to 2025-09-26. The month holds 30,000
    // goods bills, the year 366,000, and the last period all of them.
    const Period periods[] = {{"a month", QDate(2025, 6, 1), QDate(2025, 6, 30)},
                              {"a year", QDate(2024, 1, 1), QDate(2024, 12, 31)},
                              {"the whole time", QDate(2023, 1, 1), QDate(2025, 12, 31)}};
    // Only ever raised, by the ratio of each window to its floor. The times of the wide statements
    // do not enter it.
    double worst = 0;

    // ---- Outstanding receivables ----------------------------------------------------------------
    {
        TfrmYsGetCount w;
        w.resize(1400, 900);
        w.show();
        // Lets the first showing and layout happen now, so that they do not fall into the first
        // timed round.
        QApplication::processEvents();
        for (const Period &pr : periods) {
            // The dates are set before the clock starts, so only the search and its painting are
            // measured.
            w.dDate1->setDate(pr.begin);
            w.dDate2->setDate(pr.end);
            // The floor needs the same condition as the window: the fixed parameters of the report
            // plus the two dates, all written into the text because runBare() binds nothing.
            auto params = finance::OutstandingParams(true);
            params.emplace_back(QStringLiteral("dBegin"), pr.begin);
            params.emplace_back(QStringLiteral("dEnd"), pr.end);
            const std::string floorSql = withLiterals(finance::OutstandingSelect(true, QString()), params);
            const std::string wide = wideOutstanding(pr.begin, pr.end);
            std::vector<double> ours, floor, wideT;
            int ourRows = 0, floorRows = 0, wideRows = 0;
            runBare(tdm.fdCon, floorSql, &floorRows);  // warm the cache for both
            for (int i = 0; i < kRounds; ++i) {
                QElapsedTimer t;
                t.start();
                // click() runs the connected handlers before it returns, and repaint() paints at
                // once where update() would only queue it. Both are needed for the time to include
                // the finished grid.
                w.btnCount->click();
                w.DBGrid->viewport()->repaint();
                ours.push_back(msSince(t));
                ourRows = w.DBGrid->dataSet()->recordCount();
                // The floor runs in the same round as the window, so a change in the machine's
                // load during the run touches both sides alike.
                floor.push_back(runBare(tdm.fdCon, floorSql, &floorRows));
            }
            for (int i = 0; i < 2; ++i)
                wideT.push_back(runBare(tdm.fdCon, wide, &wideRows));
            const double bestOurs = *std::min_element(ours.begin(), ours.end());
            const double bestFloor = *std::min_element(floor.begin(), floor.end());
            worst = std::max(worst, bestOurs / bestFloor);
            // Differing row counts mean the two sides did not do the same work and the ratio says
            // little. This is only printed; it does not change the exit code.
            std::printf("outstanding receivables, %s (%d partners%s):\n", pr.name, ourRows,
                        ourRows == floorRows ? "" : ", ROWS DIFFER FROM THE FLOOR");
            std::printf("  window to the painted grid     best %8.1f ms, median %8.1f ms\n", bestOurs, median(ours));
            std::printf("  floor, narrow statement bare   best %8.1f ms, median %8.1f ms   ratio %.2f\n", bestFloor,
                        median(floor), bestOurs / bestFloor);
            // The speedup sets the bare wide statement against the complete window, painting
            // included: 300 ms against 100 ms prints 3.0.
            std::printf("  over the wide bills (%d rows)  best %8.1f ms                      speedup %.1f\n", wideRows,
                        *std::min_element(wideT.begin(), wideT.end()),
                        *std::min_element(wideT.begin(), wideT.end()) / bestOurs);
        }
    }

    // ---- Account journal --------------------------------------------------------------------------
    {
        TfrmBankDetail w;
        w.resize(1400, 900);
        w.show();
        QApplication::processEvents();
        for (const Period &pr : periods) {
            if (QString::fromLatin1(pr.name) == QLatin1String("the whole time"))
                continue;   // every movement listed: a list of a third of a million rows a year
            w.dDate1->setDate(pr.begin);
            w.dDate2->setDate(pr.end);
            // The window's period goes into the statement itself, and its parameters come back
            // with it, so nothing is added here before the literals are written in.
            const finance::Statement st = finance::JournalStatement(pr.begin, pr.end);
            const std::string floorSql = withLiterals(st.sql, st.params);
            std::vector<double> ours, floor, wideT;
            int ourRows = 0, floorRows = 0, wideRows = 0;
            runBare(tdm.fdCon, floorSql, &floorRows);
            for (int i = 0; i < kRounds; ++i) {
                QElapsedTimer t;
                t.start();
                // The refresh is called directly instead of through a button. The repaint after it
                // again makes the painting part of the measured time.
                w.RefreshRecord();
                w.DBGrid->viewport()->repaint();
                ours.push_back(msSince(t));
                ourRows = w.DBGrid->dataSet()->recordCount();
                floor.push_back(runBare(tdm.fdCon, floorSql, &floorRows));
            }
            for (int i = 0; i < 2; ++i)
                wideT.push_back(runBare(tdm.fdCon, wideOpenings(pr.begin), &wideRows));
            // The same opening balances from the narrow ledger: one sum of FINMOVE per account
            // instead of three sums over the bill tables, with the same strict "before the first
            // day".
            int openRows = 0;
            std::vector<double> open;
            for (int i = 0; i < 2; ++i)
                open.push_back(runBare(tdm.fdCon,
                                       withLiterals(QStringLiteral("SELECT B.BANKCODE, COALESCE(B.INITMONEY, 0) + COALESCE(("
                                                                   "SELECT SUM(M.AMOUNT) FROM FINMOVE M WHERE M.BANKCODE = "
                                                                   "B.BANKCODE AND M.DDATE < :dBegin), 0) FROM ZLBANK B"),
                                                    {{QStringLiteral("dBegin"), pr.begin}}),
                                       &openRows));
            const double bestOurs = *std::min_element(ours.begin(), ours.end());
            const double bestFloor = *std::min_element(floor.begin(), floor.end());
            worst = std::max(worst, bestOurs / bestFloor);
            std::printf("account journal, %s (%d rows%s):\n", pr.name, ourRows,
                        ourRows == floorRows ? "" : ", ROWS DIFFER FROM THE FLOOR");
            std::printf("  window to the painted grid     best %8.1f ms, median %8.1f ms\n", bestOurs, median(ours));
            std::printf("  floor, the statement bare      best %8.1f ms, median %8.1f ms   ratio %.2f\n", bestFloor,
                        median(floor), bestOurs / bestFloor);
            std::printf("  opening balances: narrow %.1f ms, from every earlier bill %.1f ms\n",
                        *std::min_element(open.begin(), open.end()), *std::min_element(wideT.begin(), wideT.end()));
        }
    }
    std::printf("load average after: %s\n", loadAverage().toUtf8().constData());
    // A non-zero count ends the run with 1 and without the ratio line, so whoever reads the last
    // line for a ratio finds none.
    if (host.count)
        return 1;
    std::printf("ratio %.2f\n", worst);
    // Both globals point at locals of main, so they are cleared before those are destroyed on
    // return.
    dm = nullptr;
    setMsgHost(nullptr);
    return 0;
}
