// Audit of an other receipt of 1,000 lines through the program's audit (bills::AuditStoredBill with
// every rules library's hooks, as the program registers them) against the per-line
// statements of the posting rules issued by a bare loop on the Firebird client API (the check that
// every goods has its record, then a locked read and an update or insert per line, statements
// prepared once per audit), in one embedded account
// set. Both sides change the head's state, so both carry the movement journal's rows of the bill
// (its triggers). The same audit then runs over loopback TCP against a private Firebird server, each
// round beside an embedded audit of its own bill (the two take turns to go first): its time against
// that embedded audit's, and its round trips, counted by a relay between client and server
// (each burst the client sends after the server answered is one round trip; see
// lztest::RoundTripProxy), beside those of the bare per-line loop over the same relay.
// Also the time to open a bill list of 100,000 bills on demand (first batch) against fetching its
// first page bare.
// Prints the figures and, last, "ratio <x>": the audit's cost over the bare audit's.
#include "BareClient.h"
#include "BenchBills.h"

#include "core/rules/AuditFrame.h"
#include "wiring/rules/AuditRules.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Firebird;

namespace {

constexpr int kLines = 1000;
constexpr int kKnownGoods = 900;  // lines on goods with a stock row; the rest create rows
constexpr int kRounds = 7;
constexpr int kTcpRounds = 15;
constexpr int kListBills = 100000;
constexpr int kPage = 200;  // rows of the first batch (the connection's default)

const QString kWarehouse = QStringLiteral("主仓库");

using bareapi::average;
using bareapi::BareLine;
using bareapi::msSince;
using bareapi::Msg;
using bareapi::Stmt;

// The statements the audit of an other receipt issues, with '?' for its named parameters.
const char *kHeadUpdate =
    "UPDATE RKBILL SET ISSH=?, SHMAN=? WHERE BILLCODE=? AND BILLTYPE=? AND ISSH IS NOT TRUE";
const char *kHeadRead = "SELECT CKNAME FROM RKBILL WHERE BILLCODE=?";
// The audit refuses a bill naming a goods without a record: one statement per bill.
const char *kGoodsCheck = "SELECT FIRST 1 M.SH, M.SPCODE FROM (SELECT X.SH, TRIM(X.SPCODE) AS SPCODE FROM RKBILL_2 X "
                          "WHERE X.BILLCODE=? AND NOT EXISTS (SELECT 1 FROM ZLSPINFO G WHERE G.SPCODE = "
                          "TRIM(X.SPCODE))) M ORDER BY M.SH";
const char *kLinesRead = "SELECT SPCODE, SPNAME, SPKG, SPDW, SPSN, SPPINPAI, SPCOLOR, SPQTY, SPPRICE, "
                         "SPMONEY FROM RKBILL_2 WHERE BILLCODE=? ORDER BY SH";
const char *kStockRead = "SELECT SPQTY, SPPRICE FROM STOCKINFO WHERE CKNAME=? AND SPCODE=? WITH LOCK";
const char *kStockUpdate = "UPDATE STOCKINFO SET CKNAME=?, SPCODE=?, SPNAME=?, SPKG=?, SPDW=?, SPSN=?, "
                           "SPPINPAI=?, SPCOLOR=?, SPQTY=?, SPPRICE=? WHERE CKNAME=? AND SPCODE=?";
const char *kStockInsert = "INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPKG, SPDW, SPSN, SPPINPAI, "
                           "SPCOLOR, SPQTY, SPPRICE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char *kList = "SELECT * FROM RKBILL WHERE BILLTYPE='RK' AND DDATE BETWEEN ? AND ? ORDER BY BILLCODE ASC";

// A bill whose first kKnownGoods lines post goods that already have a stock row.
void makeBill(db::Connection &conn, const QString &code, const QString &prefix)
{
    db::Transaction tr(conn);
    conn.execute("INSERT INTO RKBILL (BILLCODE, DDATE, BILLMAN, INOUTTYPE, ISSH, ISPRINT, SHMAN, BILLTYPE, "
                 "CKNAME) VALUES (:C, CURRENT_DATE, '经手人', '其它', FALSE, FALSE, '', 'RK', :W)",
                 {{"C", code}, {"W", kWarehouse}});
    db::Query ins(conn, "INSERT INTO RKBILL_2 (BILLCODE, SPCODE, SPNAME, SPKG, SPDW, SPSN, SPPINPAI, SPCOLOR, "
                        "SPPRICE, SPQTY, SPMONEY, SH) VALUES (:B, :C, :N, :KG, '个', :SN, '岚舟', '蓝', :P, :Q, :M, :SH)");
    for (int k = 0; k < kLines; ++k) {
        const QString goods = k < kKnownGoods ? QStringLiteral("%1%2").arg(prefix).arg(k, 4, 10, QChar('0'))
                                              : QStringLiteral("N%1-%2").arg(prefix).arg(k);
        const db::Decimal4 q = db::Decimal4::fromInt(1 + k % 5);
        const db::Decimal4 p = db::Decimal4::fromString(QStringLiteral("%1.3333").arg(5 + k % 3));
        ins.setParam("B", code);
        ins.setParam("C", goods);
        ins.setParam("N", QStringLiteral("商品名称%1").arg(k));
        ins.setParam("KG", QStringLiteral("规格%1").arg(k % 17));
        ins.setParam("SN", QStringLiteral("6901234%1").arg(k, 5, 10, QChar('0')));
        ins.setParam("P", p);
        ins.setParam("Q", q);
        ins.setParam("M", p * q);
        ins.setParam("SH", k + 1);
        ins.exec();
    }
    // Every goods has its record: an audit refuses a goods code without one.
    conn.execute("INSERT INTO ZLSPINFO (SPCODE, SPNAME) SELECT SPCODE, SPNAME FROM RKBILL_2 WHERE BILLCODE=:B",
                 {{"B", code}});
    db::Query stock(conn, "INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY, SPPRICE) "
                          "VALUES (:W, :C, '商品', 1000, 5)");
    for (int k = 0; k < kKnownGoods; ++k) {
        stock.setParam("W", kWarehouse);
        stock.setParam("C", QStringLiteral("%1%2").arg(prefix).arg(k, 4, 10, QChar('0')));
        stock.exec();
    }
    tr.commit();
}

// ---- The bare statements ------------------------------------------------------------------------

double auditBare(db::Connection &conn, const QString &code)
{
    IAttachment *att = conn.attachment();
    ThrowStatusWrapper st(db::Connection::master()->getStatus());
    const std::string c = code.toStdString();
    QElapsedTimer t;
    t.start();
    ITransaction *tra = bareapi::startLikeStore(st, att, 10);
    Stmt head, goodsCheck, headRead, lines, read, upd, ins;
    head.prepare(st, att, tra, kHeadUpdate);
    goodsCheck.prepare(st, att, tra, kGoodsCheck);
    headRead.prepare(st, att, tra, kHeadRead);
    lines.prepare(st, att, tra, kLinesRead);
    read.prepare(st, att, tra, kStockRead);
    upd.prepare(st, att, tra, kStockUpdate);
    ins.prepare(st, att, tra, kStockInsert);

    *reinterpret_cast<FB_BOOLEAN *>(head.in.at(0)) = FB_TRUE;
    head.in.setNull(0, false);
    head.in.setText(1, "张三");
    head.in.setText(2, c);
    head.in.setText(3, "RK");
    head.s->execute(&st, tra, head.in.meta, head.in.buf.data(), nullptr, nullptr);
    if (head.s->getAffectedRecords(&st) != 1)
        std::fprintf(stderr, "bare: head not updated\n");

    goodsCheck.in.setText(0, c);
    IResultSet *missing =
        goodsCheck.s->openCursor(&st, tra, goodsCheck.in.meta, goodsCheck.in.buf.data(), goodsCheck.out.meta, 0);
    if (missing->fetchNext(&st, goodsCheck.out.buf.data()) == IStatus::RESULT_OK)
        std::fprintf(stderr, "bare: a goods without a record\n");
    missing->close(&st);

    headRead.in.setText(0, c);
    headRead.s->execute(&st, tra, headRead.in.meta, headRead.in.buf.data(), headRead.out.meta,
                        headRead.out.buf.data());
    const std::string w = headRead.out.text(0);

    // A receipt: quantity in, the cost at the moving average.
    bareapi::postLineByLine(st, tra, read, upd, ins, w, bareapi::readLines(st, tra, lines, c),
                            [](const BareLine &l, bool found, const Msg &row) {
                                const int64_t oldQty = found ? row.int64(0) : 0;
                                const int64_t oldPrice = found ? row.int64(1) : 0;
                                const int64_t newQty = oldQty + l.qty;
                                const int64_t newPrice = oldQty == 0   ? l.price
                                                         : newQty != 0 ? average(oldQty, oldPrice, l.money, newQty)
                                                                       : oldPrice;
                                return std::vector<int64_t>{newQty, newPrice};
                            });
    for (Stmt *s : {&head, &goodsCheck, &headRead, &lines, &read, &upd, &ins})
        s->free(st);
    tra->commit(&st);
    const double ms = msSince(t);
    st.dispose();
    return ms;
}

double auditOurs(db::Connection &conn, const QString &code)
{
    return bareapi::auditOurs(conn, bills::BillKindId::RK, code);
}

// ---- bill list ---------------------------------------------------------------------------------

void makeListBills(db::Connection &conn)
{
    db::Transaction tr(conn);
    db::Query ins(conn, "INSERT INTO RKBILL (BILLCODE, DDATE, BILLMAN, CUSCODE, CUSNAME, INOUTTYPE, BILLMONEY, "
                        "BILLQTY, BILLNOTE, ISSH, ISPRINT, OPERMAN, INPUTDATE, LASTDATE, SHMAN, BILLTYPE, CKNAME) "
                        "VALUES (:C, :D, '经手人', :CC, :CN, '其它入库', :M, :Q, '摘要', :S, FALSE, 'admin', "
                        "'2024-05-01 08:00:00', '2024-05-01 08:00:00', '', 'RK', :W)");
    const QDate first(2024, 5, 1);
    for (int i = 0; i < kListBills; ++i) {
        ins.setParam("C", QStringLiteral("RK.202405%1-%2").arg(1 + i % 28, 2, 10, QChar('0')).arg(i, 6, 10, QChar('0')));
        ins.setParam("D", first.addDays(i % 28));
        ins.setParam("CC", QStringLiteral("C%1").arg(i % 500));
        ins.setParam("CN", QStringLiteral("往来单位%1").arg(i % 500));
        ins.setParam("M", db::Decimal4::fromRaw(int64_t(i) * 12345 % 100000000));
        ins.setParam("Q", db::Decimal4::fromInt(1 + i % 50));
        ins.setParam("S", i % 3 == 0);
        ins.setParam("W", kWarehouse);
        ins.exec();
    }
    tr.commit();
}

double listOurs(db::Connection &conn, int &rows)
{
    QElapsedTimer t;
    t.start();
    db::Query q(conn, "SELECT * FROM RKBILL WHERE BILLTYPE='RK' AND DDATE BETWEEN :B AND :E ORDER BY BILLCODE ASC");
    q.setFetchMode(db::FetchMode::OnDemand);
    q.setParam("B", QDate(2024, 5, 1));
    q.setParam("E", QDate(2024, 5, 31));
    q.open();
    const double ms = msSince(t);
    rows = q.recordCount();
    return ms;
}

double listBare(db::Connection &conn, int &rows)
{
    IAttachment *att = conn.attachment();
    ThrowStatusWrapper st(db::Connection::master()->getStatus());
    QElapsedTimer t;
    t.start();
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                 isc_tpb_rec_version, isc_tpb_nowait};
    ITransaction *tra = att->startTransaction(&st, sizeof tpb, tpb);
    Stmt s;
    s.prepare(st, att, tra, kList);
    const ISC_DATE b = ISC_DATE(QDate(2024, 5, 1).toJulianDay() - 2400001);
    const ISC_DATE e = ISC_DATE(QDate(2024, 5, 31).toJulianDay() - 2400001);
    std::memcpy(s.in.at(0), &b, 4);
    std::memcpy(s.in.at(1), &e, 4);
    s.in.setNull(0, false);
    s.in.setNull(1, false);
    IResultSet *rs = s.s->openCursor(&st, tra, s.in.meta, s.in.buf.data(), s.out.meta, 0);
    rows = 0;
    while (rows < kPage && rs->fetchNext(&st, s.out.buf.data()) == IStatus::RESULT_OK)
        ++rows;
    const double ms = msSince(t);
    rs->close(&st);
    s.free(st);
    tra->commit(&st);
    st.dispose();
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("BENCH.FDB"));
    if (!bareapi::copyTemplate(file)) {
        std::fprintf(stderr, "bench_audit: cannot copy the account-set template from %s/data\n", LZ_APP_DIR);
        return 1;
    }
    RegisterAuditRules();
    try {
        db::ConnectParams p;
        p.database = file;
        db::Connection conn;
        conn.open(p);
        // One bill per audit, each on goods of its own so that no audit meets the old record
        // versions of another (their clean-up would dominate): both sides update 900 rows and
        // create 100.
        for (int r = 0; r < kRounds; ++r) {
            makeBill(conn, QStringLiteral("RK.OURS-%1").arg(r), QStringLiteral("O%1-").arg(r));
            makeBill(conn, QStringLiteral("RK.BARE-%1").arg(r), QStringLiteral("B%1-").arg(r));
        }
        std::vector<double> ours, bare;
        bareapi::alternate(
            kRounds, [&](int r) { ours.push_back(auditOurs(conn, QStringLiteral("RK.OURS-%1").arg(r))); },
            [&](int r) { bare.push_back(auditBare(conn, QStringLiteral("RK.BARE-%1").arg(r))); });
        // Both sides must have posted the same.
        const db::Value checkO = conn.scalar("SELECT SUM(SPQTY) FROM STOCKINFO WHERE SPCODE STARTING WITH 'O'");
        const db::Value checkB = conn.scalar("SELECT SUM(SPQTY) FROM STOCKINFO WHERE SPCODE STARTING WITH 'B'");

        // Over loopback TCP: a copy of the template served by a private server.
        std::vector<double> tcp, emb;
        long long tcpTrips = -1, bareTrips = -1;
        QString tcpCheck;
        {
            bareapi::PrivateServer server;
            db::Connection remote;
            remote.open(server.direct);
            for (int r = 0; r < kTcpRounds; ++r) {
                makeBill(remote, QStringLiteral("RK.TCP-%1").arg(r), QStringLiteral("T%1-").arg(r));
                makeBill(conn, QStringLiteral("RK.EMB-%1").arg(r), QStringLiteral("E%1-").arg(r));
            }
            makeBill(remote, QStringLiteral("RK.TCPC"), QStringLiteral("TC-"));
            makeBill(remote, QStringLiteral("RK.TBARE"), QStringLiteral("TB-"));
            // Each TCP audit beside an embedded one of the same bill, taking turns to go first, so
            // that both sides meet the same load and the ratio does not follow its changes.
            for (int r = 0; r < kTcpRounds; ++r) {
                if (r % 2 == 0)
                    tcp.push_back(auditOurs(remote, QStringLiteral("RK.TCP-%1").arg(r)));
                emb.push_back(auditOurs(conn, QStringLiteral("RK.EMB-%1").arg(r)));
                if (r % 2 != 0)
                    tcp.push_back(auditOurs(remote, QStringLiteral("RK.TCP-%1").arg(r)));
            }
            tcpCheck = remote.scalar("SELECT SUM(SPQTY) FROM STOCKINFO WHERE SPCODE STARTING WITH 'T0-'").asString();
            remote.close();

            // Round trips: one audit of each kind through the counting relay, on a connection
            // already open (attaching is not part of an audit).
            db::Connection counted;
            counted.open(server.counted);
            tcpTrips = server.roundTrips([&] { auditOurs(counted, QStringLiteral("RK.TCPC")); });
            bareTrips = server.roundTrips([&] { auditBare(counted, QStringLiteral("RK.TBARE")); });
            counted.close();
        }

        makeListBills(conn);
        double lo = 1e18, lb = 1e18;
        int rowsO = 0, rowsB = 0;
        for (int r = 0; r < 5; ++r) {
            lo = std::min(lo, listOurs(conn, rowsO));
            lb = std::min(lb, listBare(conn, rowsB));
        }
        conn.close();

        std::printf("load average %s\n", qPrintable(benchbills::loadAverage()));
        for (int r = 0; r < kRounds; ++r)
            std::printf("round %d: ours %.2f ms, bare %.2f ms\n", r, ours[size_t(r)], bare[size_t(r)]);
        std::sort(ours.begin(), ours.end());
        std::sort(bare.begin(), bare.end());
        const double o = ours[ours.size() / 2], b = bare[bare.size() / 2];
        std::printf("audit of an other receipt, %d lines (%d stock rows updated, %d created), median of %d\n",
                    kLines, kKnownGoods, kLines - kKnownGoods, kRounds);
        std::printf("audit bills::AuditStoredBill %8.2f ms  (best %.2f)\n", o, ours.front());
        std::printf("audit bare client API        %8.2f ms  (best %.2f)   ratio %.3f\n", b, bare.front(), o / b);
        std::printf("stock check: ours %s, bare %s\n", checkO.asString().toUtf8().constData(),
                    checkB.asString().toUtf8().constData());
        for (int r = 0; r < kTcpRounds; ++r)
            std::printf("tcp round %d: ours %.2f ms, embedded beside it %.2f ms\n", r, tcp[size_t(r)], emb[size_t(r)]);
        std::sort(tcp.begin(), tcp.end());
        std::sort(emb.begin(), emb.end());
        const double t = tcp[tcp.size() / 2], e = emb[emb.size() / 2];
        std::printf("the same audit over loopback TCP to a private server, median of %d\n", kTcpRounds);
        std::printf("audit over tcp               %8.2f ms  (best %.2f), stock check %s\n", t, tcp.front(),
                    tcpCheck.toUtf8().constData());
        std::printf("audit embedded beside it     %8.2f ms  (best %.2f)\n", e, emb.front());
        std::printf("tcp round trips %lld\n", tcpTrips);
        std::printf("tcp round trips of the bare per-line loop %lld\n", bareTrips);
        std::printf("tcp/embedded %.3f\n", t / e);
        std::printf("bill list over %d bills, first batch\n", kListBills + 2 * kRounds + kTcpRounds);
        std::printf("list db::Query on demand     %8.2f ms  (%d rows)\n", lo, rowsO);
        std::printf("list bare first page         %8.2f ms  (%d rows)   ratio %.3f\n", lb, rowsB, lo / lb);
        std::printf("ratio %.3f\n", o / b);
    } catch (const db::Error &e) {
        std::fprintf(stderr, "bench_audit: %s\n", e.message().toUtf8().constData());
        return 1;
    } catch (const FbException &e) {
        char text[1024];
        db::Connection::util()->formatStatus(text, sizeof text, e.getStatus());
        std::fprintf(stderr, "bench_audit: %s\n", text);
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_audit: %s\n", e.what());
        return 1;
    }
    return 0;
}
