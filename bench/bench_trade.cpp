// Saving and auditing a sales delivery of 1,000 lines against a customer order of the same goods,
// through the bill store (bills::InsertBill) and the program's audit (bills::AuditStoredBill from
// the list, with every rules library's hooks as the program registers them: stock postings, order
// progress, settled flag, the finance ledger's amount due), against the bare statements the same
// work needs, issued on the Firebird client API in the same run: the code drawn, the head and one
// prepared insert per line; the head's state, the lines read, a locked read and an update or insert
// of each stock row, the order locked, its first line of each goods read, one update per order
// line and the order's total, and the ledger's row.
// Then the same save and audit over loopback TCP to a private Firebird server: its time against
// the embedded one, and the round trips of the audit and of the save, counted by a relay between
// client and server (lztest::RoundTripProxy), beside those of the bare statements.
// Prints the load average beside the figures, best and median of several runs, and, last,
// "ratio <x>": our save and audit over the bare ones, medians.
#include "BareClient.h"

#include "core/rules/AuditFrame.h"
#include "core/rules/BillStore.h"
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
#include <string>
#include <vector>

using namespace Firebird;

namespace {

// Quantities follow k % 5 and prices k % 7, so 1,000 lines deliver 200 * (1+2+3+4+5) = 3,000
// units. The order and stock checks printed at the end can be compared with that figure.
constexpr int kLines = 1000;
// Goods 0 to 899 get a stock row in prepare(), so 100 of the 1,000 lines take the insert path and
// the rest the update path. It must not exceed kLines, or the number of created rows printed goes
// negative.
constexpr int kKnownGoods = 900;  // lines on goods with a stock row; the rest create rows
constexpr int kRounds = 9;
constexpr int kTcpRounds = 5;

// prepare() files the stock rows under this name and delivery() issues from it. The two must
// agree, since stock is looked up by warehouse and goods code; otherwise no known row would be
// found.
const QString kWarehouse = QStringLiteral("主仓库");
const QString kCustomer = QStringLiteral("K0001");
const QString kOperator = QStringLiteral("张三");

using bareapi::BareLine;
using bareapi::best;
using bareapi::loadAverage;
using bareapi::median;
using bareapi::msSince;
using bareapi::Msg;
using bareapi::Stmt;

// Pads the number to four digits, so goods("O0-", 7) gives "O0-0007". The dash ending each prefix
// keeps the runs apart when stock is summed with STARTING WITH.
QString goods(const QString &prefix, int k)
{
    return QStringLiteral("%1%2").arg(prefix).arg(k, 4, 10, QChar('0'));
}

// Yields 1 to 5, for example 4 for k = 8. That stays below the ten of each goods ordered, so no
// line delivers more than its order line holds.
db::Decimal4 lineQty(int k)
{
    return db::Decimal4::fromInt(1 + k % 5);
}

// Yields 20.35 to 26.35 in steps of one. For k = 8 it is 21.35, which with a quantity of 4 makes a
// line of 85.40.
db::Decimal4 linePrice(int k)
{
    return db::Decimal4::fromString(QStringLiteral("%1.35").arg(20 + k % 7));
}

// The audited customer order of the goods of `prefix`, ten of each, and stock rows for the
// first kKnownGoods of them. Returns the order's code.
QString prepare(db::Connection &conn, const QString &prefix)
{
    // The code is left unset here and read only after InsertBill has run; the audit, the goods
    // records and the return value all depend on it.
    bills::BillDocument order;
    order.kind = bills::BillKindId::XD;
    order.head = {{QStringLiteral("DDATE"), QDate::currentDate()},
                  {QStringLiteral("CUSCODE"), kCustomer},
                  {QStringLiteral("CUSNAME"), QStringLiteral("杭州第一贸易有限公司")},
                  {QStringLiteral("CKNAME"), kWarehouse}};
    for (int k = 0; k < kLines; ++k) {
        bills::BillLine l;
        // Line numbers start at 1, so goods k sits on order line k + 1. The bare audit finds its
        // order line through this number.
        l.sh = k + 1;
        l.values = {{QStringLiteral("SPCODE"), goods(prefix, k)},
                    {QStringLiteral("SPNAME"), QStringLiteral("商品名称%1").arg(k)},
                    {QStringLiteral("SPQTY"), db::Decimal4::fromInt(10)}};
        order.lines.push_back(std::move(l));
    }
    bills::InsertBill(conn, order, kOperator);
    // The order is audited before any delivery refers to it, through the same call that is timed
    // later for deliveries, but here outside any clock.
    bills::AuditStoredBill(conn, order.kind, order.code, true, bills::AuditOrigin::List, kOperator);
    db::Transaction tr(conn);
    // Every goods has its record: a delivery naming a goods code without one is refused.
    conn.execute("INSERT INTO ZLSPINFO (SPCODE, SPNAME) SELECT SPCODE, SPNAME FROM DBILL_2 WHERE BILLCODE=:B",
                 {{"B", order.code}});
    // One prepared statement serves all the rows, with only W and C rebound. Each row starts with
    // 1,000 units at a cost of 5, the same cost the delivery lines carry in SPINPRICE.
    db::Query stock(conn, "INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY, SPPRICE) "
                          "VALUES (:W, :C, '商品', 1000, 5)");
    for (int k = 0; k < kKnownGoods; ++k) {
        stock.setParam("W", kWarehouse);
        stock.setParam("C", goods(prefix, k));
        stock.exec();
    }
    tr.commit();
    return order.code;
}

// The delivery as its editor hands it to the store.
bills::BillDocument delivery(const QString &prefix, const QString &orderCode)
{
    // Both sides build their delivery here, so the bare statements save the same values as the
    // store. Only the prefix and the order's code differ between runs.
    bills::BillDocument d;
    d.kind = bills::BillKindId::XS;
    d.head = {{QStringLiteral("DDATE"), QDate::currentDate()},
              {QStringLiteral("BILLMAN"), QStringLiteral("经手人")},
              {QStringLiteral("CUSCODE"), kCustomer},
              {QStringLiteral("CUSNAME"), QStringLiteral("杭州第一贸易有限公司")},
              {QStringLiteral("CKNAME"), kWarehouse},
              {QStringLiteral("DBILLCODE"), orderCode},
              {QStringLiteral("YHMONEY"), db::Decimal4()}};
    // Summed from the lines as they are built, so the head's BILLQTY and BILLMONEY agree with the
    // lines. They can be set only after the loop.
    db::Decimal4 qty, money;
    for (int k = 0; k < kLines; ++k) {
        const db::Decimal4 q = lineQty(k), p = linePrice(k);
        bills::BillLine l;
        l.sh = k + 1;
        l.values = {{QStringLiteral("SPCODE"), goods(prefix, k)},
                    {QStringLiteral("SPNAME"), QStringLiteral("商品名称%1").arg(k)},
                    {QStringLiteral("SPKG"), QStringLiteral("规格%1").arg(k % 17)},
                    {QStringLiteral("SPDW"), QStringLiteral("个")},
                    {QStringLiteral("SPSN"), QStringLiteral("6901234%1").arg(k, 5, 10, QChar('0'))},
                    {QStringLiteral("SPPINPAI"), QStringLiteral("岚舟")},
                    {QStringLiteral("SPCOLOR"), QStringLiteral("蓝")},
                    {QStringLiteral("SPPRICE"), p},
                    {QStringLiteral("SPQTY"), q},
                    {QStringLiteral("JK"), db::Decimal4::fromInt(1)},
                    {QStringLiteral("JKPRICE"), p},
                    {QStringLiteral("SPMONEY"), p * q},
                    {QStringLiteral("SPNOTE"), QString()},
                    {QStringLiteral("SPINPRICE"), db::Decimal4::fromInt(5)},
                    {QStringLiteral("SPINMONEY"), db::Decimal4::fromInt(5) * q}};
        d.lines.push_back(std::move(l));
        qty += q;
        money += p * q;
    }
    d.setHead(QStringLiteral("BILLQTY"), qty);
    d.setHead(QStringLiteral("BILLMONEY"), money);
    return d;
}

// Milliseconds of one run, with save and audit clocked separately so that each can be compared by
// itself.
struct Timing
{
    double save = 0, audit = 0;
    double total() const { return save + audit; }
};

Timing ours(db::Connection &conn, const QString &prefix, const QString &orderCode)
{
    // Built before the clock starts, so composing the document is not measured. It is not const
    // because InsertBill works on it, and the audit then takes the code from it.
    bills::BillDocument d = delivery(prefix, orderCode);
    Timing t;
    QElapsedTimer clock;
    clock.start();
    bills::InsertBill(conn, d, kOperator);
    t.save = msSince(clock);
    clock.restart();
    bills::AuditStoredBill(conn, d.kind, d.code, true, bills::AuditOrigin::List, kOperator);
    t.audit = msSince(clock);
    return t;
}

std::string utf8(const QString &s)
{
    return s.toStdString();
}

// The parameter is a code's leading part up to and including its dash, so the search covers one
// day's codes of one kind.
const char *kCodeMax = "SELECT MAX(BILLCODE) FROM BUSBILL WHERE BILLCODE STARTING WITH ?";
// Eleven parameters, numbered 0 to 10 in saveBare() in the order of the question marks. Literals
// among the values take no number, so changing a literal into a parameter shifts every later
// index.
const char *kHeadInsert =
    "INSERT INTO BUSBILL (BILLCODE, DDATE, BILLMAN, CUSCODE, CUSNAME, CKNAME, DBILLCODE, BILLMONEY, BILLQTY, "
    "YHMONEY, YSMONEY, GETEDMONEY, ISOVER, ISSH, ISPRINT, OPERMAN, INPUTDATE, LASTDATE, SHMAN, BILLTYPE) "
    "VALUES (?, CURRENT_DATE, '经手人', ?, ?, ?, ?, ?, ?, 0, ?, 0, FALSE, FALSE, FALSE, ?, ?, ?, '', 'XS')";
// Seventeen parameters: 0 the bill's code, 1 to 7 texts, 8 to 12 numbers, 13 the note, 14 and 15
// the cost price and cost amount, 16 the line number. The loops in saveBare() rely on this column
// order.
const char *kLineInsert =
    "INSERT INTO BUSBILL_2 (BILLCODE, SPCODE, SPNAME, SPKG, SPDW, SPSN, SPPINPAI, SPCOLOR, SPPRICE, SPQTY, JK, "
    "JKPRICE, SPMONEY, SPNOTE, SPINPRICE, SPINMONEY, SH) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// ISSH IS NOT TRUE matches both false and null, so a bill already audited updates no row. ISOVER
// becomes true when the amount due equals the amount received; here nothing is received yet, so it
// becomes false.
const char *kHeadState = "UPDATE BUSBILL SET ISSH=?, SHMAN=?, ISOVER=(COALESCE(YSMONEY, 0) = COALESCE(GETEDMONEY, 0)) "
                         "WHERE BILLCODE=? AND BILLTYPE='XS' AND ISSH IS NOT TRUE";
const char *kHeadRead = "SELECT CKNAME, DBILLCODE FROM BUSBILL WHERE BILLCODE=?";
// SPCODE must stay the first column: the order step in auditBare() uses the first text of each
// line as its goods code.
const char *kLinesRead = "SELECT SPCODE, SPNAME, SPKG, SPDW, SPSN, SPPINPAI, SPCOLOR, SPQTY FROM BUSBILL_2 "
                         "WHERE BILLCODE=? ORDER BY SH";
// WITH LOCK holds the row until the transaction ends, so the quantity read cannot change under the
// update computed from it.
const char *kStockRead = "SELECT SPQTY FROM STOCKINFO WHERE CKNAME=? AND SPCODE=? WITH LOCK";
// Warehouse and goods code appear twice, first as new values and again as the key in the last two
// parameters. SPPRICE is not in the list, so an issue leaves the stock's cost alone.
const char *kStockUpdate = "UPDATE STOCKINFO SET CKNAME=?, SPCODE=?, SPNAME=?, SPKG=?, SPDW=?, SPSN=?, SPPINPAI=?, "
                           "SPCOLOR=?, SPQTY=? WHERE CKNAME=? AND SPCODE=?";
const char *kStockInsert = "INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPKG, SPDW, SPSN, SPPINPAI, SPCOLOR, SPQTY) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char *kOrderLock = "SELECT BILLDHQTY FROM DBILL WHERE BILLCODE=? AND BILLTYPE='XS' WITH LOCK";
const char *kOrderFirst = "SELECT SPCODE, MIN(SH) FROM DBILL_2 WHERE BILLCODE=? GROUP BY SPCODE";
// COALESCE lets a line with no delivered quantity yet count from zero; null plus a number would
// stay null.
const char *kOrderLine = "UPDATE DBILL_2 SET SPDHQTY=COALESCE(SPDHQTY, 0) + ? WHERE BILLCODE=? AND SH=?";
const char *kOrderHead = "UPDATE DBILL SET BILLDHQTY=COALESCE(BILLDHQTY, 0) + ? WHERE BILLCODE=?";
// The finance ledger's copy of what the delivery is due (FINDUE kind 1), with its partner's number
// made when the code has none, in one statement as the ledger writes it.
const char *kDue =
    "EXECUTE BLOCK (C VARCHAR(1000) CHARACTER SET UNICODE_FSS = ?, K INTEGER = ?) AS "
    "DECLARE D DATE; DECLARE PC VARCHAR(1000) CHARACTER SET UNICODE_FSS; "
    "DECLARE PN VARCHAR(1000) CHARACTER SET UNICODE_FSS; DECLARE P INTEGER; "
    "DECLARE BM NUMERIC(18,4); DECLARE YH NUMERIC(18,4); DECLARE YS NUMERIC(18,4); DECLARE GM NUMERIC(18,4); "
    "BEGIN FOR SELECT DDATE, COALESCE(TRIM(CUSCODE), ''), TRIM(CUSNAME), BILLMONEY, YHMONEY, YSMONEY, GETEDMONEY "
    "FROM BUSBILL WHERE BILLCODE = :C INTO :D, :PC, :PN, :BM, :YH, :YS, :GM DO BEGIN P = NULL; "
    "SELECT MIN(ID) FROM FINPARTY WHERE CUSCODE = :PC INTO :P; "
    "IF (P IS NULL) THEN INSERT INTO FINPARTY (CUSCODE, CUSNAME) VALUES (:PC, :PN) RETURNING ID INTO :P; "
    "UPDATE OR INSERT INTO FINDUE (BILLCODE, KIND, DDATE, PARTYID, BILLMONEY, YHMONEY, YSMONEY, GETEDMONEY) "
    "VALUES (:C, :K, :D, :P, :BM, :YH, :YS, :GM) MATCHING (BILLCODE, KIND); END END";

// The save's statements: the code's serial looked up, the head, one insert per line.
double saveBare(db::Connection &conn, const bills::BillDocument &d, const QString &code)
{
    IAttachment *att = conn.attachment();
    // This status wrapper turns a failed client call into an FbException, so the calls below need
    // no checks of their own; main() catches it and prints the message.
    ThrowStatusWrapper st(db::Connection::master()->getStatus());
    QElapsedTimer t;
    t.start();
    ITransaction *tra = bareapi::startLikeStore(st, att, 10);
    Stmt max, head, line;
    max.prepare(st, att, tra, kCodeMax);
    // Cuts the code after its first dash, so "XS.yyyyMMdd-B3" is searched as "XS.yyyyMMdd-". The
    // maximum found is not used, because the caller supplies the code; the lookup runs for its
    // cost.
    max.in.setText(0, utf8(code.left(code.indexOf(QLatin1Char('-')) + 1)));
    max.exec(st, tra);
    head.prepare(st, att, tra, kHeadInsert);
    const std::string c = utf8(code);
    const std::string stamp = "2026-01-01 08:00:00";
    head.in.setText(0, c);
    head.in.setText(1, utf8(d.headValue("CUSCODE").asString()));
    head.in.setText(2, utf8(d.headValue("CUSNAME").asString()));
    head.in.setText(3, utf8(d.headValue("CKNAME").asString()));
    head.in.setText(4, utf8(d.headValue("DBILLCODE").asString()));
    // Decimals are bound as their raw integers, without passing through text, so the scale of
    // raw() has to match that of the column.
    head.in.setInt64(5, d.headValue("BILLMONEY").asDecimal().raw());
    head.in.setInt64(6, d.headValue("BILLQTY").asDecimal().raw());
    // Parameter 7 is YSMONEY, the amount due. It equals BILLMONEY because the statement writes a
    // discount (YHMONEY) of zero.
    head.in.setInt64(7, d.headValue("BILLMONEY").asDecimal().raw());
    head.in.setText(8, utf8(kOperator));
    head.in.setText(9, stamp);
    head.in.setText(10, stamp);
    head.exec(st, tra);
    // Prepared once, ahead of the loop. Each line then only refills the same message buffer and
    // executes, so a value not set again would carry over from the line before.
    line.prepare(st, att, tra, kLineInsert);
    // The order of these names is the order of parameters 1 to 7, and that of the numbers below 8
    // to 12. A new name needs the loop bound and all later indexes changed too.
    const char *texts[] = {"SPCODE", "SPNAME", "SPKG", "SPDW", "SPSN", "SPPINPAI", "SPCOLOR"};
    const char *numbers[] = {"SPPRICE", "SPQTY", "JK", "JKPRICE", "SPMONEY"};
    for (const bills::BillLine &l : d.lines) {
        line.in.setText(0, c);
        for (unsigned i = 0; i < 7; ++i)
            line.in.setText(1 + i, utf8(l.value(QString::fromLatin1(texts[i])).asString()));
        for (unsigned i = 0; i < 5; ++i)
            line.in.setInt64(8 + i, l.value(QString::fromLatin1(numbers[i])).asDecimal().raw());
        line.in.setText(13, std::string());
        line.in.setInt64(14, l.value("SPINPRICE").asDecimal().raw());
        line.in.setInt64(15, l.value("SPINMONEY").asDecimal().raw());
        line.in.setInt32(16, l.sh);
        line.s->execute(&st, tra, line.in.meta, line.in.buf.data(), nullptr, nullptr);
    }
    for (Stmt *s : {&max, &head, &line})
        s->free(st);
    tra->commit(&st);
    // Read after the commit, so the time covers preparing, executing, freeing the statements and
    // making the work durable.
    const double ms = msSince(t);
    st.dispose();
    return ms;
}

// The audit's statements: the head's state, the lines, the stock rows one by one (issues: the
// quantity alone), the order locked and advanced line by line, the ledger's copy of the amount due.
double auditBare(db::Connection &conn, const QString &code)
{
    IAttachment *att = conn.attachment();
    ThrowStatusWrapper st(db::Connection::master()->getStatus());
    const std::string c = utf8(code);
    QElapsedTimer t;
    t.start();
    ITransaction *tra = bareapi::startLikeStore(st, att, 10);
    // Those for the order are prepared only when the delivery names an order that is found; the
    // clean-up at the end has to allow for unprepared ones.
    Stmt state, headRead, lines, read, upd, ins, lock, first, orderLine, orderHead, due;
    state.prepare(st, att, tra, kHeadState);
    state.in.setBool(0, true);
    state.in.setText(1, utf8(kOperator));
    state.in.setText(2, c);
    state.s->execute(&st, tra, state.in.meta, state.in.buf.data(), nullptr, nullptr);
    // Zero rows means that the bill is missing or already audited. It is only reported: the run
    // goes on and still returns a time, so a message on stderr makes that round's figure
    // meaningless.
    if (state.s->getAffectedRecords(&st) != 1)
        std::fprintf(stderr, "bare: head not updated\n");

    headRead.prepare(st, att, tra, kHeadRead);
    headRead.in.setText(0, c);
    headRead.exec(st, tra);
    // Warehouse and order code are taken from the stored head instead of being passed in, so the
    // audit pays for this read.
    const std::string w = headRead.out.text(0);
    const std::string order = headRead.out.text(1);

    lines.prepare(st, att, tra, kLinesRead);
    const std::vector<BareLine> all = bareapi::readLines(st, tra, lines, c);

    read.prepare(st, att, tra, kStockRead);
    upd.prepare(st, att, tra, kStockUpdate);
    ins.prepare(st, att, tra, kStockInsert);
    // An issue: the quantity out, the cost left as it is.
    bareapi::postLineByLine(st, tra, read, upd, ins, w, all, [](const BareLine &l, bool found, const Msg &row) {
        // Gives the new quantity of a stock row; a missing row counts as zero. With 1,000 in stock
        // and 4 issued the row goes to 996, while goods without a row get one holding -4.
        return std::vector<int64_t>{(found ? row.int64(0) : 0) - l.qty};
    });

    if (!order.empty()) {
        // The order's head is locked before its lines are touched, so two deliveries against one
        // order advance it in turn. If no such order exists, the whole order step is skipped.
        lock.prepare(st, att, tra, kOrderLock);
        lock.in.setText(0, order);
        IResultSet *r = lock.s->openCursor(&st, tra, lock.in.meta, lock.in.buf.data(), lock.out.meta, 0);
        const bool found = r->fetchNext(&st, lock.out.buf.data()) == IStatus::RESULT_OK;
        r->close(&st);
        if (found) {
            // Reading all first lines at once costs one query instead of one lookup per delivery
            // line. Keys are the raw bytes of the goods code, so a match has to be exact.
            QHash<QByteArray, int32_t> firstLine;
            first.prepare(st, att, tra, kOrderFirst);
            first.in.setText(0, order);
            r = first.s->openCursor(&st, tra, first.in.meta, first.in.buf.data(), first.out.meta, 0);
            while (r->fetchNext(&st, first.out.buf.data()) == IStatus::RESULT_OK)
                firstLine.insert(QByteArray::fromStdString(first.out.text(0)), first.out.int32(1));
            r->close(&st);
            orderLine.prepare(st, att, tra, kOrderLine);
            int64_t total = 0;
            for (const BareLine &l : all) {
                const auto it = firstLine.constFind(QByteArray::fromStdString(l.texts[0]));
                // Goods the order does not contain are left out of the total as well, so the
                // head's progress stays equal to the sum of its lines.
                if (it == firstLine.constEnd())
                    continue;
                orderLine.in.setInt64(0, l.qty);
                orderLine.in.setText(1, order);
                orderLine.in.setInt32(2, *it);
                orderLine.s->execute(&st, tra, orderLine.in.meta, orderLine.in.buf.data(), nullptr, nullptr);
                total += l.qty;
            }
            orderHead.prepare(st, att, tra, kOrderHead);
            orderHead.in.setInt64(0, total);
            orderHead.in.setText(1, order);
            orderHead.s->execute(&st, tra, orderHead.in.meta, orderHead.in.buf.data(), nullptr, nullptr);
        }
    }
    // The block resolves the partner and writes the ledger row in one call. MATCHING on bill and
    // kind makes a repeat overwrite the row instead of adding a second; parameter 1 is the kind.
    due.prepare(st, att, tra, kDue);
    due.in.setText(0, c);
    due.in.setInt32(1, 1);
    due.s->execute(&st, tra, due.in.meta, due.in.buf.data(), nullptr, nullptr);
    // A statement that was never prepared has a null s and is passed over, as happens to the
    // order's statements when the delivery names no order.
    for (Stmt *s : {&state, &headRead, &lines, &read, &upd, &ins, &lock, &first, &orderLine, &orderHead, &due})
        if (s->s)
            s->free(st);
    tra->commit(&st);
    const double ms = msSince(t);
    st.dispose();
    return ms;
}

Timing bare(db::Connection &conn, const QString &prefix, const QString &orderCode, int round)
{
    const bills::BillDocument d = delivery(prefix, orderCode);
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // The round number keeps the codes of the bare runs distinct. Save and audit must get the same
    // code, or the audit would find no head to update.
    const QString code = QStringLiteral("XS.%1-B%2").arg(day).arg(round);
    Timing t;
    t.save = saveBare(conn, d, code);
    t.audit = auditBare(conn, code);
    return t;
}

// What the order of a run holds afterwards: its total and the sum of its lines.
QString orderCheck(db::Connection &conn, const QString &orderCode)
{
    // Both halves should agree, as the head's progress is the sum of its lines. After one delivery
    // of this size each should come to 3,000.
    return conn.scalar("SELECT BILLDHQTY FROM DBILL WHERE BILLCODE=:c", {{"c", orderCode}}).asString() + "/" +
           conn.scalar("SELECT SUM(SPDHQTY) FROM DBILL_2 WHERE BILLCODE=:c", {{"c", orderCode}}).asString();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Declared outside the try block, so the connection inside is destroyed before the directory
    // and the database file in it are removed.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("BENCH.FDB"));
    if (!bareapi::copyTemplate(file)) {
        std::fprintf(stderr, "bench_trade: cannot copy the account-set template from %s/data\n", LZ_APP_DIR);
        return 1;
    }
    // Has to come before the first audit, including those in prepare(); otherwise audits would run
    // without the hooks whose cost is being measured.
    RegisterAuditRules();
    try {
        std::printf("load average before: %s\n", loadAverage().toUtf8().constData());
        db::ConnectParams p;
        p.database = file;
        db::Connection conn;
        conn.open(p);
        // Each run on goods and an order of its own, so that no run meets the old record versions
        // of another.
        std::vector<QString> oursOrders, bareOrders;
        // All orders and stock for both sides are set up before the first timed run, so neither
        // side works on a smaller database and no setup falls between rounds.
        for (int r = 0; r < kRounds; ++r) {
            oursOrders.push_back(prepare(conn, QStringLiteral("O%1-").arg(r)));
            bareOrders.push_back(prepare(conn, QStringLiteral("B%1-").arg(r)));
        }
        std::vector<Timing> o, b;
        bareapi::alternate(
            kRounds, [&](int r) { o.push_back(ours(conn, QStringLiteral("O%1-").arg(r), oursOrders[size_t(r)])); },
            [&](int r) { b.push_back(bare(conn, QStringLiteral("B%1-").arg(r), bareOrders[size_t(r)], r)); });
        // Both sides must have posted the same.
        const QString checkO = orderCheck(conn, oursOrders[0]);
        const QString checkB = orderCheck(conn, bareOrders[0]);
        // Sums only the goods of round 0. The bare side starts from 900 * 1,000 units and issues
        // 3,000, the new negative rows included, so 897,000 is expected; the store's figure should
        // match.
        const QString stockSum = QStringLiteral("SELECT SUM(SPQTY) FROM STOCKINFO WHERE SPCODE STARTING WITH :p");
        const QString stockO = conn.scalar(stockSum, {{"p", QStringLiteral("O0-")}}).asString();
        const QString stockB = conn.scalar(stockSum, {{"p", QStringLiteral("B0-")}}).asString();
        // Taken before the TCP part begins, so the load printed with the embedded figures belongs
        // to them and not to the server's work.
        const QString loadEmbedded = loadAverage();

        // Over loopback TCP: a copy of the template served by a private server.
        std::vector<Timing> tcp;
        long long auditTrips = -1, saveTrips = -1, bareAuditTrips = -1, bareSaveTrips = -1;
        QString tcpCheck;
        {
            // Declared first in the block, so it is destroyed last and outlives both connections
            // to it.
            bareapi::PrivateServer server;
            db::Connection remote;
            // The timed TCP runs use the direct address; the relay is used only for counting, so
            // its forwarding adds nothing to the times.
            remote.open(server.direct);
            std::vector<QString> tcpOrders;
            for (int r = 0; r < kTcpRounds; ++r)
                tcpOrders.push_back(prepare(remote, QStringLiteral("T%1-").arg(r)));
            const QString countedOrder = prepare(remote, QStringLiteral("TC-"));
            const QString bareOrder = prepare(remote, QStringLiteral("TB-"));
            for (int r = 0; r < kTcpRounds; ++r)
                tcp.push_back(ours(remote, QStringLiteral("T%1-").arg(r), tcpOrders[size_t(r)]));
            tcpCheck = orderCheck(remote, tcpOrders[0]);
            remote.close();

            // Round trips: one save and audit of each side through the counting relay, on a
            // connection already open (attaching is not part of them).
            db::Connection counted;
            counted.open(server.counted);
            bills::BillDocument d = delivery(QStringLiteral("TC-"), countedOrder);
            // The save must come first: the audit below reads d.code, which is usable only once
            // InsertBill has run on the same document.
            saveTrips = server.roundTrips([&] { bills::InsertBill(counted, d, kOperator); });
            auditTrips = server.roundTrips(
                [&] { bills::AuditStoredBill(counted, d.kind, d.code, true, bills::AuditOrigin::List, kOperator); });
            const bills::BillDocument bd = delivery(QStringLiteral("TB-"), bareOrder);
            const QString bareCode =
                QStringLiteral("XS.%1-TB").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
            // The same pair for the bare side, again save before audit. Their returned times are
            // dropped, since they include the relay; only the trips are kept.
            bareSaveTrips = server.roundTrips([&] { saveBare(counted, bd, bareCode); });
            bareAuditTrips = server.roundTrips([&] { auditBare(counted, bareCode); });
            counted.close();
        }
        conn.close();

        for (int r = 0; r < kRounds; ++r)
            std::printf("round %d: ours save %.2f + audit %.2f ms, bare save %.2f + audit %.2f ms\n", r,
                        o[size_t(r)].save, o[size_t(r)].audit, b[size_t(r)].save, b[size_t(r)].audit);
        // Picks one figure out of every run. The selectors below capture nothing, which is what
        // lets them convert to a plain function pointer.
        auto col = [](const std::vector<Timing> &v, double (*f)(const Timing &)) {
            std::vector<double> out;
            for (const Timing &t : v)
                out.push_back(f(t));
            return out;
        };
        const auto save = [](const Timing &t) { return t.save; };
        const auto audit = [](const Timing &t) { return t.audit; };
        const auto total = [](const Timing &t) { return t.total(); };
        std::printf("sales delivery of %d lines against a customer order of the same goods "
                    "(%d stock rows updated, %d created), median of %d, load average %s\n",
                    kLines, kKnownGoods, kLines - kKnownGoods, kRounds, loadEmbedded.toUtf8().constData());
        std::printf("save  bills::InsertBill          %8.2f ms  (best %.2f)\n", median(col(o, save)),
                    best(col(o, save)));
        std::printf("save  bare statements            %8.2f ms  (best %.2f)   ratio %.3f\n", median(col(b, save)),
                    best(col(b, save)), median(col(o, save)) / median(col(b, save)));
        std::printf("audit bills::AuditStoredBill     %8.2f ms  (best %.2f)\n", median(col(o, audit)),
                    best(col(o, audit)));
        std::printf("audit bare statements            %8.2f ms  (best %.2f)   ratio %.3f\n", median(col(b, audit)),
                    best(col(b, audit)), median(col(o, audit)) / median(col(b, audit)));
        // The median of the per-round totals, which need not equal the two medians added. Saves of
        // 1, 2, 9 with audits of 9, 2, 1 have medians 2 and 2, but totals of 10, 4, 10 have median
        // 10.
        const double ot = median(col(o, total)), bt = median(col(b, total));
        std::printf("save and audit, ours             %8.2f ms  (best %.2f)\n", ot, best(col(o, total)));
        std::printf("save and audit, bare             %8.2f ms  (best %.2f)\n", bt, best(col(b, total)));
        std::printf("order check (total/lines): ours %s, bare %s; stock check: ours %s, bare %s\n",
                    checkO.toUtf8().constData(), checkB.toUtf8().constData(), stockO.toUtf8().constData(),
                    stockB.toUtf8().constData());
        for (int r = 0; r < kTcpRounds; ++r)
            std::printf("tcp round %d: ours save %.2f + audit %.2f ms\n", r, tcp[size_t(r)].save, tcp[size_t(r)].audit);
        const double tt = median(col(tcp, total));
        std::printf("the same over loopback TCP to a private server, median of %d, load average %s\n", kTcpRounds,
                    loadAverage().toUtf8().constData());
        std::printf("save  over tcp                   %8.2f ms  (best %.2f)\n", median(col(tcp, save)),
                    best(col(tcp, save)));
        std::printf("audit over tcp                   %8.2f ms  (best %.2f)\n", median(col(tcp, audit)),
                    best(col(tcp, audit)));
        std::printf("save and audit over tcp          %8.2f ms  (best %.2f), order check %s\n", tt,
                    best(col(tcp, total)), tcpCheck.toUtf8().constData());
        std::printf("tcp round trips of the save %lld (bare statements %lld)\n", saveTrips, bareSaveTrips);
        std::printf("tcp round trips %lld\n", auditTrips);
        std::printf("tcp round trips of the bare audit statements %lld\n", bareAuditTrips);
        // Compares our side with itself, medians of totals over both transports: 1.500 would mean
        // that loopback TCP takes half as long again as embedded.
        std::printf("tcp/embedded %.3f\n", tt / ot);
        // Above 1 the store and audit are slower than the bare statements: 120 ms against 100 ms
        // prints 1.200.
        std::printf("ratio %.3f\n", ot / bt);
    } catch (const db::Error &e) {
        std::fprintf(stderr, "bench_trade: %s\n", e.message().toUtf8().constData());
        return 1;
    } catch (const FbException &e) {
        // Failures of the bare statements arrive here. Their status vector is turned into text by
        // the client library, within the size of this buffer.
        char text[1024];
        db::Connection::util()->formatStatus(text, sizeof text, e.getStatus());
        std::fprintf(stderr, "bench_trade: %s\n", text);
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_trade: %s\n", e.what());
        return 1;
    }
    return 0;
}
