// The data layer against the bare Firebird client API over the same rows.
//
// Inserts: 100,000 parameterised inserts in one transaction, through db::Query and through a
// bare loop that fills the message buffer itself.
// Fetches: the same SELECT of the same table, in the same kind of transaction (read-only, read
// committed, as the data layer reads outside an explicit transaction), every row fetched one by
// one, and every value read once: the data layer stores the rows and then reads each cell through
// DataSet::value; the bare loop reads each cell from the message buffer as it arrives, turning it
// into the same Qt type (text into QString, NUMERIC(18,4) as its 64-bit count, DATE into QDate).
// Both fold the values into one checksum, which must agree.
// Memory: bytes per row the data layer holds after fetching 100,000 rows of a 20-column table
// shaped like the inbound bill list (RKBILL's listed columns, text in Chinese).
//
// Each figure is the best and the median of several runs. The last lines are
// "insert ratio <x>", "fetch ratio <x>" (our best time over the bare best time) and, last,
// "ratio <x>": the larger of the two.
//
// `bench_dataset --fetch [rounds]` runs only the fetches (9 rounds by default), over a table filled
// by the bare loop.
//
// `bench_dataset --bill-list [rows [file]]` instead fills an account set's RKBILL with that many
// bills (1,000,000 by default) and, in a fresh process, scrolls the list grid over them to the end:
// it prints the time and the process's peak memory. A file named is kept, and used as it is when
// it exists already.
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DataGrid.h"

#include "BenchBills.h"

#include <firebird/Interface.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Firebird;

using benchbills::insertBills;
using benchbills::statusField;

