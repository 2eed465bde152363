// The other-receipt list over 1,000,000 bills in its search period: from "查询" to the first page
// on screen, through the real list window (TfrmSPRK on the data module), against a floor doing the
// same database work on the bare client API in the same run (the list's page statement opened and
// as many rows fetched as the window fetched, the lines of the first bill read, every value read
// once) and painting the page and those lines in plain grids, each whole (header, scroll bars and
// cells). Then the list scrolled to its end as a person holding End, against fetching every row of
// the same statement bare; and the process's memory.
//
// The set is built once (build/bench/listapp/data/LIST.FDB, about 1 GB) and kept. The window runs
// in a process of its own so that its memory is the list's alone. Prints the load average, best
// and median of each side, "scroll ratio <x>" and, last, "ratio <x>": the first page's best over
// the floor's best.
#include "BenchBills.h"

#include "core/Globals.h"
#include "core/UnitBaseDataManager.h"
#include "core/UnitDm.h"
#include "core/rules/Formats.h"
#include "inventory/Unit_SPRK.h"
#include "platform/db/Connection.h"
#include "platform/ui/DataGrid.h"

#include <firebird/Interface.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QTableView>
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

using benchbills::Stats;
using benchbills::stats;

// Where the bare loop's values go, so that reading them cannot be left out.
volatile int64_t g_sink = 0;

// The transaction the data layer reads in outside an explicit transaction.
const unsigned char kReadTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                  isc_tpb_rec_version, isc_tpb_nowait};

// Prepares and opens a statement with date or text parameters, fetches up to `rows` rows and reads
// every value once; returns how many came.
int bareFetch(IAttachment *att, ITransaction *tra, ThrowStatusWrapper &st, const char *sql,
              const std::vector<std::pair<int, QString>> &textParams, const QDate *dates, int rows,
              std::vector<QStringList> *texts = nullptr, int *columns = nullptr)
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
    if (columns)
        *columns = int(cols);
    while (n < rows && rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK) {
        ++n;
        QStringList row;
        for (unsigned i = 0; i < cols; ++i) {
            if (*reinterpret_cast<const short *>(buf.data() + nulls[i])) {
                if (texts)
                    row << QString();
                continue;
            }
            const unsigned char *p = buf.data() + offset[i];
            if (type[i] == SQL_VARYING) {
                uint16_t len;
                std::memcpy(&len, p, 2);
                const QString text = QString::fromUtf8(reinterpret_cast<const char *>(p + 2), len);
                fold += text.size();
                if (texts)
                    row << text;
            } else if (type[i] == SQL_INT64) {
                int64_t v;
                std::memcpy(&v, p, 8);
                fold += v;
                if (texts)
                    row << db::Decimal4::fromRaw(v).toString();
            } else if (type[i] == SQL_TYPE_DATE) {
                ISC_DATE d;
                std::memcpy(&d, p, 4);
                const QDate date = QDate::fromJulianDay(qint64(d) + 2400001);
                fold += date.day();
                if (texts)
                    row << date.toString(Qt::ISODate);
            } else if (texts) {
                row << QString();
            }
        }
        if (texts)
            texts->push_back(std::move(row));
    }
    rs->close(&st);
    meta->release();
    in->release();
    stmt->free(&st);
    g_sink += fold;
    return n;
}

// A plain grid for the floor: the page's values as text, shown by a bare table view.
class PlainModel : public QAbstractTableModel
{
public:
    std::vector<QStringList> rows;
    int columns = 0;
    int rowCount(const QModelIndex &) const override { return int(rows.size()); }
    int columnCount(const QModelIndex &) const override { return columns; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(rows[size_t(i.row())].value(i.column())) : QVariant();
    }
    void begin() { beginResetModel(); }
    void end() { endResetModel(); }
};

