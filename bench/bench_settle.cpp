// Audit of a receipt of 1,000 lines against 1,000 sales deliveries through the program's path (the
// audit frame with finance's settlement posting: the head's state, the head and lines read, the
// documents locked in their order, the exact arithmetic, one write of documents, ledger, account
// and movement), against the same database work done bare on the Firebird client API: the same
// statements, round trips, fetches and commit, with nothing of the program around them. In one
// embedded account set, each audit on deliveries of its own. Then the same audit over loopback
// TCP to a private server: its time against the embedded one's, and its round trips counted by a
// relay between client and server (lztest::RoundTripProxy), beside the bare work's.
// Prints the machine's load average, best and median of each side, and last "ratio <x>": the
// program's median over the bare median.
#include "BareClient.h"

#include "core/rules/AuditFrame.h"
#include "core/rules/BillStore.h"
#include "finance/rules/Ledgers.h"
#include "finance/rules/SettlementPosting.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "wiring/rules/AuditRules.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace Firebird;

namespace {

constexpr int kLines = 1000;
constexpr int kRounds = 7;
constexpr int kTcpRounds = 5;
const db::Decimal4 kDue = db::Decimal4::fromInt(5000);
const db::Decimal4 kAmount = db::Decimal4::fromString(QStringLiteral("1234.5678"));

using bareapi::loadAverage;
using bareapi::msSince;

// 1,000 audited deliveries of the customer and one receipt settling each in part.
void makeReceipt(db::Connection &conn, const QString &code, const QString &prefix)
{
    db::Transaction tr(conn);
    db::Query xs(conn, "INSERT INTO BUSBILL (BILLCODE, DDATE, CUSCODE, CUSNAME, BILLMONEY, YHMONEY, YSMONEY, GETEDMONEY, "
                       "ISSH, ISOVER, BILLTYPE) VALUES (:C, CURRENT_DATE, 'K1', '华东商贸', :M, 0, :M, 0, TRUE, FALSE, 'XS')");
    db::Query line(conn, "INSERT INTO SKFKBILL_2 (BILLCODE, SH, BUSBILLCODE, BILLTYPE, GETEDMONEY, GETNOTE) "
                         "VALUES (:B, :SH, :C, '销售送货单', :A, '')");
    for (int k = 0; k < kLines; ++k) {
        // Codes in an order unlike the lines': the lock order is the codes'.
        const QString doc = QStringLiteral("XS.%1%2").arg(prefix).arg((k * 7919) % kLines, 5, 10, QChar('0'));
        xs.setParam("C", doc);
        xs.setParam("M", kDue);
        xs.exec();
        line.setParam("B", code);
        line.setParam("SH", k + 1);
        line.setParam("C", doc);
        line.setParam("A", kAmount);
        line.exec();
    }
    conn.execute("INSERT INTO SKFKBILL (BILLCODE, DDATE, BILLMAN, CUSCODE, CUSNAME, BILLMONEY, ISSH, SHMAN, BANKCODE, "
                 "BANKNAME, YSYF, BILLTYPE) VALUES (:C, CURRENT_DATE, '张三', 'K1', '华东商贸', :T, FALSE, '', 'B1', "
                 "'现金', FALSE, 1)",
                 {{"C", code}, {"T", kAmount * db::Decimal4::fromInt(kLines)}});
    tr.commit();
}

void makeSet(db::Connection &conn)
{
    conn.execute("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE, YSMONEY, YFMONEY) VALUES ('K1', '华东商贸', TRUE, 0, 0)");
    conn.execute("INSERT INTO ZLBANK (BANKCODE, BANKNAME, BANKSTATE, INITMONEY, BANKMONEY) VALUES ('B1', '现金', TRUE, 0, 0)");
}

// ---- bare client API ---------------------------------------------------------------------------

using bareapi::Packer;
using bareapi::Stmt;

QByteArray decimalText(int64_t units)
{
    return db::Decimal4::fromRaw(units).toString().toUtf8();
}

double auditBare(db::Connection &conn, const QString &code)
{
    IAttachment *att = conn.attachment();
    ThrowStatusWrapper st(db::Connection::master()->getStatus());
    const finance::SettlementStatements sql = finance::SettlementSql();
    const QByteArray c = code.toUtf8();
    QElapsedTimer t;
    t.start();
    ITransaction *tra = bareapi::startLikeStore(st, att, 1);

    // The head's state, as the audit frame changes it.
    Stmt state;
    state.prepare(st, att, tra, QStringLiteral("UPDATE SKFKBILL SET ISSH=:S, SHMAN=:M WHERE BILLCODE=:C AND BILLTYPE=:BT "
                                               "AND ISSH IS NOT TRUE"));
    state.in.setBool(0, true);
    state.in.setBytes(1, QByteArray("张三"));
    state.in.setBytes(2, c);
    state.in.setInt(3, 1);
    state.s->execute(&st, tra, state.in.meta, state.in.buf.data(), nullptr, nullptr);
    state.s->getAffectedRecords(&st);
    state.free(st);

    Stmt head;
    head.prepare(st, att, tra, sql.head);
    head.in.setBytes(0, c);
    head.in.setInt(1, 1);
    IResultSet *rs = head.s->openCursor(&st, tra, head.in.meta, head.in.buf.data(), head.out.meta, 0);
    rs->fetchNext(&st, head.out.buf.data());
    const QByteArray partner = head.out.bytes(0), bank = head.out.bytes(1);
    const int64_t total = head.out.integer(3);
    const ISC_DATE day = head.out.date(4);
    const int textLen = std::max<int>(1, int(head.out.integer(5)));
    rs->close(&st);
    head.free(st);

    // The lines, each document once (they are, here), in the lock order.
    Stmt lines;
    lines.prepare(st, att, tra, sql.lines.arg(textLen));
    lines.in.setBytes(0, c);
    rs = lines.s->openCursor(&st, tra, lines.in.meta, lines.in.buf.data(), lines.out.meta, 0);
    std::map<QByteArray, int64_t> docs;   // code -> amount
    while (rs->fetchNext(&st, lines.out.buf.data()) == IStatus::RESULT_OK)
        docs[lines.out.bytes(1)] += lines.out.integer(3);
    rs->close(&st);
    lines.free(st);

    Packer keys;
    for (const auto &d : docs) {
        keys.field("0");
        keys.field(d.first);
        keys.field("XS");
        keys.end();
    }
    Stmt lock;
    lock.prepare(st, att, tra, sql.lock);
    keys.bind(lock, 0);
    lock.in.setBytes(lock.param("P").front(), partner);
    rs = lock.s->openCursor(&st, tra, lock.in.meta, lock.in.buf.data(), lock.out.meta, 0);
    Packer values;
    auto doc = docs.begin();
    while (rs->fetchNext(&st, lock.out.buf.data()) == IStatus::RESULT_OK) {
        const int64_t due = lock.out.integer(4), settled = lock.out.integer(5) + doc->second;
        if (lock.out.integer(0) != 1 || settled > due)
            std::fprintf(stderr, "bare: a document cannot be settled\n");
        values.field("0");
        values.field(doc->first);
        values.field("1");
        values.field(decimalText(settled));
        values.field(settled == due ? "1" : "0");
        values.end();
        ++doc;
    }
    rs->close(&st);
    lock.free(st);

    Stmt write;
    write.prepare(st, att, tra, sql.write);
    values.bind(write, 0);
    write.in.setInt(write.param("LASTRUN").front(), 1);
    write.in.setInt(write.param("MT").front(), 1);
    write.in.setBytes(write.param("MC").front(), bank);
    write.in.setInt(write.param("MA").front(), total);
    write.in.setInt(write.param("FK").front(), 3);
    write.in.setBytes(write.param("FC").front(), c);
    std::memcpy(write.in.at(write.param("FD").front()), &day, 4);
    write.in.setNull(write.param("FD").front(), false);
    write.in.setInt(write.param("FA").front(), total);
    write.in.setInt(write.param("FDEL").front(), 0);
    rs = write.s->openCursor(&st, tra, write.in.meta, write.in.buf.data(), write.out.meta, 0);
    rs->fetchNext(&st, write.out.buf.data());
    if (write.out.integer(0) != int64_t(docs.size()) || write.out.integer(1) != 1)
        std::fprintf(stderr, "bare: not every row was written\n");
    rs->close(&st);
    write.free(st);
    tra->commit(&st);
    const double ms = msSince(t);
    st.dispose();
    return ms;
}

double auditOurs(db::Connection &conn, const QString &code)
{
    return bareapi::auditOurs(conn, bills::BillKindId::SK, code);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("BENCH.FDB"));
    if (!bareapi::copyTemplate(file)) {
        std::fprintf(stderr, "bench_settle: cannot copy the account-set template from %s/data\n", LZ_APP_DIR);
        return 1;
    }
    RegisterAuditRules();
    try {
        std::printf("load average before: %s\n", loadAverage().toUtf8().constData());
        db::ConnectParams p;
        p.database = file;
        db::Connection conn;
        conn.open(p);
        makeSet(conn);
        for (int r = 0; r < kRounds; ++r) {
            makeReceipt(conn, QStringLiteral("SK.OURS-%1").arg(r), QStringLiteral("O%1-").arg(r));
            makeReceipt(conn, QStringLiteral("SK.BARE-%1").arg(r), QStringLiteral("B%1-").arg(r));
        }
        finance::RebuildLedgers(conn);
        std::vector<double> ours, bare;
        bareapi::alternate(
            kRounds, [&](int r) { ours.push_back(auditOurs(conn, QStringLiteral("SK.OURS-%1").arg(r))); },
            [&](int r) { bare.push_back(auditBare(conn, QStringLiteral("SK.BARE-%1").arg(r))); });
        // Both sides settled the same.
        const QString checkO = conn.scalar("SELECT SUM(GETEDMONEY) FROM BUSBILL WHERE BILLCODE STARTING WITH 'XS.O'").asString();
        const QString checkB = conn.scalar("SELECT SUM(GETEDMONEY) FROM BUSBILL WHERE BILLCODE STARTING WITH 'XS.B'").asString();
        const QString ledgerO = conn.scalar("SELECT SUM(GETEDMONEY) FROM FINDUE WHERE BILLCODE STARTING WITH 'XS.O'").asString();
        const QString ledgerB = conn.scalar("SELECT SUM(GETEDMONEY) FROM FINDUE WHERE BILLCODE STARTING WITH 'XS.B'").asString();
        conn.close();

        // Over loopback TCP: a copy of the template served by a private server.
        std::vector<double> tcp;
        long long tcpTrips = -1, bareTrips = -1;
        {
            bareapi::PrivateServer server;
            db::Connection remote;
            remote.open(server.direct);
            makeSet(remote);
            for (int r = 0; r < kTcpRounds; ++r)
                makeReceipt(remote, QStringLiteral("SK.TCP-%1").arg(r), QStringLiteral("T%1-").arg(r));
            makeReceipt(remote, QStringLiteral("SK.TCPC"), QStringLiteral("TC-"));
            makeReceipt(remote, QStringLiteral("SK.TBARE"), QStringLiteral("TB-"));
            finance::RebuildLedgers(remote);
            for (int r = 0; r < kTcpRounds; ++r)
                tcp.push_back(auditOurs(remote, QStringLiteral("SK.TCP-%1").arg(r)));
            remote.close();

            // Round trips: one audit of each through the counting relay, on a connection already
            // open (attaching is not part of an audit).
            db::Connection counted;
            counted.open(server.counted);
            tcpTrips = server.roundTrips([&] { auditOurs(counted, QStringLiteral("SK.TCPC")); });
            bareTrips = server.roundTrips([&] { auditBare(counted, QStringLiteral("SK.TBARE")); });
            counted.close();
        }

        for (int r = 0; r < kRounds; ++r)
            std::printf("round %d: ours %.2f ms, bare %.2f ms\n", r, ours[size_t(r)], bare[size_t(r)]);
        std::sort(ours.begin(), ours.end());
        std::sort(bare.begin(), bare.end());
        const double o = ours[ours.size() / 2], b = bare[bare.size() / 2];
        std::printf("audit of a receipt, %d lines against %d deliveries, median of %d\n", kLines, kLines, kRounds);
        std::printf("audit bills::AuditStoredBill   %8.2f ms  (best %.2f)\n", o, ours.front());
        std::printf("audit bare client API           %8.2f ms  (best %.2f)   best ratio %.3f\n", b, bare.front(),
                    ours.front() / bare.front());
        std::printf("settled check: ours %s (ledger %s), bare %s (ledger %s)\n", checkO.toUtf8().constData(),
                    ledgerO.toUtf8().constData(), checkB.toUtf8().constData(), ledgerB.toUtf8().constData());
        std::sort(tcp.begin(), tcp.end());
        const double t = tcp[tcp.size() / 2];
        std::printf("the same audit over loopback TCP to a private server, median of %d\n", kTcpRounds);
        std::printf("audit over tcp                  %8.2f ms  (best %.2f)\n", t, tcp.front());
        std::printf("tcp round trips %lld\n", tcpTrips);
        std::printf("tcp round trips of the bare work %lld\n", bareTrips);
        std::printf("tcp/embedded %.3f\n", t / o);
        std::printf("load average after: %s\n", loadAverage().toUtf8().constData());
        std::printf("ratio %.3f\n", o / b);
    } catch (const db::Error &e) {
        std::fprintf(stderr, "bench_settle: %s\n", e.message().toUtf8().constData());
        return 1;
    } catch (const FbException &e) {
        char text[1024];
        db::Connection::util()->formatStatus(text, sizeof text, e.getStatus());
        std::fprintf(stderr, "bench_settle: %s\n", text);
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_settle: %s\n", e.what());
        return 1;
    }
    return 0;
}