namespace {

constexpr int kRows = 100000;
constexpr int kInsertRounds = 5;
constexpr int kFetchRounds = 9;

const char *kColumns = "(ID INTEGER NOT NULL, NAME VARCHAR(40), NOTE VARCHAR(60), QTY NUMERIC(18,4), "
                       "PRICE NUMERIC(18,4), AMT NUMERIC(18,4), D DATE)";

// ISC_DATE counts days from 1858-11-17, Julian day 2400001.
constexpr qint64 kIscDateEpochJd = 2400001;

struct Row
{
    int id;
    QString name, note;
    std::string nameUtf8, noteUtf8;
    int64_t qty, price, amt;  // units of 0.0001
    QDate date;
};

std::vector<Row> makeRows()
{
    std::vector<Row> rows(kRows);
    const QDate base(2024, 1, 1);
    for (int i = 0; i < kRows; ++i) {
        Row &r = rows[size_t(i)];
        r.id = i;
        r.name = QStringLiteral("商品%1").arg(i);
        r.note = QStringLiteral("note for row %1, 规格 %2").arg(i).arg(i % 97);
        r.nameUtf8 = r.name.toStdString();
        r.noteUtf8 = r.note.toStdString();
        r.qty = int64_t(i % 1000) * 10000 + 5000;
        r.price = int64_t(i) * 37 % 100000000;
        r.amt = r.qty * 3 + 1;
        r.date = base.addDays(i % 365);
    }
    return rows;
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

struct Stats
{
    std::vector<double> runs;
    double best() const { return *std::min_element(runs.begin(), runs.end()); }
    double median() const
    {
        std::vector<double> v = runs;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
};

// ---- Inserts ----------------------------------------------------------------------------------

double insertOurs(db::Connection &conn, const QString &table, const std::vector<Row> &rows)
{
    QElapsedTimer t;
    t.start();
    db::Transaction tr(conn);
    db::Query ins(conn, "INSERT INTO " + table +
                            " (ID, NAME, NOTE, QTY, PRICE, AMT, D) VALUES (:ID, :NAME, :NOTE, :QTY, :PRICE, :AMT, :D)");
    for (const Row &r : rows) {
        ins.setParam("ID", r.id);
        ins.setParam("NAME", r.name);
        ins.setParam("NOTE", r.note);
        ins.setParam("QTY", db::Decimal4::fromRaw(r.qty));
        ins.setParam("PRICE", db::Decimal4::fromRaw(r.price));
        ins.setParam("AMT", db::Decimal4::fromRaw(r.amt));
        ins.setParam("D", r.date);
        ins.exec();
    }
    tr.commit();
    return msSince(t);
}

double insertBare(db::Connection &conn, const QString &table, const std::vector<Row> &rows)
{
    IAttachment *att = conn.attachment();
    ThrowStatusWrapper st(db::Connection::master()->getStatus());
    QElapsedTimer t;
    t.start();
    ITransaction *tra = att->startTransaction(&st, 0, nullptr);
    const QByteArray sql = ("INSERT INTO " + table +
                            " (ID, NAME, NOTE, QTY, PRICE, AMT, D) VALUES (?, ?, ?, ?, ?, ?, ?)")
                               .toUtf8();
    IStatement *stmt = att->prepare(&st, tra, 0, sql.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata *meta = stmt->getInputMetadata(&st);
    unsigned off[7], nul[7];
    for (unsigned i = 0; i < 7; ++i) {
        off[i] = meta->getOffset(&st, i);
        nul[i] = meta->getNullOffset(&st, i);
    }
    std::vector<unsigned char> buf(meta->getMessageLength(&st), 0);
    unsigned char *b = buf.data();
    for (unsigned i = 0; i < 7; ++i)
        *reinterpret_cast<short *>(b + nul[i]) = 0;
    for (const Row &r : rows) {
        std::memcpy(b + off[0], &r.id, 4);
        const uint16_t ln = uint16_t(r.nameUtf8.size()), lo = uint16_t(r.noteUtf8.size());
        std::memcpy(b + off[1], &ln, 2);
        std::memcpy(b + off[1] + 2, r.nameUtf8.data(), ln);
        std::memcpy(b + off[2], &lo, 2);
        std::memcpy(b + off[2] + 2, r.noteUtf8.data(), lo);
        std::memcpy(b + off[3], &r.qty, 8);
        std::memcpy(b + off[4], &r.price, 8);
        std::memcpy(b + off[5], &r.amt, 8);
        const ISC_DATE d = ISC_DATE(r.date.toJulianDay() - kIscDateEpochJd);
        std::memcpy(b + off[6], &d, 4);
        stmt->execute(&st, tra, meta, b, nullptr, nullptr);
    }
    meta->release();
    stmt->free(&st);
    tra->commit(&st);
    const double ms = msSince(t);
    st.dispose();
    return ms;
}

// ---- Fetches ----------------------------------------------------------------------------------

// What a value adds to the checksum; the same for a db::Value and for the bare loop's reading.
inline int64_t foldText(const QString &s) { return s.size(); }
inline int64_t foldDate(const QDate &d) { return d.day(); }

struct Fetched
{
    double ms;
    int64_t sum;
    int rows;
};

// Not inlined, so that a profiler can tell the two sides apart.
[[gnu::noinline]] Fetched fetchOurs(db::Connection &conn, const QString &sql)
{
    QElapsedTimer t;
    t.start();
    db::Query q(conn, sql);
    q.setFetchMode(db::FetchMode::All);
    q.open();
    int64_t sum = 0;
    const int n = q.recordCount(), cols = q.fieldCount();
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < cols; ++c) {
            const db::Value v = q.value(r, c);
            switch (v.type()) {
            case db::FieldType::Text: sum += foldText(v.asString()); break;
            case db::FieldType::Decimal: sum += v.asDecimal().raw(); break;
            case db::FieldType::Integer: sum += v.asInt(); break;
            case db::FieldType::Date: sum += foldDate(v.asDate()); break;
            default: break;
            }
        }
    }
    return {msSince(t), sum, n};
}

// The transaction the data layer reads in outside an explicit transaction.
const unsigned char kReadTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                  isc_tpb_rec_version, isc_tpb_nowait};

[[gnu::noinline]] Fetched fetchBare(db::Connection &conn, const QString &sql)
{
    IAttachment *att = conn.attachment();
    ThrowStatusWrapper st(db::Connection::master()->getStatus());
    // Started before the clock, as the data layer's shared read transaction is.
    ITransaction *tra = att->startTransaction(&st, sizeof kReadTpb, kReadTpb);
    QElapsedTimer t;
    t.start();
    const QByteArray text = sql.toUtf8();
    IStatement *stmt = att->prepare(&st, tra, 0, text.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata *meta = stmt->getOutputMetadata(&st);
    const unsigned cols = meta->getCount(&st);
    struct Col
    {
        unsigned type, offset, nullOffset;
        int scale;
    };
    std::vector<Col> c(cols);
    for (unsigned i = 0; i < cols; ++i)
        c[i] = {meta->getType(&st, i) & ~1u, meta->getOffset(&st, i), meta->getNullOffset(&st, i),
                meta->getScale(&st, i)};
    std::vector<unsigned char> buf(meta->getMessageLength(&st), 0);
    unsigned char *b = buf.data();
    IResultSet *rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
    int64_t sum = 0;
    int n = 0;
    while (rs->fetchNext(&st, b) == IStatus::RESULT_OK) {
        ++n;
        for (unsigned i = 0; i < cols; ++i) {
            if (*reinterpret_cast<const short *>(b + c[i].nullOffset))
                continue;
            const unsigned char *p = b + c[i].offset;
            switch (c[i].type) {
            case SQL_VARYING: {
                uint16_t len;
                std::memcpy(&len, p, 2);
                sum += foldText(QString::fromUtf8(reinterpret_cast<const char *>(p + 2), len));
                break;
            }
            case SQL_LONG: {
                int32_t v;
                std::memcpy(&v, p, 4);
                sum += v;
                break;
            }
            case SQL_INT64: {  // NUMERIC(18,4): the count of 0.0001 as it is
                int64_t v;
                std::memcpy(&v, p, 8);
                sum += v;
                break;
            }
            case SQL_TYPE_DATE: {
                ISC_DATE d;
                std::memcpy(&d, p, 4);
                sum += foldDate(QDate::fromJulianDay(qint64(d) + kIscDateEpochJd));
                break;
            }
            default: break;
            }
        }
    }
    rs->close(&st);
    meta->release();
    stmt->free(&st);
    const double ms = msSince(t);
    tra->commit(&st);
    st.dispose();
    return {ms, sum, n};
}

// ---- Memory per row ---------------------------------------------------------------------------

// The inbound bill list's columns, in its order.
const char *kBillColumns =
    "BILLCODE VARCHAR(50) NOT NULL, DDATE DATE, BILLMAN VARCHAR(200), CUSCODE VARCHAR(200), "
    "CUSNAME VARCHAR(200), CUSPHONE VARCHAR(200), CUSADDR VARCHAR(200), CUSMAN VARCHAR(200), "
    "INOUTTYPE VARCHAR(200), BILLMONEY NUMERIC(18,4), BILLQTY NUMERIC(18,4), BILLNOTE VARCHAR(500), "
    "ISSH BOOLEAN, ISPRINT BOOLEAN, OPERMAN VARCHAR(200), INPUTDATE VARCHAR(200), "
    "LASTDATE VARCHAR(200), SHMAN VARCHAR(200), MYBILLCODE VARCHAR(200), CKNAME VARCHAR(200)";
size_t residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().simplified().split(' ');
    return parts.size() > 1 ? size_t(parts[1].toULongLong()) * size_t(sysconf(_SC_PAGESIZE)) : 0;
}

struct RowMemory
{
    double resident;           // bytes per row
    unsigned messageLength;    // the statement's message buffer
    double payload;            // bytes per row of the values themselves (text as UTF-8)
};

RowMemory measureRowMemory(db::Connection &conn)
{
    const QString sql = QStringLiteral("SELECT BILLCODE, DDATE, BILLMAN, CUSCODE, CUSNAME, CUSPHONE, CUSADDR, "
                                       "CUSMAN, INOUTTYPE, BILLMONEY, BILLQTY, BILLNOTE, ISSH, ISPRINT, "
                                       "OPERMAN, INPUTDATE, LASTDATE, SHMAN, MYBILLCODE, CKNAME FROM BILLS");
    RowMemory m{};
    {   // the message buffer of the statement, and the values' own size
        IAttachment *att = conn.attachment();
        ThrowStatusWrapper st(db::Connection::master()->getStatus());
        ITransaction *tra = att->startTransaction(&st, sizeof kReadTpb, kReadTpb);
        const QByteArray text = sql.toUtf8();
        IStatement *stmt = att->prepare(&st, tra, 0, text.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata *meta = stmt->getOutputMetadata(&st);
        m.messageLength = meta->getMessageLength(&st);
        const unsigned cols = meta->getCount(&st);
        std::vector<unsigned char> buf(m.messageLength);
        IResultSet *rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
        double bytes = 0;
        int n = 0;
        while (rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK) {
            ++n;
            for (unsigned i = 0; i < cols; ++i) {
                if (*reinterpret_cast<const short *>(buf.data() + meta->getNullOffset(&st, i)))
                    continue;
                const unsigned type = meta->getType(&st, i) & ~1u;
                if (type == SQL_VARYING) {
                    uint16_t len;
                    std::memcpy(&len, buf.data() + meta->getOffset(&st, i), 2);
                    bytes += len;
                } else {
                    bytes += meta->getLength(&st, i);
                }
            }
        }
        m.payload = n ? bytes / n : 0;
        rs->close(&st);
        meta->release();
        stmt->free(&st);
        tra->commit(&st);
        st.dispose();
    }
    malloc_trim(0);
    const size_t rss0 = residentBytes();
    db::Query q(conn, sql);
    q.setFetchMode(db::FetchMode::All);
    q.open();
    const size_t rss1 = residentBytes();
    const int n = std::max(1, q.recordCount());
    m.resident = (double(rss1) - double(rss0)) / n;
    return m;
}

// A fresh database in `dir`, open on `conn`.
void openScratch(const QTemporaryDir &dir, db::Connection &conn)
{
    db::ConnectParams p;
    p.database = dir.filePath("bench.fdb");
    db::Connection::createDatabase(p, 16384, "UNICODE_FSS");
    conn.open(p);
}

// The fetch of table OURS0 through both sides, `rounds` times each; false (and says so) when they
// read different values.
bool fetchRounds(db::Connection &conn, int rounds, Stats &ours, Stats &bare)
{
    const QString select = QStringLiteral("SELECT ID, NAME, NOTE, QTY, PRICE, AMT, D FROM OURS0");
    bool sumsAgree = true;
    for (int r = 0; r < rounds; ++r) {
        const Fetched o = fetchOurs(conn, select);
        const Fetched b = fetchBare(conn, select);
        ours.runs.push_back(o.ms);
        bare.runs.push_back(b.ms);
        if (o.sum != b.sum || o.rows != kRows || b.rows != kRows)
            sumsAgree = false;
    }
    if (!sumsAgree)
        std::fprintf(stderr, "bench_dataset: the data layer and the bare loop read different values\n");
    return sumsAgree;
}

void printFetches(const Stats &ours, const Stats &bare)
{
    std::printf("fetch+read db::Query  %8.1f ms %8.1f ms\n", ours.best(), ours.median());
    std::printf("fetch+read bare API   %8.1f ms %8.1f ms   median ratio %.3f\n", bare.best(), bare.median(),
                ours.median() / bare.median());
}

// The fetches alone, `rounds` of each side (for a profiler, or many quick runs side by side).
int runFetches(int rounds)
{
    QTemporaryDir dir;
    db::Connection conn;
    openScratch(dir, conn);
    conn.execute(QStringLiteral("CREATE TABLE OURS0 %1").arg(kColumns));
    const std::vector<Row> rows = makeRows();  // kept, as in the full run: its memory is not freed meanwhile
    insertBare(conn, QStringLiteral("OURS0"), rows);
    Stats fO, fB;
    const bool sumsAgree = fetchRounds(conn, rounds, fO, fB);
    conn.close();
    if (!sumsAgree)
        return 1;
    std::printf("load average %s\n", qPrintable(benchbills::loadAverage()));
    std::printf("rows %d, %d fetch runs (best, median)\n", kRows, rounds);
    printFetches(fO, fB);
    std::printf("fetch ratio %.3f\n", fO.best() / fB.best());
    return 0;
}

int runRatios()
{
    QTemporaryDir dir;
    db::Connection conn;
    openScratch(dir, conn);
    for (int r = 0; r < kInsertRounds; ++r) {
        conn.execute(QStringLiteral("CREATE TABLE OURS%1 %2").arg(r).arg(kColumns));
        conn.execute(QStringLiteral("CREATE TABLE BARE%1 %2").arg(r).arg(kColumns));
    }
    conn.execute(QStringLiteral("CREATE TABLE BILLS (%1, BILLTYPE VARCHAR(50))").arg(kBillColumns));
    insertBills(conn, QStringLiteral("BILLS"), 0, kRows);

    // Measured first, while no rows of this process were ever freed for reuse.
    const RowMemory mem = measureRowMemory(conn);

    const std::vector<Row> rows = makeRows();
    Stats insO, insB;
    for (int r = 0; r < kInsertRounds; ++r) {
        insO.runs.push_back(insertOurs(conn, QStringLiteral("OURS%1").arg(r), rows));
        insB.runs.push_back(insertBare(conn, QStringLiteral("BARE%1").arg(r), rows));
    }

    Stats fO, fB;
    const bool sumsAgree = fetchRounds(conn, kFetchRounds, fO, fB);
    conn.close();
    if (!sumsAgree)
        return 1;

    const double insertRatio = insO.best() / insB.best();
    const double fetchRatio = fO.best() / fB.best();
    std::printf("load average %s\n", qPrintable(benchbills::loadAverage()));
    std::printf("rows %d, %d insert runs, %d fetch runs (best, median)\n", kRows, kInsertRounds, kFetchRounds);
    std::printf("insert db::Query      %8.1f ms %8.1f ms\n", insO.best(), insO.median());
    std::printf("insert bare API       %8.1f ms %8.1f ms   median ratio %.3f\n", insB.best(), insB.median(),
                insO.median() / insB.median());
    printFetches(fO, fB);
    std::printf("memory per fetched row, 20-column bill list: %.0f bytes more resident "
                "(message buffer %u bytes, values %.0f bytes)\n",
                mem.resident, mem.messageLength, mem.payload);
    std::printf("insert ratio %.3f\n", insertRatio);
    std::printf("fetch ratio %.3f\n", fetchRatio);
    std::printf("ratio %.3f\n", std::max(insertRatio, fetchRatio));
    return 0;
}

// ---- The bill list over many rows -------------------------------------------------------------

// Runs in its own process so that the peak memory is the list's alone.
int scrollBills(int argc, char **argv, const QString &file)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    db::ConnectParams p;
    p.database = file;
    db::Connection conn;
    conn.open(p);
    const QString before = statusField("VmRSS:");

    QElapsedTimer t;
    t.start();
    db::Query q(conn, QStringLiteral("SELECT * FROM RKBILL WHERE BILLTYPE='RK' ORDER BY BILLCODE ASC"));
    q.setFetchMode(db::FetchMode::OnDemand);
    ui::DataGrid grid;
    grid.resize(1280, 800);
    grid.setColumns({{"BILLCODE", "入库单号"}, {"DDATE", "业务日期"}, {"BILLMAN", "经手人"},
                     {"CUSCODE", "对方单位编码"}, {"CUSNAME", "单位名称"}, {"CUSPHONE", "联系电话"},
                     {"CUSADDR", "联系地址"}, {"CUSMAN", "联系人"}, {"INOUTTYPE", "入库类型"},
                     {"BILLMONEY", "单据金额"}, {"BILLQTY", "单据数量"}, {"BILLNOTE", "摘要说明"},
                     {"ISSH", "审核状态"}, {"ISPRINT", "打印状态"}, {"OPERMAN", "操作员"},
                     {"INPUTDATE", "录入时间"}, {"LASTDATE", "最后修改时间"}, {"SHMAN", "审核人"},
                     {"MYBILLCODE", "自定义单号"}, {"CKNAME", "仓库名称"}});
    grid.setRowColor([](const db::DataSet &ds, int row) -> QColor {
        const int f = ds.fieldIndex(QStringLiteral("ISSH"));
        return f < 0 || ds.value(row, f).asBool() ? QColor() : QColor(Qt::red);
    });
    grid.setDataSet(&q);
    q.open();
    q.setDisplayFormat(QStringLiteral("BILLMONEY"), QStringLiteral("0.00"));
    q.setDisplayFormat(QStringLiteral("BILLQTY"), QStringLiteral("0.####"));
    grid.show();
    QCoreApplication::processEvents();
    const double firstPage = msSince(t);
    // As a person holding End: the view asks for more rows each time it reaches the bottom.
    for (int idle = 0; !q.allFetched() || grid.verticalScrollBar()->value() < grid.verticalScrollBar()->maximum();) {
        const int had = q.recordCount();
        grid.scrollToBottom();
        QCoreApplication::processEvents();
        idle = q.recordCount() == had ? idle + 1 : 0;
        if (idle > 100) {
            std::fprintf(stderr, "bench_dataset: the grid stopped asking for rows at %d\n", had);
            return 1;
        }
    }
    const double all = msSince(t);
    std::printf("bill list: %d rows, first page %.0f ms, scrolled to the end in %.1f s\n", q.recordCount(),
                firstPage, all / 1000);
    std::printf("memory: %s before opening, %s at the end, %s at the peak\n", qPrintable(before),
                qPrintable(statusField("VmRSS:")), qPrintable(statusField("VmHWM:")));
    return 0;
}

int runBillList(int argc, char **argv, int rows, QString file)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const bool made = !file.isEmpty() && QFile::exists(file);
    if (file.isEmpty())
        file = dir.filePath(QStringLiteral("BILLS.FDB"));
    if (!made && !QFile::copy(QStringLiteral(LZ_APP_DIR "/data/lzSale.FDB"), file)) {
        std::fprintf(stderr, "bench_dataset: cannot copy the account-set template from %s/data\n", LZ_APP_DIR);
        return 1;
    }
    QFile(file).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!made) {
        db::ConnectParams p;
        p.database = file;
        db::Connection conn;
        conn.open(p);
        QElapsedTimer t;
        t.start();
        constexpr int chunk = 50000;
        for (int i = 0; i < rows; i += chunk)
            insertBills(conn, QStringLiteral("RKBILL"), i, std::min(chunk, rows - i));
        std::printf("bill list: %d bills stored in %.1f s\n", rows, msSince(t) / 1000);
        std::fflush(stdout);
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--scroll-bills"), file});
    child.waitForFinished(-1);
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        if (argc >= 3 && std::strcmp(argv[1], "--scroll-bills") == 0)
            return scrollBills(argc, argv, QString::fromLocal8Bit(argv[2]));
        if (argc >= 2 && std::strcmp(argv[1], "--bill-list") == 0)
            return runBillList(argc, argv, argc >= 3 ? std::max(1, std::atoi(argv[2])) : 1000000,
                               argc >= 4 ? QString::fromLocal8Bit(argv[3]) : QString());
        QCoreApplication app(argc, argv);
        if (argc >= 2 && std::strcmp(argv[1], "--fetch") == 0)
            return runFetches(argc >= 3 ? std::max(1, std::atoi(argv[2])) : kFetchRounds);
        return runRatios();
    } catch (const db::Error &e) {
        std::fprintf(stderr, "bench_dataset: %s\n", e.message().toUtf8().constData());
        return 1;
    }
}