// The window side, in its own process: search, first page, totals, then scrolling to the end,
// each against its floor.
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

    // The floor's plain grids, as large as the list's: the page and the first bill's lines.
    PlainModel plain, plainLines;
    QTableView plainView, plainLinesView;
    plainView.setModel(&plain);
    plainView.resize(list.DBGridMain->size());
    plainView.show();
    plainLinesView.setModel(&plainLines);
    plainLinesView.resize(list.DBGridMain->width(), 200);
    plainLinesView.show();

    const char *kPage = "SELECT * FROM RKBILL WHERE BILLTYPE=? AND DDATE BETWEEN ? AND ? ORDER BY BILLCODE ASC";
    const QDate period[2] = {kBegin, kEnd};
    auto search = [&] {
        list.dt1->setDate(kBegin);
        list.dt2->setDate(kEnd);
        QElapsedTimer t;
        t.start();
        list.btnSearch->click();
        QCoreApplication::processEvents();   // painted
        return msSince(t);
    };

    std::vector<double> ours, bare;
    int pageRows = 0;
    for (int round = 0; round < kRounds; ++round) {
        ours.push_back(search());
        pageRows = ds->recordCount();
        if (!list.WaitForTotals(600000)) {
            std::fprintf(stderr, "bench_list: the totals never came\n");
            return 1;
        }

        // The same database work on the bare client API, the page shown in a plain grid: the
        // page and the first bill's lines, every value read once.
        IAttachment *att = tdm.fdCon.attachment();
        ThrowStatusWrapper st(db::Connection::master()->getStatus());
        ITransaction *tra = att->startTransaction(&st, sizeof kReadTpb, kReadTpb);
        QElapsedTimer b;
        b.start();
        plain.begin();
        plain.rows.clear();
        const int got = bareFetch(att, tra, st, kPage, {{0, QStringLiteral("RK")}}, period, pageRows, &plain.rows,
                                  &plain.columns);
        plain.end();
        plainLines.begin();
        plainLines.rows.clear();
        bareFetch(att, tra, st, "SELECT * FROM RKBILL_2 WHERE billcode=? ORDER BY SH",
                  {{0, ds->value(0, QStringLiteral("BILLCODE")).asString()}}, nullptr, 1 << 30, &plainLines.rows,
                  &plainLines.columns);
        plainLines.end();
        // Each grid as a whole (its header and scroll bars as well as its cells), laid out for its
        // new rows first, as the list window's grids are.
        for (QTableView *v : {&plainView, &plainLinesView}) {
            v->doItemsLayout();
            v->repaint();
        }
        bare.push_back(msSince(b));
        tra->commit(&st);
        st.dispose();
        if (got != pageRows) {
            std::fprintf(stderr, "bench_list: the bare page had %d rows, the window %d\n", got, pageRows);
            return 1;
        }
    }
    const Stats o = stats(ours), b = stats(bare);
    std::printf("load average %s\n", qPrintable(benchbills::loadAverage()));
    std::printf("first page (%d rows) through the list window: best %.1f ms, median %.1f ms (goal 50 ms)\n", pageRows,
                o.best, o.median);
    std::printf("floor: bare page statement, first bill's lines, plain grids painted: best %.1f ms, median %.1f ms\n",
                b.best, b.median);
    std::printf("first page ratio %.2f\n", o.best / b.best);
    std::fflush(stdout);

    // Scrolling to the end as a person holding End (the view asks for more rows each time it
    // reaches the bottom), against fetching every row of the same statement bare.
    std::vector<double> scroll, fetchAll;
    int all = 0;
    ui::DataGrid *grid = list.DBGridMain;
    for (int round = 0; round < 3; ++round) {
        search();
        QElapsedTimer s;
        s.start();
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
        scroll.push_back(msSince(s));
        all = ds->recordCount();

        IAttachment *att = tdm.fdCon.attachment();
        ThrowStatusWrapper st(db::Connection::master()->getStatus());
        ITransaction *tra = att->startTransaction(&st, sizeof kReadTpb, kReadTpb);
        QElapsedTimer f;
        f.start();
        const int got = bareFetch(att, tra, st, kPage, {{0, QStringLiteral("RK")}}, period, 1 << 30);
        fetchAll.push_back(msSince(f));
        tra->commit(&st);
        st.dispose();
        if (got != all) {
            std::fprintf(stderr, "bench_list: the bare fetch had %d rows, the window %d\n", got, all);
            return 1;
        }
    }
    const Stats sc = stats(scroll), fa = stats(fetchAll);
    std::printf("load average %s\n", qPrintable(benchbills::loadAverage()));
    std::printf("scrolled to the end (%d bills): best %.1f s, median %.1f s\n", all, sc.best / 1000, sc.median / 1000);
    std::printf("floor: bare fetch of every row of the same statement: best %.1f s, median %.1f s\n", fa.best / 1000,
                fa.median / 1000);
    std::printf("memory now %s, peak %s\n", qPrintable(benchbills::statusField("VmRSS:")),
                qPrintable(benchbills::statusField("VmHWM:")));
    std::printf("scroll ratio %.2f\n", sc.best / fa.best);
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
