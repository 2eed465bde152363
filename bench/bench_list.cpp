// The other-receipt list over 1,000,000 bills in its search period: from "查询" to the first page
// on screen, through the real list window (TfrmSPRK on the data module), against the bare client
// API doing the same database work in the same run: the list's page statement opened and as many
// rows fetched as the window fetched, and the lines of the first bill read, every value read once.
// The footer totals are counted afterwards on a connection of their own; their time is reported,
// as is the process's memory after scrolling the list to its end.
//
// The set is built once (build/bench/listapp/data/LIST.FDB, about 1 GB) and kept. The window runs
// in a process of its own so that its memory is the list's alone. Last line: "ratio <x>", the
// window's best time over the bare best time.
#include "BenchBills.h"

#include "core/Globals.h"
#include "core/UnitBaseDataManager.h"
#include "core/UnitDm.h"
#include "core/rules/Formats.h"
#include "inventory/Unit_SPRK.h"
#include "platform/db/Connection.h"
#include "platform/ui/DataGrid.h"

#include <firebird/Interface.h>

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace Firebird;

namespace {

constexpr int kBills = 1000000;
constexpr int kRounds = 7;
// The bills' period: every bill of the set falls into it.
const QDate kBegin(2023, 1, 1);
const QDate kEnd(2025, 12, 31);

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

struct Stats
{
    double best, median;
};

Stats stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2]};
}

// Where the bare loop's values go, so that reading them cannot be left out.
volatile int64_t g_sink = 0;

// The transaction the data layer reads in outside an explicit transaction.
const unsigned char kReadTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                  isc_tpb_rec_version, isc_tpb_nowait};

// Prepares and opens a statement with date or text parameters, fetches up to `rows` rows and reads
// every value once; returns how many came.
int bareFetch(IAttachment *att, ITransaction *tra, ThrowStatusWrapper &st, const char *sql,
              const std::vector<std::pair<int, QString>> &textParams, const QDate *dates, int rows)
{
    IStatement *stmt = att->prepare(&st, tra, 0, sql, 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata *in = stmt->getInputMetadata(&st);
    std::vector<unsigned char> inBuf(in->getMessageLength(&st), 0);
    for (const auto &p : textParams) {
        const QByteArray u = p.second.toUtf8();
        unsigned char *at = inBuf.data() + in->getOffset(&st, unsigned(p.first));
        const uint16_t len = uint16_t(u.size());
        std::memcpy(at, &len, 2);
        std::memcpy(at + 2, u.constData(), size_t(u.size()));
        std::memset(inBuf.data() + in->getNullOffset(&st, unsigned(p.first)), 0, 2);
    }
    if (dates) {
        for (unsigned i = 1; i <= 2; ++i) {
            const ISC_DATE d = ISC_DATE(dates[i - 1].toJulianDay() - 2400001);
            std::memcpy(inBuf.data() + in->getOffset(&st, i), &d, sizeof d);
            std::memset(inBuf.data() + in->getNullOffset(&st, i), 0, 2);
        }
    }
    IMessageMetadata *meta = stmt->getOutputMetadata(&st);
    const unsigned cols = meta->getCount(&st);
    std::vector<unsigned> type(cols), offset(cols), nulls(cols);
    for (unsigned i = 0; i < cols; ++i) {
        type[i] = meta->getType(&st, i) & ~1u;
        offset[i] = meta->getOffset(&st, i);
        nulls[i] = meta->getNullOffset(&st, i);
    }
    std::vector<unsigned char> buf(meta->getMessageLength(&st), 0);
    IResultSet *rs = stmt->openCursor(&st, tra, in, inBuf.data(), meta, 0);
    int n = 0;
    int64_t fold = 0;
    while (n < rows && rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK) {
        ++n;
        for (unsigned i = 0; i < cols; ++i) {
            if (*reinterpret_cast<const short *>(buf.data() + nulls[i]))
                continue;
            const unsigned char *p = buf.data() + offset[i];
            if (type[i] == SQL_VARYING) {
                uint16_t len;
                std::memcpy(&len, p, 2);
                fold += QString::fromUtf8(reinterpret_cast<const char *>(p + 2), len).size();
            } else if (type[i] == SQL_INT64) {
                int64_t v;
                std::memcpy(&v, p, 8);
                fold += v;
            } else if (type[i] == SQL_TYPE_DATE) {
                ISC_DATE d;
                std::memcpy(&d, p, 4);
                fold += QDate::fromJulianDay(qint64(d) + 2400001).day();
            }
        }
    }
    rs->close(&st);
    meta->release();
    in->release();
    stmt->free(&st);
    g_sink += fold;
    return n;
}

// The window side, in its own process: search, first page, totals, then scroll to the end.
int runWindow(int argc, char **argv, const QString &appDir)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qputenv("LZERP_HOME", appDir.toUtf8());
    strAppPath = appDir + QLatin1Char('/');
    strDBName = QStringLiteral("LIST");
    strUserCode = QStringLiteral("admin");
    DBType = 326;
    Tdm tdm;
    dm = &tdm;
    tdm.ConnToLocalFireBird();

    TfrmSPRK list;
    list.resize(1280, 800);
    list.show();
    QCoreApplication::processEvents();   // the first search of the current month (no bills)
    db::DataSet *ds = list.DBGridMain->dataSet();

    std::vector<double> ours, bare, totals;
    int pageRows = 0;
    for (int round = 0; round < kRounds; ++round) {
        list.dt1->setDate(kBegin);
        list.dt2->setDate(kEnd);
        QElapsedTimer t;
        t.start();
        list.btnSearch->click();
        QCoreApplication::processEvents();   // painted
        ours.push_back(msSince(t));
        pageRows = ds->recordCount();
        if (!list.WaitForTotals(600000)) {
            std::fprintf(stderr, "bench_list: the totals never came\n");
            return 1;
        }
        totals.push_back(msSince(t));

        // The same database work on the bare client API: the page and the first bill's lines.
        IAttachment *att = tdm.fdCon.attachment();
        ThrowStatusWrapper st(db::Connection::master()->getStatus());
        ITransaction *tra = att->startTransaction(&st, sizeof kReadTpb, kReadTpb);
        QElapsedTimer b;
        b.start();
        const QDate period[2] = {kBegin, kEnd};
        const int got = bareFetch(att, tra, st,
                                  "SELECT * FROM RKBILL WHERE BILLTYPE=? AND DDATE BETWEEN ? AND ? ORDER BY BILLCODE ASC",
                                  {{0, QStringLiteral("RK")}}, period, pageRows);
        bareFetch(att, tra, st, "SELECT * FROM RKBILL_2 WHERE billcode=? ORDER BY SH",
                  {{0, ds->value(0, QStringLiteral("BILLCODE")).asString()}}, nullptr, 1 << 30);
        bare.push_back(msSince(b));
        tra->commit(&st);
        st.dispose();
        if (got != pageRows) {
            std::fprintf(stderr, "bench_list: the bare page had %d rows, the window %d\n", got, pageRows);
            return 1;
        }
    }
    const Stats o = stats(ours), b = stats(bare), tt = stats(totals);
    std::printf("first page (%d rows) through the list window: best %.1f ms, median %.1f ms\n", pageRows, o.best,
                o.median);
    std::printf("bare page statement and first bill's lines: best %.1f ms, median %.1f ms\n", b.best, b.median);
    std::printf("footer totals on screen after the search: best %.0f ms, median %.0f ms (quantity %s, amount %s)\n",
                tt.best, tt.median, qPrintable(list.DBGridMain->footerText(QStringLiteral("BILLQTY"))),
                qPrintable(list.DBGridMain->footerText(QStringLiteral("BILLMONEY"))));
    std::fflush(stdout);

    // As a person holding End: the view asks for more rows each time it reaches the bottom.
    QElapsedTimer s;
    s.start();
    ui::DataGrid *grid = list.DBGridMain;
    for (int idle = 0; !ds->allFetched() || grid->verticalScrollBar()->value() < grid->verticalScrollBar()->maximum();) {
        const int had = ds->recordCount();
        grid->scrollToBottom();
        QCoreApplication::processEvents();
        idle = ds->recordCount() == had ? idle + 1 : 0;
        if (idle > 100) {
            std::fprintf(stderr, "bench_list: the grid stopped asking for rows at %d\n", had);
            return 1;
        }
    }
    std::printf("scrolled to the end (%d bills) in %.1f s; memory now %s, peak %s\n", ds->recordCount(),
                msSince(s) / 1000, qPrintable(benchbills::statusField("VmRSS:")),
                qPrintable(benchbills::statusField("VmHWM:")));
    std::printf("ratio %.2f\n", o.best / b.best);
    std::fflush(stdout);
    list.close();
    return 0;
}

