// The data layer against the bare Firebird client API: 100,000 parameterised inserts in one
// transaction, and fetching those rows back (with and without reading every field as a Value).
// Prints the figures and, last, "ratio <x>": our cost over the bare cost, the larger of the insert
// and fetch ratios (fetch+read is reported but not counted: the bare loop builds no values).
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Firebird;

namespace {

constexpr int kRows = 100000;
constexpr int kRounds = 5;

const char *kColumns = "(ID INTEGER NOT NULL, NAME VARCHAR(40), NOTE VARCHAR(60), QTY NUMERIC(18,4), "
                       "PRICE NUMERIC(18,4), AMT NUMERIC(18,4), D DATE)";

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
        const ISC_DATE d = ISC_DATE(r.date.toJulianDay() - 2400001);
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

struct FetchTimes
{
    double fetch, read;
};

FetchTimes fetchOurs(db::Connection &conn, const QString &table)
{
    QElapsedTimer t;
    t.start();
    db::Query q(conn, "SELECT ID, NAME, NOTE, QTY, PRICE, AMT, D FROM " + table);
    q.setFetchMode(db::FetchMode::All);
    q.open();
    const double fetch = msSince(t);
    int64_t sum = 0;
    const int n = q.recordCount(), cols = q.fieldCount();
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < cols; ++c) {
            const db::Value v = q.value(r, c);
            switch (v.type()) {
            case db::FieldType::Text: sum += v.asString().size(); break;
            case db::FieldType::Decimal: sum += v.asDecimal().raw(); break;
            case db::FieldType::Integer: sum += v.asInt(); break;
            case db::FieldType::Date: sum += v.asDate().day(); break;
            default: break;
            }
        }
    }
    const double read = msSince(t);
    if (n != kRows)
        std::fprintf(stderr, "unexpected row count %d\n", n);
    std::fprintf(stderr, "%s", sum == 42 ? " " : "");
    return {fetch, read};
}

double fetchBare(db::Connection &conn, const QString &table)
{
    IAttachment *att = conn.attachment();
    ThrowStatusWrapper st(db::Connection::master()->getStatus());
    QElapsedTimer t;
    t.start();
    ITransaction *tra = att->startTransaction(&st, 0, nullptr);
    const QByteArray sql = ("SELECT ID, NAME, NOTE, QTY, PRICE, AMT, D FROM " + table).toUtf8();
    IStatement *stmt = att->prepare(&st, tra, 0, sql.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata *meta = stmt->getOutputMetadata(&st);
    unsigned off[7], nul[7];
    for (unsigned i = 0; i < 7; ++i) {
        off[i] = meta->getOffset(&st, i);
        nul[i] = meta->getNullOffset(&st, i);
    }
    std::vector<unsigned char> buf(meta->getMessageLength(&st), 0);
    unsigned char *b = buf.data();
    IResultSet *rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
    int64_t sum = 0;
    int n = 0;
    while (rs->fetchNext(&st, b) == IStatus::RESULT_OK) {
        ++n;
        for (unsigned i = 0; i < 7; ++i)
            if (*reinterpret_cast<short *>(b + nul[i]))
                continue;
        int32_t id;
        std::memcpy(&id, b + off[0], 4);
        uint16_t l1, l2;
        std::memcpy(&l1, b + off[1], 2);
        std::memcpy(&l2, b + off[2], 2);
        int64_t q, p, a;
        std::memcpy(&q, b + off[3], 8);
        std::memcpy(&p, b + off[4], 8);
        std::memcpy(&a, b + off[5], 8);
        ISC_DATE d;
        std::memcpy(&d, b + off[6], 4);
        sum += id + l1 + l2 + q + p + a + d;
    }
    rs->close(&st);
    meta->release();
    stmt->free(&st);
    tra->commit(&st);
    const double ms = msSince(t);
    st.dispose();
    if (n != kRows)
        std::fprintf(stderr, "unexpected row count %d\n", n);
    std::fprintf(stderr, "%s", sum == 42 ? " " : "");
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    db::ConnectParams p;
    p.database = dir.filePath("bench.fdb");
    try {
        db::Connection::createDatabase(p, 16384, "UNICODE_FSS");
        db::Connection conn;
        conn.open(p);
        for (int r = 0; r < kRounds; ++r) {
            conn.execute(QStringLiteral("CREATE TABLE OURS%1 %2").arg(r).arg(kColumns));
            conn.execute(QStringLiteral("CREATE TABLE BARE%1 %2").arg(r).arg(kColumns));
        }
        const std::vector<Row> rows = makeRows();

        double insO = 1e18, insB = 1e18;
        for (int r = 0; r < kRounds; ++r) {
            insO = std::min(insO, insertOurs(conn, QStringLiteral("OURS%1").arg(r), rows));
            insB = std::min(insB, insertBare(conn, QStringLiteral("BARE%1").arg(r), rows));
        }
        double fO = 1e18, frO = 1e18, fB = 1e18;
        for (int r = 0; r < 5; ++r) {
            const FetchTimes t = fetchOurs(conn, QStringLiteral("OURS0"));
            fO = std::min(fO, t.fetch);
            frO = std::min(frO, t.read);
            fB = std::min(fB, fetchBare(conn, QStringLiteral("BARE0")));
        }
        conn.close();

        std::printf("rows %d\n", kRows);
        std::printf("insert db::Query      %8.1f ms\n", insO);
        std::printf("insert bare API       %8.1f ms   ratio %.3f\n", insB, insO / insB);
        std::printf("fetch db::Query       %8.1f ms\n", fO);
        std::printf("fetch+read db::Query  %8.1f ms   (read of %d values: %.1f ms)\n", frO, kRows * 7, frO - fO);
        std::printf("fetch bare API        %8.1f ms   ratio %.3f (fetch+read %.3f)\n", fB, fO / fB, frO / fB);
        std::printf("ratio %.3f\n", std::max(insO / insB, fO / fB));
    } catch (const db::Error &e) {
        std::fprintf(stderr, "bench_dataset: %s\n", e.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
