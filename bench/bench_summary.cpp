// The in/out/stock summary of one year over 1,000,000 audited bill lines (10,000 goods, 5
// warehouses; purchase receipts, sales deliveries, other receipts and issues, transfers and
// stocktaking) in an embedded account set: the real window's "生成报表" until its grid has painted
// the first page, against the bare aggregate statement it needs run on the Firebird client API
// and fetched to its last row, in the same run. The set is built once with bulk inserts and cached
// under build/bench. Prints best and median of each side, the first page time, the window
// process's peak memory (VmHWM) and, last, "ratio <x>": the window's best over the bare best.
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
#include <QRegularExpression>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace Firebird;

namespace {

constexpr int kGoods = 10000;
constexpr int kWarehouses = 5;
constexpr int kLinesPerBill = 100;
constexpr int kRounds = 3;
const QDate kBegin(2025, 1, 1), kEnd(2025, 12, 31);

// The lines per kind: 1,000,000 in all.
struct Share
{
    const char *kind;  // JH, XS, RK, CK, DB, PD
    int lines;
};
constexpr Share kShares[] = {{"JH", 300000}, {"XS", 300000}, {"RK", 100000},
                             {"CK", 100000}, {"DB", 100000}, {"PD", 100000}};

QString benchDir() { return QCoreApplication::applicationDirPath() + QStringLiteral("/"); }

double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// Bills of one kind, all audited, each of kLinesPerBill lines on consecutive goods, dated through
// the year; inserted by the server in blocks.
void fill(db::Connection &con, const Share &s)
{
    const QString kind = QString::fromLatin1(s.kind);
    QString head, line;
    if (kind == "JH" || kind == "XS") {
        head = "INSERT INTO BUSBILL (BILLCODE, DDATE, BILLMAN, CUSCODE, CUSNAME, ISSH, BILLTYPE, CKNAME) "
               "VALUES (:C, :D, '经手人', 'K1', '客户', TRUE, :T, :W)";
        line = "INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPKG, SPDW, SPQTY, SPPRICE, JK, JKPRICE, SPMONEY) "
               "VALUES (:C, :SH, :G, '商品' || :G, '规格', '个', :Q, 2.5, 1, 2.5, :Q * 2.5)";
    } else if (kind == "RK" || kind == "CK") {
        head = "INSERT INTO RKBILL (BILLCODE, DDATE, BILLMAN, ISSH, BILLTYPE, CKNAME) VALUES (:C, :D, '经手人', TRUE, :T, :W)";
        line = "INSERT INTO RKBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPKG, SPDW, SPQTY, SPPRICE, SPMONEY) "
               "VALUES (:C, :SH, :G, '商品' || :G, '规格', '个', :Q, 2.5, :Q * 2.5)";
    } else if (kind == "DB") {
        head = "INSERT INTO DBBILL (BILLCODE, DDATE, BILLMAN, ISSH, OUTCK, INCK) VALUES (:C, :D, '经手人', TRUE, :W, "
               "'仓库' || (MOD(:B / 100 + 1, 5) + 1))";
        line = "INSERT INTO DBBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPKG, SPDW, SPQTY, SPPRICE, SPMONEY) "
               "VALUES (:C, :SH, :G, '商品' || :G, '规格', '个', :Q, 2.5, :Q * 2.5)";
    } else {
        head = "INSERT INTO PDBILL (BILLCODE, DDATE, BILLMAN, ISSH, CKNAME) VALUES (:C, :D, '经手人', TRUE, :W)";
        line = "INSERT INTO PDBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPKG, SPDW, SPSYSQTY, SPPDQTY, SPQTY) "
               "VALUES (:C, :SH, :G, '商品' || :G, '规格', '个', 10, 10 + :Q - 3, :Q - 3)";
    }
    const int bills = s.lines / kLinesPerBill;
    constexpr int kBlock = 200;  // bills per block
    for (int first = 0; first < bills; first += kBlock) {
        const QString block =
            QStringLiteral(
                "EXECUTE BLOCK (F INTEGER = :f, N INTEGER = :n, T VARCHAR(10) = :t) AS "
                "DECLARE B INTEGER; DECLARE SH INTEGER; DECLARE C VARCHAR(50); DECLARE D DATE; "
                "DECLARE W VARCHAR(50); DECLARE G VARCHAR(50); DECLARE Q NUMERIC(18,4); BEGIN "
                "B = F; WHILE (B < F + N) DO BEGIN "
                "C = T || '.' || B; D = DATEADD(MOD(B, 365) DAY TO DATE '2025-01-01'); W = '仓库' || (MOD(B / 100, 5) + 1); "
                "%1; SH = 1; WHILE (SH <= %2) DO BEGIN "
                "G = 'SP' || LPAD(MOD(B * %2 + SH, %3), 5, '0'); Q = MOD(SH, 7) + 1; %4; SH = SH + 1; END "
                "B = B + 1; END END")
                .arg(head, QString::number(kLinesPerBill), QString::number(kGoods), line);
        con.execute(block, {{"f", first}, {"n", std::min(kBlock, bills - first)}, {"t", kind}});
    }
}

// A copy of the template holding the goods, warehouses, stock rows and the audited bills.
QString cachedSet(const QString &appDir)
{
    const QString cached = appDir + QStringLiteral("data/BENCH.FDB");
    if (QFileInfo(cached).isFile())
        return cached;
    QDir().mkpath(appDir + QStringLiteral("data"));
    QDir().mkpath(appDir + QStringLiteral("GridDB"));
    const QString building = cached + QStringLiteral(".building");
    QFile::remove(building);
    if (!QFile::copy(QStringLiteral(LZ_APP_DIR "/data/lzSale.FDB"), building)) {
        std::fprintf(stderr, "cannot copy the template database\n");
        std::exit(1);
    }
    QFile::setPermissions(building, QFile::ReadOwner | QFile::WriteOwner);
    std::printf("building the cached set (once) ...\n");
    std::fflush(stdout);
    QElapsedTimer t;
    t.start();
    {
        db::Connection con;
        db::ConnectParams p;
        p.database = building;
        con.open(p);
        con.execute(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE W INTEGER; BEGIN "
            "WHILE (I < 5) DO BEGIN INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('仓库' || (:I + 1), TRUE); "
            "I = I + 1; END I = 0; "
            "WHILE (I < 10000) DO BEGIN "
            "INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPKG, SPDW, SPSTATE) VALUES ('SP' || LPAD(:I, 5, '0'), "
            "'商品SP' || LPAD(:I, 5, '0'), '规格', '个', TRUE); W = 1; "
            "WHILE (W <= 5) DO BEGIN INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY, SPPRICE) VALUES "
            "('仓库' || :W, 'SP' || LPAD(:I, 5, '0'), '商品', 100, 2.5); W = W + 1; END "
            "I = I + 1; END END"));
        for (const Share &s : kShares)
            fill(con, s);
        con.close();
    }
    QFile::rename(building, cached);
    std::printf("built in %.1f s\n", msSince(t) / 1000);
    return cached;
}