// Builds the set of bills once.
int prepareSet(const QString &appDir)
{
    const QString file = appDir + QStringLiteral("/data/LIST.FDB");
    if (QFile::exists(file))
        return 0;
    QDir().mkpath(appDir + QStringLiteral("/data"));
    const QString scratch = file + QStringLiteral(".new");
    QFile::remove(scratch);
    if (!QFile::copy(QStringLiteral(LZ_APP_DIR "/data/lzSale.FDB"), scratch)) {
        std::fprintf(stderr, "bench_list: cannot copy the account-set template from %s/data\n", LZ_APP_DIR);
        return 1;
    }
    QFile(scratch).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        db::ConnectParams p;
        p.database = scratch;
        db::Connection conn;
        conn.open(p);
        QElapsedTimer t;
        t.start();
        constexpr int chunk = 50000;
        for (int i = 0; i < kBills; i += chunk)
            benchbills::insertBills(conn, QStringLiteral("RKBILL"), i, std::min(chunk, kBills - i));
        std::printf("set: %d bills stored in %.1f s\n", kBills, msSince(t) / 1000);
        std::fflush(stdout);
    }
    return QFile::rename(scratch, file) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        if (argc >= 3 && std::strcmp(argv[1], "--window") == 0)
            return runWindow(argc, argv, QString::fromLocal8Bit(argv[2]));
        QCoreApplication app(argc, argv);
        const QString appDir = QCoreApplication::applicationDirPath() + QStringLiteral("/listapp");
        if (prepareSet(appDir) != 0)
            return 1;
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--window"), appDir});
        child.waitForFinished(-1);
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_list: %s\n", e.what());
        return 1;
    }
}
