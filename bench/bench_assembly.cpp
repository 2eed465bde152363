// Audit of an assembly of one product from 500 components (450 components with a stock row, 50
// whose rows the audit creates, the product's row existing) through the audit the lists and
// editors run (bills::AuditStoredBill with every rules library's hooks as the program registers
// them) against the same
// statements issued bare on the Firebird client API in the same run: the head's state, the head
// and the lines read as the posting reads them, the stock rows read without a lock in one block
// and written (or created) in another only where they still hold what was read, each prepared
// once per audit, in one transaction with the same isolation and lock time-out, all the user waits for (commit included). The bare side packs the
// same records and applies the same rules; only the program's own layers are missing. Then the
// same audit over loopback TCP against a private server, with the round trips of both counted by
// a relay between client and server (see lztest::RoundTripProxy).
// Prints the load average, best and median of several rounds and, last, "ratio <x>": the audit's
// median over the bare statements' median.
#include "BareClient.h"

#include "core/rules/AuditFrame.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "wiring/rules/AuditRules.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace Firebird;

namespace {

constexpr int kComponents = 500;
constexpr int kKnown = 450;
constexpr int kRounds = 15;
constexpr int kTcpRounds = 5;
const int64_t kScale = 10000;

const QString kStore = QStringLiteral("原料仓");
const QString kFinished = QStringLiteral("成品仓");

using bareapi::average;
using bareapi::loadAverage;
using bareapi::median;
using bareapi::msSince;
using bareapi::Packer;
using bareapi::Stmt;

// An assembly stored as its editor stores it: the product P<prefix> into 成品仓 (its stock row
// there), 500 components <prefix>NNNN from 原料仓, the first kKnown with a stock row.
void makeAssembly(db::Connection &conn, const QString &code, const QString &prefix)
{
    db::Transaction tr(conn);
    db::Query ins(conn, "INSERT INTO SPZZ_2 (BILLCODE, SPCODE, SPNAME, SPKG, SPDW, SPSN, SPPINPAI, SPCOLOR, SPPRICE, "
                        "SPQTY, SPMONEY, SH, CKNAME) VALUES (:B, :C, :N, :KG, '个', :SN, '岚舟', '蓝', :P, :Q, :M, :SH, :W)");
    db::Decimal4 money;
    for (int k = 0; k < kComponents; ++k) {
        const db::Decimal4 q = db::Decimal4::fromInt(1 + k % 4);
        const db::Decimal4 p = db::Decimal4::fromString(QStringLiteral("%1.25").arg(2 + k % 7));
        ins.setParam("B", code);
        ins.setParam("C", QStringLiteral("%1%2").arg(prefix).arg(k, 4, 10, QChar('0')));
        ins.setParam("N", QStringLiteral("部件名称%1").arg(k));
        ins.setParam("KG", QStringLiteral("规格%1").arg(k % 17));
        ins.setParam("SN", QStringLiteral("6901234%1").arg(k, 5, 10, QChar('0')));
        ins.setParam("P", p);
        ins.setParam("Q", q);
        ins.setParam("M", p * q);
        ins.setParam("SH", k + 1);
        ins.setParam("W", kStore);
        ins.exec();
        money += p * q;
    }
    const db::Decimal4 qty = db::Decimal4::fromInt(10);
    conn.execute("INSERT INTO SPZZ (BILLCODE, DDATE, BILLMAN, CKNAME, SPCODE, SPNAME, SPKG, SPDW, SPQTY, SPPRICE, "
                 "SPMONEY, ISSH, SHMAN, BILLQTY) VALUES (:C, CURRENT_DATE, '经手人', :W, :P, '控制箱', '标准', '台', :Q, "
                 ":PR, :M, FALSE, '', 0)",
                 {{"C", code}, {"W", kFinished}, {"P", QStringLiteral("P") + prefix}, {"Q", qty}, {"PR", money / qty},
                  {"M", money}});
    // Every goods has its record: an audit refuses a goods code without one.
    conn.execute("INSERT INTO ZLSPINFO (SPCODE, SPNAME) SELECT SPCODE, SPNAME FROM SPZZ_2 WHERE BILLCODE=:B "
                 "UNION ALL SELECT SPCODE, SPNAME FROM SPZZ WHERE BILLCODE=:B",
                 {{"B", code}});
    db::Query stock(conn, "INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY, SPPRICE) VALUES (:W, :C, '物料', 1000, 5)");
    for (int k = 0; k < kKnown; ++k) {
        stock.setParam("W", kStore);
        stock.setParam("C", QStringLiteral("%1%2").arg(prefix).arg(k, 4, 10, QChar('0')));
        stock.exec();
    }
    stock.setParam("W", kFinished);
    stock.setParam("C", QStringLiteral("P") + prefix);
    stock.exec();
    tr.commit();
}

double auditOurs(db::Connection &conn, const QString &code)
{
    return bareapi::auditOurs(conn, bills::BillKindId::ZZ, code);
}

// ---- The bare statements ---------------------------------------------------------------------

// The stock posting's two blocks, as the posting issues them when no other workstation meets it:
// records packed (Packer) into eight VARCHAR chunks of 32,000 bytes.
constexpr int kChunkBytes = Packer::kChunkBytes;
constexpr int kChunks = Packer::kChunksPerRun;

std::string packedBlock(const std::string &returns, const std::string &declarations, const std::string &prologue,
                        const std::string &record, const std::string &epilogue)
{
    std::string params, pick;
    for (int i = 1; i <= kChunks; ++i) {
        params += (i > 1 ? ", " : "") + std::string("D") + std::to_string(i) + " VARCHAR(" +
                  std::to_string(kChunkBytes) + ") CHARACTER SET OCTETS = ?";
        pick += (i > 1 ? ", " : "") + std::to_string(i) + ", D" + std::to_string(i);
    }
    return "EXECUTE BLOCK (" + params + ") " + returns + " AS DECLARE ZD VARCHAR(" + std::to_string(kChunkBytes) +
           ") CHARACTER SET OCTETS; DECLARE ZK INTEGER = 1; DECLARE ZI INTEGER; DECLARE ZN INTEGER; DECLARE ZL INTEGER; " +
           declarations + " BEGIN " + prologue + " WHILE (ZK <= " + std::to_string(kChunks) +
           ") DO BEGIN ZD = DECODE(ZK, " + pick +
           "); ZN = COALESCE(OCTET_LENGTH(ZD), 0); ZI = 1; WHILE (ZI <= ZN) DO BEGIN " + record +
           " END ZK = ZK + 1; END " + epilogue + " END";
}

std::string unpack(const std::string &var, const std::string &cast)
{
    return "ZL = CAST(SUBSTRING(ZD FROM ZI FOR 4) AS INTEGER); " + var + " = CAST(SUBSTRING(ZD FROM ZI + 4 FOR ZL) AS " +
           cast + "); ZI = ZI + 4 + ZL; ";
}

const std::string kText = "VARCHAR(500) CHARACTER SET UNICODE_FSS";
const std::string kTextDecls =
    "DECLARE N TYPE OF COLUMN STOCKINFO.SPNAME; DECLARE KG TYPE OF COLUMN STOCKINFO.SPKG; "
    "DECLARE DW TYPE OF COLUMN STOCKINFO.SPDW; DECLARE SN TYPE OF COLUMN STOCKINFO.SPSN; "
    "DECLARE PP TYPE OF COLUMN STOCKINFO.SPPINPAI; DECLARE CL TYPE OF COLUMN STOCKINFO.SPCOLOR;";
const std::string kTexts = unpack("N", kText) + unpack("KG", kText) + unpack("DW", kText) + unpack("SN", kText) +
                           unpack("PP", kText) + unpack("CL", kText);

// The stock rows read without a lock, by their keys alone: quantity, cost, F = 1 when the row exists.
const std::string &readSql()
{
    static const std::string sql = packedBlock(
        "RETURNS (Q NUMERIC(18,4), P NUMERIC(18,4), F SMALLINT)",
        "DECLARE W TYPE OF COLUMN STOCKINFO.CKNAME; DECLARE C TYPE OF COLUMN STOCKINFO.SPCODE;", "",
        unpack("W", kText) + unpack("C", kText) +
            "Q = NULL; P = NULL; F = 0; "
            "SELECT SPQTY, SPPRICE FROM STOCKINFO WHERE CKNAME = :W AND SPCODE = :C INTO :Q, :P; "
            "IF (ROW_COUNT > 0) THEN F = 1; SUSPEND;",
        "");
    return sql;
}

std::string unpackNullable(const std::string &var)
{
    return "ZL = CAST(SUBSTRING(ZD FROM ZI FOR 4) AS INTEGER); " + var +
           " = CASE WHEN ZL > 0 THEN CAST(SUBSTRING(ZD FROM ZI + 4 FOR ZL) AS NUMERIC(18,4)) END; ZI = ZI + 4 + ZL; ";
}

// Each row written only where it still holds what was read, or created where it was missing; R holds
// one flag per record ('1' written).
const std::string &writeSql()
{
    static const std::string sql = packedBlock(
        "RETURNS (R VARCHAR(" + std::to_string(kChunkBytes) + ") CHARACTER SET OCTETS)",
        "DECLARE W TYPE OF COLUMN STOCKINFO.CKNAME; DECLARE C TYPE OF COLUMN STOCKINFO.SPCODE; DECLARE F SMALLINT; "
        "DECLARE OQ NUMERIC(18,4); DECLARE OP NUMERIC(18,4); DECLARE Q NUMERIC(18,4); DECLARE P NUMERIC(18,4); " +
            kTextDecls,
        "R = '';",
        unpack("W", kText) + unpack("C", kText) + unpack("F", "SMALLINT") + unpackNullable("OQ") +
            unpackNullable("OP") + unpack("Q", "NUMERIC(18,4)") + unpackNullable("P") + kTexts +
            "IF (F = 1) THEN BEGIN "
            "UPDATE STOCKINFO SET CKNAME = :W, SPCODE = :C, SPNAME = :N, SPKG = :KG, SPDW = :DW, SPSN = :SN, "
            "SPPINPAI = :PP, SPCOLOR = :CL, SPQTY = :Q, SPPRICE = COALESCE(:P, SPPRICE) WHERE CKNAME = :W AND "
            "SPCODE = :C AND SPQTY IS NOT DISTINCT FROM :OQ AND SPPRICE IS NOT DISTINCT FROM :OP; "
            "R = R || IIF(ROW_COUNT = 1, '1', '0'); END ELSE BEGIN "
            "INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPKG, SPDW, SPSN, SPPINPAI, SPCOLOR, SPQTY, SPPRICE) "
            "VALUES (:W, :C, :N, :KG, :DW, :SN, :PP, :CL, :Q, :P); R = R || '1'; END",
        "SUSPEND;");
    return sql;
}

const char *kHeadUpdate = "UPDATE SPZZ SET ISSH=?, SHMAN=? WHERE BILLCODE=? AND ISSH IS NOT TRUE";
const char *kGoods[] = {"SPCODE", "SPNAME", "SPKG", "SPDW", "SPSN", "SPPINPAI", "SPCOLOR"};

std::string headReadSql()
{
    std::string lengths;
    for (const char *c : {"SPCODE", "SPNAME", "SPKG", "SPDW", "SPSN", "SPPINPAI", "SPCOLOR", "CKNAME"})
        lengths += std::string(lengths.empty() ? "" : ", ") + "COALESCE(CHAR_LENGTH(" + c + "), 0)";
    return "SELECT CKNAME, SPCODE, SPNAME, SPKG, SPDW, SPSN, SPPINPAI, SPCOLOR, SPQTY, SPPRICE, SPMONEY, "
           "(SELECT MAX(MAXVALUE(" + lengths + ")) FROM SPZZ_2 WHERE BILLCODE=H.BILLCODE) FROM SPZZ H WHERE BILLCODE=?";
}

std::string linesReadSql(int textLen)
{
    std::string cols;
    const std::string cast = " AS VARCHAR(" + std::to_string(textLen) + "))";
    for (const char *c : kGoods)
        cols += std::string(cols.empty() ? "" : ", ") + "CAST(" + c + cast;
    return "SELECT " + cols + ", SPQTY, CAST(CKNAME" + cast + " FROM SPZZ_2 WHERE BILLCODE=? ORDER BY SH";
}

std::string decimalText(int64_t v)
{
    char b[32];
    const uint64_t a = v < 0 ? uint64_t(-v) : uint64_t(v);
    std::snprintf(b, sizeof b, "%s%llu.%04llu", v < 0 ? "-" : "", (unsigned long long)(a / kScale),
                  (unsigned long long)(a % kScale));
    return b;
}

// A stock row while the bare audit posts: its key, balance and the texts of its last posting.
struct Row
{
    std::string ck, code;
    int64_t qty = 0, price = 0;
    int64_t readQty = 0, readPrice = 0;  // as read: the write changes the row only if it still holds them
    bool qtyNull = true, priceNull = true;
    bool priceWritten = false, found = false;
    const std::string *texts = nullptr;
};

double auditBare(db::Connection &conn, const QString &code)
{
    IAttachment *att = conn.attachment();
    ThrowStatusWrapper st(db::Connection::master()->getStatus());
    const std::string c = code.toStdString();
    QElapsedTimer t;
    t.start();
    ITransaction *tra = bareapi::startLikeStore(st, att, 1);

    Stmt head;
    head.prepare(st, att, tra, kHeadUpdate);
    *reinterpret_cast<FB_BOOLEAN *>(head.in.at(0)) = FB_TRUE;
    head.in.setNull(0, false);
    head.in.setText(1, "张三");
    head.in.setText(2, c);
    head.s->execute(&st, tra, head.in.meta, head.in.buf.data(), nullptr, nullptr);
    if (head.s->getAffectedRecords(&st) != 1)
        std::fprintf(stderr, "bare: head not updated\n");

    // The product: warehouse, goods, quantity, price, amount, and the lines' longest text.
    Stmt headRead;
    headRead.prepare(st, att, tra, headReadSql());
    headRead.in.setText(0, c);
    IResultSet *hr = headRead.s->openCursor(&st, tra, headRead.in.meta, headRead.in.buf.data(), headRead.out.meta, 0);
    hr->fetchNext(&st, headRead.out.buf.data());
    std::string product[9];  // CKNAME and the seven goods texts
    for (unsigned i = 0; i < 8; ++i)
        product[i] = headRead.out.text(i);
    const int64_t pQty = headRead.out.int64(8), pPrice = headRead.out.int64(9), pMoney = headRead.out.int64(10);
    const int textLen = std::max(1, int(headRead.out.int32(11)));
    hr->close(&st);

    // The lines, in line order: goods texts, quantity, warehouse.
    struct Line
    {
        std::string texts[6];
        std::string code, ck;
        int64_t qty;
    };
    std::vector<Line> lines;
    Stmt linesRead;
    linesRead.prepare(st, att, tra, linesReadSql(textLen));
    linesRead.in.setText(0, c);
    IResultSet *lr = linesRead.s->openCursor(&st, tra, linesRead.in.meta, linesRead.in.buf.data(), linesRead.out.meta, 0);
    while (lr->fetchNext(&st, linesRead.out.buf.data()) == IStatus::RESULT_OK) {
        Line l;
        l.code = linesRead.out.text(0);
        for (unsigned i = 0; i < 6; ++i)
            l.texts[i] = linesRead.out.text(i + 1);
        l.qty = linesRead.out.int64(7);
        l.ck = linesRead.out.text(8);
        lines.push_back(std::move(l));
    }
    lr->close(&st);

    // The rows in key order, each once, with the texts of their last posting.
    std::string productTexts[6] = {product[2], product[3], product[4], product[5], product[6], product[7]};
    std::map<std::pair<std::string, std::string>, Row> rows;
    auto rowOf = [&rows](const std::string &ck, const std::string &code) -> Row & {
        Row &r = rows[{ck, code}];
        r.ck = ck;
        r.code = code;
        return r;
    };
    rowOf(product[0], product[1]).texts = productTexts;
    for (Line &l : lines)
        rowOf(l.ck, l.code).texts = l.texts;
    Packer keys;
    for (const auto &[k, r] : rows) {
        keys.field(r.ck);
        keys.field(r.code);
        keys.end();
    }
    Stmt read;
    read.prepare(st, att, tra, readSql());
    keys.bind(read, 0);
    IResultSet *rd = read.s->openCursor(&st, tra, read.in.meta, read.in.buf.data(), read.out.meta, 0);
    std::vector<Row *> order;
    for (auto &kv : rows)
        order.push_back(&kv.second);
    size_t next = 0;
    while (rd->fetchNext(&st, read.out.buf.data()) == IStatus::RESULT_OK) {
        Row &r = *order.at(next++);
        r.found = read.out.int16(2) == 1;
        r.qtyNull = read.out.isNull(0);
        r.priceNull = read.out.isNull(1);
        r.qty = r.readQty = read.out.int64(0);
        r.price = r.readPrice = read.out.int64(1);
        r.priceWritten = false;
    }
    rd->close(&st);

    // The rules in posting order on the rows as read: the product in at the moving average, each
    // component out.
    {
        Row &p = rowOf(product[0], product[1]);
        const int64_t q1 = p.qty + pQty;
        p.price = p.qty == 0 ? pPrice : q1 != 0 ? average(p.qty, p.price, pMoney, q1) : p.price;
        p.qty = q1;
        p.priceWritten = true;
        for (Line &l : lines)
            rowOf(l.ck, l.code).qty -= l.qty;
    }
    Packer values;
    for (const auto &[k, r] : rows) {
        values.field(r.ck);
        values.field(r.code);
        values.field(r.found ? "1" : "0");
        values.field(r.qtyNull ? std::string() : decimalText(r.readQty));
        values.field(r.priceNull ? std::string() : decimalText(r.readPrice));
        values.field(decimalText(r.qty));
        values.field(r.priceWritten ? decimalText(r.price) : std::string());
        for (int i = 0; i < 6; ++i)
            values.field(r.texts[i]);
        values.end();
    }
    Stmt write;
    write.prepare(st, att, tra, writeSql());
    values.bind(write, 0);
    IResultSet *wr = write.s->openCursor(&st, tra, write.in.meta, write.in.buf.data(), write.out.meta, 0);
    wr->fetchNext(&st, write.out.buf.data());
    const std::string flags = write.out.text(0);
    if (flags != std::string(rows.size(), '1'))
        std::fprintf(stderr, "bare: not every stock row written (%s)\n", flags.c_str());
    wr->close(&st);

    for (Stmt *s : {&head, &headRead, &linesRead, &read, &write})
        s->free(st);
    tra->commit(&st);
    const double ms = msSince(t);
    st.dispose();
    return ms;
}

// The stock the audit of a prefix left, as text.
QString stockOf(db::Connection &conn, const QString &prefix)
{
    return conn
        .scalar("SELECT COUNT(*) || ' rows, ' || SUM(SPQTY) || ' / ' || SUM(COALESCE(SPPRICE, -1)) FROM STOCKINFO "
                "WHERE SPCODE STARTING WITH :p OR SPCODE = 'P' || :p",
                {{"p", prefix}})
        .asString();
}

void summary(const char *what, std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    std::printf("%-34s best %8.2f ms  median %8.2f ms  (%zu rounds)\n", what, v.front(), v[v.size() / 2], v.size());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("BENCH.FDB"));
    if (!bareapi::copyTemplate(file)) {
        std::fprintf(stderr, "bench_assembly: cannot copy the account-set template from %s/data\n", LZ_APP_DIR);
        return 1;
    }
    RegisterAuditRules();
    try {
        std::printf("load average before: %s\n", loadAverage().toUtf8().constData());
        db::ConnectParams p;
        p.database = file;
        db::Connection conn;
        conn.open(p);
        // One assembly per audit, each on goods of its own so that no audit meets the old record
        // versions of another: both sides read and write 451 rows and create 50.
        for (int r = 0; r < kRounds; ++r) {
            makeAssembly(conn, QStringLiteral("ZZ.OURS-%1").arg(r), QStringLiteral("O%1-").arg(r));
            makeAssembly(conn, QStringLiteral("ZZ.BARE-%1").arg(r), QStringLiteral("B%1-").arg(r));
        }
        std::vector<double> ours, bare;
        bareapi::alternate(
            kRounds, [&](int r) { ours.push_back(auditOurs(conn, QStringLiteral("ZZ.OURS-%1").arg(r))); },
            [&](int r) { bare.push_back(auditBare(conn, QStringLiteral("ZZ.BARE-%1").arg(r))); });
        // Both sides must have posted the same.
        const QString checkO = stockOf(conn, QStringLiteral("O0-"));
        const QString checkB = stockOf(conn, QStringLiteral("B0-"));
        conn.close();

        // Over loopback TCP: a copy of the template served by a private server.
        std::vector<double> tcp;
        long long tcpTrips = -1, bareTrips = -1;
        {
            bareapi::PrivateServer server;
            db::Connection remote;
            remote.open(server.direct);
            for (int r = 0; r < kTcpRounds; ++r)
                makeAssembly(remote, QStringLiteral("ZZ.TCP-%1").arg(r), QStringLiteral("T%1-").arg(r));
            makeAssembly(remote, QStringLiteral("ZZ.TCPC"), QStringLiteral("TC-"));
            makeAssembly(remote, QStringLiteral("ZZ.TBARE"), QStringLiteral("TB-"));
            for (int r = 0; r < kTcpRounds; ++r)
                tcp.push_back(auditOurs(remote, QStringLiteral("ZZ.TCP-%1").arg(r)));
            remote.close();

            // Round trips of one audit of each kind through the counting relay, on a connection
            // already open (attaching is not part of an audit).
            db::Connection counted;
            counted.open(server.counted);
            tcpTrips = server.roundTrips([&] { auditOurs(counted, QStringLiteral("ZZ.TCPC")); });
            bareTrips = server.roundTrips([&] { auditBare(counted, QStringLiteral("ZZ.TBARE")); });
            counted.close();
        }

        std::printf("load average after: %s\n", loadAverage().toUtf8().constData());
        for (int r = 0; r < kRounds; ++r)
            std::printf("round %d: ours %.2f ms, bare %.2f ms\n", r, ours[size_t(r)], bare[size_t(r)]);
        std::printf("audit of an assembly of one product from %d components (%d stock rows read and written, "
                    "%d created)\n",
                    kComponents, kKnown + 1, kComponents - kKnown);
        summary("audit frame with the stock hooks", ours);
        summary("the same statements bare", bare);
        std::printf("stock check: ours %s; bare %s\n", checkO.toUtf8().constData(), checkB.toUtf8().constData());
        summary("the audit over loopback tcp", tcp);
        std::printf("tcp round trips %lld\n", tcpTrips);
        std::printf("tcp round trips of the bare statements %lld\n", bareTrips);
        std::printf("best over best %.3f\n", *std::min_element(ours.begin(), ours.end()) /
                                                  *std::min_element(bare.begin(), bare.end()));
        std::printf("ratio %.3f\n", median(ours) / median(bare));
    } catch (const db::Error &e) {
        std::fprintf(stderr, "bench_assembly: %s\n", e.message().toUtf8().constData());
        return 1;
    } catch (const FbException &e) {
        char text[1024];
        db::Connection::util()->formatStatus(text, sizeof text, e.getStatus());
        std::fprintf(stderr, "bench_assembly: %s\n", text);
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_assembly: %s\n", e.what());
        return 1;
    }
    return 0;
}