// The bare side: the aggregate statement the window needs (period as date literals), prepared,
// executed and fetched to the last row on the client API.
QString bareSql()
{
    QString sql = inventory::InOutSumSelect() + QStringLiteral(" WHERE 1=1") + inventory::InOutSumTail();
    for (const QString &p : inventory::InOutSumBeginParams())
        sql.replace(QRegularExpression(QStringLiteral(":%1\\b").arg(p)), kBegin.toString("'DATE '''yyyy-MM-dd''"));
    for (const QString &p : inventory::InOutSumEndParams())
        sql.replace(QRegularExpression(QStringLiteral(":%1\\b").arg(p)), kEnd.toString("'DATE '''yyyy-MM-dd''"));
    return sql;
}

double runBare(db::Connection &conn, const std::string &sql, int *rows)
{
    IAttachment *att = conn.attachment();
    ThrowStatusWrapper st(db::Connection::master()->getStatus());
    QElapsedTimer t;
    t.start();
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version};
    ITransaction *tra = att->startTransaction(&st, sizeof tpb, tpb);
    IStatement *s = att->prepare(&st, tra, 0, sql.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata *out = s->getOutputMetadata(&st);
    std::vector<unsigned char> buf(out->getMessageLength(&st));
    IResultSet *rs = s->openCursor(&st, tra, nullptr, nullptr, out, 0);
    int n = 0;
    while (rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK)
        ++n;
    rs->close(&st);
    out->release();
    s->free(&st);
    tra->commit(&st);
    st.dispose();
    *rows = n;
    return msSince(t);
}

long vmHwmKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Failures are printed, never shown in a box nobody can close.
class PrintingMsgHost : public MsgHost
{
public:
    bool showMessage(MsgKind, const QString &msg, const QString &) override
    {
        std::fprintf(stderr, "message: %s\n", msg.toStdString().c_str());
        ++count;
        return true;
    }
    int count = 0;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString appDir = benchDir() + QStringLiteral("bench_summary_app/");
    const QString file = cachedSet(appDir);

    PrintingMsgHost host;
    setMsgHost(&host);
    strAppPath = appDir;
    strUserCode = QStringLiteral("admin");
    strDBName = QStringLiteral("BENCH");
    Tdm tdm;
    dm = &tdm;
    db::ConnectParams p;
    p.database = file;
    p.user = QStringLiteral("SYSDBA");
    tdm.fdCon.open(p);

    const std::string sql = bareSql().toStdString();
    int bareRows = 0;
    runBare(tdm.fdCon, sql, &bareRows);  // warm the page cache for both sides

    TfrmInOutSum w;
    w.resize(1400, 900);
    w.show();
    QApplication::processEvents();
    w.dDate1->setDate(kBegin);
    w.dDate2->setDate(kEnd);

    std::vector<double> bare, ours;
    int ourRows = 0;
    for (int i = 0; i < kRounds; ++i) {
        // Alternate who goes first so cache warmth does not favour one side.
        auto runOurs = [&] {
            QElapsedTimer t;
            t.start();
            w.btnCount->click();
            w.DBGrid->viewport()->repaint();
            ours.push_back(msSince(t));
            ourRows = w.DBGrid->dataSet()->recordCount();
        };
        auto runB = [&] { bare.push_back(runBare(tdm.fdCon, sql, &bareRows)); };
        if (i % 2) {
            runB();
            runOurs();
        } else {
            runOurs();
            runB();
        }
    }
    if (host.count || ourRows != bareRows) {
        std::fprintf(stderr, "the window's rows (%d) differ from the bare statement's (%d)\n", ourRows, bareRows);
        return 1;
    }
    const double bestOurs = *std::min_element(ours.begin(), ours.end());
    const double bestBare = *std::min_element(bare.begin(), bare.end());
    std::printf("summary of %s..%s over 1000000 audited lines, %d goods, %d warehouses: %d rows\n",
                qPrintable(kBegin.toString(Qt::ISODate)), qPrintable(kEnd.toString(Qt::ISODate)), kGoods, kWarehouses,
                ourRows);
    std::printf("window search to first page: best %.1f ms, median %.1f ms\n", bestOurs, median(ours));
    std::printf("bare aggregate statement:    best %.1f ms, median %.1f ms\n", bestBare, median(bare));
    std::printf("first page %.3f s (goal < 2 s)\n", bestOurs / 1000);
    std::printf("peak memory VmHWM %ld kB\n", vmHwmKb());
    std::printf("ratio %.2f\n", bestOurs / bestBare);
    w.close();
    dm = nullptr;
    setMsgHost(nullptr);
    return 0;
}
