#include "DbFixture.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include "support/rules/Values.h"

#include <QRegularExpression>

#include <functional>
#include <optional>
#include <stdexcept>


using db::Decimal4;
using db::Query;
using db::Value;

namespace {
using lztest::D;
} // namespace

TEST_F(DbTest, NumericRoundTripIsExact)
{
    conn.execute("CREATE TABLE M (ID INTEGER NOT NULL PRIMARY KEY, AMT NUMERIC(18,4))");
    const Decimal4 values[] = {D("12345678901234.5678"), D("-0.0001"), D("99999999999999.9999"),
                               D("0.0001")};
    Query ins(conn, "INSERT INTO M (ID, AMT) VALUES (:ID, :AMT)");
    int id = 0;
    for (Decimal4 v : values) {
        ins.setParam("id", ++id);
        ins.setParam("AMT", v);
        EXPECT_EQ(ins.exec(), 1);
    }
    Query q(conn, "SELECT ID, AMT FROM M WHERE AMT = :AMT");
    for (Decimal4 v : values) {
        q.setParam("AMT", v);  // found by the exact value as a parameter
        q.open();
        ASSERT_EQ(q.recordCount(), 1) << v.toString().toStdString();
        EXPECT_EQ(q.field("AMT").type(), db::FieldType::Decimal);
        EXPECT_EQ(q.field("AMT").asDecimal(), v);
        EXPECT_EQ(q.fieldDef(1).scale, 4);
    }
    // Text parameters convert exactly as well.
    q.setParam("AMT", QStringLiteral("12345678901234.5678"));
    q.open();
    EXPECT_EQ(q.recordCount(), 1);

    // SUM is exact; Firebird's AVG on NUMERIC truncates, Decimal4 division rounds half to even.
    conn.execute("DELETE FROM M");
    conn.execute("INSERT INTO M VALUES (1, 0.0001)");
    conn.execute("INSERT INTO M VALUES (2, 0.0002)");
    Query agg(conn, "SELECT SUM(AMT) AS S, COUNT(*) AS N, AVG(AMT) AS A FROM M");
    agg.open();
    const Decimal4 sum = agg.field("S").asDecimal();
    EXPECT_EQ(sum, D("0.0003"));
    EXPECT_EQ(sum / Decimal4::fromInt(agg.field("N").asInt()), D("0.0002"));
    EXPECT_EQ(agg.field("A").asDecimal(), D("0.0001"));
}

TEST_F(DbTest, NamedParametersAndLiterals)
{
    conn.execute("CREATE TABLE P (ID INTEGER NOT NULL PRIMARY KEY, A VARCHAR(40), B VARCHAR(40))");
    Query parsed(conn, "SELECT ID FROM P WHERE A = 'x:y' AND B = \"ID\" || :Name -- :notOne\n"
                       " /* :nor_this */ AND (A = :name OR B = :NAME OR ID = :Id)");
    EXPECT_EQ(parsed.paramNames(), QStringList({"Name", "Id"}));

    const QString nasty = QStringLiteral("O'Brien -- ; % :x \"q\" /* c */");
    Query ins(conn, "INSERT INTO P (ID, A, B) VALUES (:ID, :T, :T)");
    ins.setParam(":ID", 1);
    ins.setParam("t", nasty);
    ins.exec();
    Query q(conn, "SELECT ID, A, B, ':lit' AS L FROM P WHERE A = :T AND B = :t AND A LIKE '%O''Brien%'");
    q.setParam("T", nasty);
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field("a").asString(), nasty);
    EXPECT_EQ(q.field("B").asString(), nasty);
    EXPECT_EQ(q.field("L").asString(), QStringLiteral(":lit"));

    // Reused after the first run with new values; the statement stays prepared.
    ins.setParam("ID", 2);
    ins.setParam("T", QStringLiteral("second"));
    EXPECT_EQ(ins.exec(), 1);
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM P").asInt(), 2);
    EXPECT_EQ(conn.scalar("SELECT A FROM P WHERE ID = :ID", {{"ID", 2}}).asString(), "second");

    try {
        q.setParam("missing", 1);
        FAIL() << "unknown parameter accepted";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.message().contains("missing")) << e.message().toStdString();
    }
    // Text longer than the column: a clear error naming the parameter, nothing stored.
    ins.setParam("ID", 3);
    ins.setParam("T", QString(41, QLatin1Char('x')));
    try {
        ins.exec();
        FAIL() << "too long text accepted";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.message().contains(":T")) << e.message().toStdString();
    }
    ins.setParam("T", QString(40, QChar(0x4E2D)));  // 40 Chinese characters fit VARCHAR(40)
    EXPECT_EQ(ins.exec(), 1);

    // A statement with output but no cursor gives its one row through open().
    Query ret(conn, "UPDATE P SET B = :B WHERE ID = :ID RETURNING ID, B");
    ret.setParam("B", QStringLiteral("changed"));
    ret.setParam("ID", 2);
    ret.open();
    ASSERT_EQ(ret.recordCount(), 1);
    EXPECT_EQ(ret.field("B").asString(), QStringLiteral("changed"));
    EXPECT_EQ(conn.execute("UPDATE P SET B = 'x' WHERE ID >= :ID", {{QStringLiteral("ID"), 2}}), 2);
}

TEST_F(DbTest, TypesRoundTrip)
{
    conn.execute("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(20), C CHAR(5), "
                 "D DATE, TM TIME, TS TIMESTAMP, B BOOLEAN, TXT BLOB SUB_TYPE TEXT, BIN BLOB SUB_TYPE 0, "
                 "F DOUBLE PRECISION, S SMALLINT, BI BIGINT, N2 NUMERIC(9,2))");
    QByteArray bin;
    for (int i = 0; i < 256; ++i)
        bin.append(char(i));
    QString longText;
    for (int i = 0; i < 20000; ++i)
        longText += QStringLiteral("岚舟%1;").arg(i);
    const QDate date(2024, 2, 29);
    const QTime time(23, 59, 58, 123);
    const QDateTime ts(QDate(1999, 12, 31), QTime(8, 1, 2));

    Query ins(conn, "INSERT INTO T VALUES (:ID, :V, :C, :D, :TM, :TS, :B, :TXT, :BIN, :F, :S, :BI, :N2)");
    ins.setParam("ID", 1);
    ins.setParam("V", QStringLiteral("中文 text"));
    ins.setParam("C", QStringLiteral("ab"));
    ins.setParam("D", date);
    ins.setParam("TM", time);
    ins.setParam("TS", ts);
    ins.setParam("B", true);
    ins.setParam("TXT", longText);
    ins.setParam("BIN", bin);
    ins.setParam("F", 1.25);
    ins.setParam("S", -7);
    ins.setParam("BI", 9007199254740993LL);
    ins.setParam("N2", D("1.005"));  // half to even at two places: 1.00
    ins.exec();
    ins.setParam("ID", 2);
    ins.clearParams();
    ins.setParam("ID", 2);
    ins.exec();  // every other column null

    EXPECT_EQ(conn.scalar("SELECT MON$PAGE_SIZE FROM MON$DATABASE").asInt(), 16384);
    EXPECT_EQ(conn.scalar("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE").asString().trimmed(),
              QStringLiteral("UNICODE_FSS"));

    Query q(conn, "SELECT * FROM T ORDER BY ID");
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.field("V").asString(), QStringLiteral("中文 text"));
    EXPECT_EQ(q.field("C").asString(), QStringLiteral("ab"));  // CHAR padding trimmed
    EXPECT_EQ(q.field("D").asDate(), date);
    EXPECT_EQ(q.field("TM").asTime(), time);
    EXPECT_EQ(q.field("TS").asDateTime(), ts);
    EXPECT_EQ(q.field("B"), Value(true));
    EXPECT_EQ(q.field("TXT").asString(), longText);
    EXPECT_EQ(q.field("BIN").asBytes(), bin);
    EXPECT_EQ(q.field("F").asDouble(), 1.25);
    EXPECT_EQ(q.field("S"), Value(-7));
    EXPECT_EQ(q.field("BI").asInt(), 9007199254740993LL);
    EXPECT_EQ(q.field("N2").asDecimal(), D("1"));

    const auto type = [&](const char *f) { return q.fieldDef(q.requireField(f)).type; };
    EXPECT_EQ(type("V"), db::FieldType::Text);
    EXPECT_EQ(q.fieldDef(q.requireField("V")).size, 20);
    EXPECT_EQ(type("TXT"), db::FieldType::Text);
    EXPECT_EQ(type("BIN"), db::FieldType::Bytes);
    EXPECT_EQ(type("D"), db::FieldType::Date);
    EXPECT_EQ(type("TS"), db::FieldType::DateTime);
    EXPECT_EQ(type("B"), db::FieldType::Boolean);
    EXPECT_EQ(type("S"), db::FieldType::Integer);
    EXPECT_EQ(type("N2"), db::FieldType::Decimal);
    EXPECT_EQ(type("F"), db::FieldType::Double);

    q.next();
    EXPECT_EQ(q.recNo(), 1);
    for (int c = 1; c < q.fieldCount(); ++c)
        EXPECT_TRUE(q.field(c).isNull()) << q.fieldDef(c).name.toStdString();
    q.next();
    EXPECT_TRUE(q.eof());
}

// Text columns next to each other, with nulls, empty texts and blanks in every position, read
// back exactly: with short rows and with a blob column (which stores rows differently).
TEST_F(DbTest, TextNullsAndBlanksInEveryPosition)
{
    conn.execute("CREATE TABLE TX (ID INTEGER NOT NULL PRIMARY KEY, A VARCHAR(10), B CHAR(4), "
                 "C VARCHAR(200), N NUMERIC(18,4), D VARCHAR(10), M BLOB SUB_TYPE TEXT)");
    const Value null;
    const std::vector<std::vector<Value>> rows = {
        {1, "a", "b", "c", Value(D("1.5")), "d", "m"},
        {2, null, null, null, null, null, null},
        {3, "", "", "", Value(D("0")), "", ""},
        {4, null, " x", QString(200, QChar(0x4E2D)), null, "end ", null},
        {5, " lead", null, "", Value(D("-0.0001")), null, QString(70000, QLatin1Char('z'))},
    };
    Query ins(conn, "INSERT INTO TX VALUES (:ID, :A, :B, :C, :N, :D, :M)");
    for (const auto &r : rows) {
        const char *names[] = {"ID", "A", "B", "C", "N", "D", "M"};
        for (size_t c = 0; c < r.size(); ++c)
            ins.setParam(names[c], r[c]);
        ins.exec();
    }
    // CHAR loses its pad blanks (an empty CHAR reads as empty text); VARCHAR keeps every blank.
    const auto expected = [&](size_t row, size_t col) {
        const Value &v = rows[row][col];
        if (col == 2 && !v.isNull())
            return Value(v.asString().remove(QRegularExpression(QStringLiteral(" +$"))));
        return v;
    };
    for (const char *select : {"SELECT ID, A, B, C, N, D FROM TX ORDER BY ID", "SELECT * FROM TX ORDER BY ID"}) {
        Query q(conn, select);
        q.open();
        ASSERT_EQ(q.recordCount(), int(rows.size()));
        for (int r = 0; r < q.recordCount(); ++r) {
            for (int c = 0; c < q.fieldCount(); ++c) {
                const Value want = expected(size_t(r), size_t(c));
                const Value got = q.value(r, c);
                EXPECT_EQ(got.isNull(), want.isNull()) << select << " row " << r << " col " << c;
                if (c == 4)
                    EXPECT_EQ(got.asDecimal(), want.asDecimal()) << "row " << r;
                else
                    EXPECT_EQ(got.asString(), want.asString()) << select << " row " << r << " col " << c;
            }
        }
    }
}

// A row of more columns than one byte of null flags holds, of every kind a column can have,
// with each column null in some rows and set in others: every value reads back as stored, row
// after row and in any order, with values read before rows were added.
TEST_F(DbTest, EveryKindOfColumnWithNullsAnywhere)
{
    conn.execute("CREATE TABLE W (ID INTEGER NOT NULL PRIMARY KEY, S SMALLINT, I INTEGER, BI BIGINT, "
                 "N4 NUMERIC(4,2), N9 NUMERIC(9,3), N18 NUMERIC(18,4), N182 NUMERIC(18,2), F FLOAT, "
                 "DB DOUBLE PRECISION, D DATE, TM TIME, TS TIMESTAMP, B BOOLEAN, V VARCHAR(10), C CHAR(3), "
                 "O CHAR(4) CHARACTER SET OCTETS, M BLOB SUB_TYPE TEXT)");
    const char *names[] = {"ID", "S",  "I",  "BI", "N4", "N9", "N18", "N182", "F",
                           "DB", "D",  "TM", "TS", "B",  "V",  "C",   "O",    "M"};
    constexpr int cols = 18;
    constexpr int rows = 60;
    const auto value = [](int r, int c) -> Value {
        if (c > 0 && ((r + c) % 4 == 0 || r % 7 == 3))
            return Value();
        switch (c) {
        case 0: return r;
        case 1: return -r;
        case 2: return r * 100003;
        case 3: return (1LL << 40) + r;
        case 4: return Value(Decimal4::fromRaw(-r * 100));
        case 5: return Value(Decimal4::fromRaw(r * 10 + 1000));
        case 6: return Value(Decimal4::fromRaw(r * 12345 - 1));
        case 7: return Value(Decimal4::fromRaw(r * 100 + 900000000000LL));
        case 8: return r * 0.5;
        case 9: return r / 8.0 - 3;
        case 10: return QDate(2024, 1, 1).addDays(r);
        case 11: return QTime(r % 24, r % 60, 7, 250);
        case 12: return QDateTime(QDate(2023, 12, 31).addDays(-r), QTime(23, r % 60));
        case 13: return r % 2 == 0;
        case 14: return QString(r % 11, QChar(0x4E00 + r)).left(10);
        case 15: return QStringLiteral("c%1").arg(r % 10);
        case 16: return QByteArray("o") + QByteArray::number(100 + r);
        default: return QStringLiteral("备注%1").arg(r);
        }
    };
    {
        db::Transaction tr(conn);
        Query ins(conn, "INSERT INTO W VALUES (:ID, :S, :I, :BI, :N4, :N9, :N18, :N182, :F, :DB, :D, :TM, :TS, "
                        ":B, :V, :C, :O, :M)");
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c)
                ins.setParam(names[c], value(r, c));
            ins.exec();
        }
        tr.commit();
    }
    conn.setFetchBatch(7);
    Query q(conn, "SELECT * FROM W ORDER BY ID");
    q.setFetchMode(db::FetchMode::OnDemand);
    q.open();
    const auto check = [&](int r, int c) {
        EXPECT_EQ(q.value(r, c), value(r, c)) << "row " << r << " column " << names[c];
    };
    check(0, 3);
    check(1, 17);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            check(r, c);
    ASSERT_TRUE(q.allFetched());
    for (int r = rows - 1; r >= 0; r -= 3)
        for (int c = cols - 1; c >= 0; c -= 2) {
            check(r, c);
            check(rows - 1 - r, c);
        }
    EXPECT_THROW(q.value(-1, 0), db::Error);
    EXPECT_THROW(q.value(rows, 0), db::Error);
}

TEST_F(DbTest, TransactionsCommitRollbackJoin)
{
    conn.execute("CREATE TABLE X (ID INTEGER NOT NULL PRIMARY KEY)");
    const auto count = [&] { return conn.scalar("SELECT COUNT(*) FROM X").asInt(); };
    {
        db::Transaction tr(conn);
        conn.execute("INSERT INTO X VALUES (1)");
        EXPECT_EQ(count(), 1);  // reads inside see the transaction's own writes
        tr.commit();
    }
    EXPECT_EQ(count(), 1);
    try {
        db::Transaction tr(conn);
        conn.execute("INSERT INTO X VALUES (2)");
        throw std::runtime_error("fail");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(count(), 1);  // rolled back when the exception left the scope

    {   // A joined part that commits: the outer commit stores everything.
        db::Transaction outer(conn);
        conn.execute("INSERT INTO X VALUES (3)");
        {
            db::Transaction inner(conn);
            EXPECT_EQ(inner.handle(), outer.handle());
            conn.execute("INSERT INTO X VALUES (4)");
            inner.commit();
        }
        outer.commit();
    }
    EXPECT_EQ(count(), 3);

    {   // A joined part that leaves without commit poisons the outer one.
        db::Transaction outer(conn);
        conn.execute("INSERT INTO X VALUES (5)");
        {
            db::Transaction inner(conn);
            conn.execute("INSERT INTO X VALUES (6)");
        }
        EXPECT_THROW(outer.commit(), db::Error);
        EXPECT_FALSE(outer.isActive());
    }
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(conn.activeTransaction(), nullptr);

    // withRetry commits its work once.
    db::withRetry(conn, [&] { conn.execute("INSERT INTO X VALUES (7)"); });
    EXPECT_EQ(count(), 4);
}

// A second connection to the same file meets what the first holds: a no-wait transaction fails
// at once on a row or a reservation the other holds, and a reserved table can still be read.
TEST_F(DbTest, NoWaitAndProtectedWriteReservations)
{
    conn.execute("CREATE TABLE TURN (ID INTEGER NOT NULL PRIMARY KEY)");
    conn.execute("CREATE TABLE WORK (ID INTEGER NOT NULL PRIMARY KEY)");
    conn.execute("INSERT INTO TURN VALUES (1)");
    db::Connection other;
    other.open(params);

    const db::TransactionOptions reserve{db::Isolation::ReadCommitted, db::LockWait::NoWait, {"TURN"}};
    db::Transaction held(conn, reserve);
    {   // Another reservation of the same table fails at once, not after the lock time-out.
        try {
            db::Transaction t(other, reserve);
            ADD_FAILURE() << "a second reservation was granted";
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.isConflict()) << e.message().toStdString();
        }
    }
    // Readers never wait on it, and other tables stay free.
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM TURN").asInt(), 1);
    {
        db::Transaction t(other, db::TransactionOptions{db::Isolation::ReadCommitted, db::LockWait::NoWait, {}});
        other.execute("INSERT INTO WORK VALUES (1)");
        t.commit();
    }
    {   // A joined transaction cannot have a reservation of its own.
        EXPECT_THROW(db::Transaction(conn, reserve), std::logic_error);
    }
    held.rollback();
    {
        db::Transaction t(other, reserve);  // free again
        EXPECT_THROW(db::Transaction(conn, db::TransactionOptions{{}, {}, {"TURN; DROP"}}), std::logic_error);
        t.commit();
    }

    {   // Under NoWait an insert that meets another's uncommitted key fails at once as a conflict.
        db::Transaction a(conn);
        conn.execute("INSERT INTO WORK VALUES (2)");
        db::Transaction b(other, db::TransactionOptions{db::Isolation::ReadCommitted, db::LockWait::NoWait, {}});
        try {
            other.execute("INSERT INTO WORK VALUES (2)");
            ADD_FAILURE() << "the held key was inserted twice";
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.isConflict() || e.isDuplicateKey()) << e.message().toStdString();
        }
        other.execute("INSERT INTO WORK VALUES (3)");  // the transaction goes on
        b.commit();
        a.commit();
    }
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM WORK").asInt(), 3);
}

// A transaction that asks for options joins an outer one only where that one runs under them: a
// no-wait save inside a transaction that waits would wait again, with nothing saying so. The
// refusal names both. One that asks for nothing (or for an isolation only) joins any.
TEST_F(DbTest, AJoinedTransactionAskingForOtherOptionsIsRefusedNamingBoth)
{
    db::TransactionOptions noWait;
    noWait.wait = db::LockWait::NoWait;
    noWait.undoOnRollback = false;
    db::TransactionOptions snapshot;
    snapshot.isolation = db::Isolation::Snapshot;
    const char *const plain = "read committed, waiting for locks, undoing on rollback";
    const char *const asked = "read committed, no wait for locks, no undo on rollback";
    const struct
    {
        const char *name;
        std::optional<db::TransactionOptions> outer;  // none: started without options
        std::function<void()> join;
        const char *refusedAs;  // the outer's and the inner's, or nothing when it joins
        const char *outerAs;
    } cases[] = {
        {"no wait inside a plain one", std::nullopt, [&] { db::Transaction t(conn, noWait); t.commit(); }, asked, plain},
        {"plain options inside a no-wait one", noWait,
         [&] { db::Transaction t(conn, db::TransactionOptions{}); t.commit(); }, plain, asked},
        {"a snapshot inside a plain one", std::nullopt, [&] { db::Transaction t(conn, snapshot); t.commit(); },
         "snapshot, waiting for locks, undoing on rollback", plain},
        {"the same options", noWait, [&] { db::Transaction t(conn, noWait); t.commit(); }, nullptr, nullptr},
        {"no options", noWait, [&] { db::Transaction t(conn); t.commit(); }, nullptr, nullptr},
        {"an isolation only", std::nullopt,
         [&] { db::Transaction t(conn, db::Isolation::Snapshot); t.commit(); }, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<db::Transaction> outer;
        if (c.outer)
            outer.emplace(conn, *c.outer);
        else
            outer.emplace(conn);
        try {
            c.join();
            EXPECT_EQ(c.refusedAs, nullptr) << "joined";
        } catch (const std::logic_error &e) {
            ASSERT_NE(c.refusedAs, nullptr) << e.what();
            EXPECT_EQ(std::string(e.what()), std::string("a transaction asking for ") + c.refusedAs +
                                                 " cannot join one running with " + c.outerAs);
        }
        // Refused or not, the outer transaction goes on and commits.
        conn.execute("SELECT 1 FROM RDB$DATABASE");
        EXPECT_NO_THROW(outer->commit());
    }
}

TEST_F(DbTest, OnDemandFetching)
{
    conn.execute("CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
    {
        db::Transaction tr(conn);
        Query ins(conn, "INSERT INTO R VALUES (:ID, :NAME)");
        for (int i = 0; i < 1000; ++i) {
            ins.setParam("ID", i);
            ins.setParam("NAME", QStringLiteral("n%1").arg(i));
            ins.exec();
        }
        tr.commit();
    }
    conn.setFetchBatch(100);
    Query q(conn, "SELECT ID, NAME FROM R ORDER BY ID");
    q.setFetchMode(db::FetchMode::OnDemand);
    SignalCount appended(&q, &db::DataSet::rowsAppended);
    q.open();
    EXPECT_EQ(q.recordCount(), 100);
    EXPECT_FALSE(q.allFetched());
    EXPECT_EQ(q.value(450, "NAME").asString(), QStringLiteral("n450"));  // reading beyond fetches
    EXPECT_GE(q.recordCount(), 451);
    EXPECT_LT(q.recordCount(), 1000);
    EXPECT_GE(appended.count(), 1);
    EXPECT_EQ(q.fetchMore(10), 10);
    q.last();
    EXPECT_TRUE(q.allFetched());
    EXPECT_EQ(q.recordCount(), 1000);
    EXPECT_EQ(q.field("ID").asInt(), 999);

    // Cursor walk over a partly fetched set sees every row once.
    q.open();
    int n = 0;
    for (q.first(); !q.eof(); q.next())
        EXPECT_EQ(q.field("ID").asInt(), n++);
    EXPECT_EQ(n, 1000);

    // Inside a transaction everything is read before the transaction can end.
    {
        db::Transaction tr(conn);
        q.open();
        EXPECT_TRUE(q.allFetched());
        EXPECT_EQ(q.recordCount(), 1000);
        tr.commit();
    }
    EXPECT_EQ(q.value(999, 0).asInt(), 999);

    // Closing the connection releases an open cursor; fetched rows stay readable.
    Query q2(conn, "SELECT ID FROM R ORDER BY ID");
    q2.setFetchMode(db::FetchMode::OnDemand);
    q2.open();
    conn.close();
    EXPECT_TRUE(q2.allFetched());
    EXPECT_EQ(q2.value(99, 0).asInt(), 99);
}

TEST_F(DbTest, CalculatedFieldsFormatsAndLocate)
{
    conn.execute("CREATE TABLE L (ID INTEGER NOT NULL PRIMARY KEY, QTY NUMERIC(18,4), PRICE NUMERIC(18,4), "
                 "CODE VARCHAR(10))");
    conn.execute("INSERT INTO L VALUES (1, 2.5, 1.1, 'A01')");
    conn.execute("INSERT INTO L VALUES (2, 3, 0.3333, 'B02')");
    Query q(conn, "SELECT ID, QTY, PRICE, CODE FROM L ORDER BY ID");
    q.addCalcField("Amount", db::FieldType::Decimal, [](const db::DataSet &ds, int row) {
        return Value(ds.value(row, "QTY").asDecimal() * ds.value(row, "PRICE").asDecimal());
    });
    q.setDisplayFormat("AMOUNT", "#,##0.00");
    q.open();
    EXPECT_EQ(q.fieldCount(), 5);
    EXPECT_TRUE(q.fieldDef(4).calculated);
    EXPECT_EQ(q.fieldDef(4).displayFormat, QStringLiteral("#,##0.00"));
    EXPECT_EQ(q.value(0, "amount").asDecimal(), D("2.75"));
    EXPECT_EQ(q.value(1, "AMOUNT").asDecimal(), D("0.9999"));
    EXPECT_EQ(q.fieldIndex("code"), 3);
    EXPECT_EQ(q.fieldIndex("nope"), -1);
    EXPECT_THROW(q.requireField("nope"), db::Error);

    EXPECT_TRUE(q.locate("CODE", Value(" B02 ")));
    EXPECT_EQ(q.recNo(), 1);
    EXPECT_TRUE(q.locate("QTY", Value(3)));
    EXPECT_EQ(q.recNo(), 1);
    EXPECT_FALSE(q.locate("CODE", Value("b02")));

    // The calculated field and the format survive reopening.
    q.close();
    q.open();
    EXPECT_EQ(q.value(0, "AMOUNT").asDecimal(), D("2.75"));
    EXPECT_EQ(q.fieldDef(q.requireField("AMOUNT")).displayFormat, QStringLiteral("#,##0.00"));
}

TEST_F(DbTest, RowsShownInAnotherOrder)
{
    conn.execute("CREATE TABLE O (ID INTEGER NOT NULL PRIMARY KEY, CODE VARCHAR(10))");
    for (int i = 0; i < 5; ++i)
        conn.execute(QStringLiteral("INSERT INTO O VALUES (%1, 'C%1')").arg(i));
    conn.setFetchBatch(4);
    Query q(conn, "SELECT ID, CODE FROM O ORDER BY ID");
    q.setFetchMode(db::FetchMode::OnDemand);
    q.addCalcField("TWICE", db::FieldType::Integer,
                   [](const db::DataSet &ds, int row) { return Value(ds.value(row, "ID").asInt() * 2); });
    q.open();
    ASSERT_EQ(q.recordCount(), 4);
    auto ids = [&] {
        QList<int> out;
        for (int r = 0; r < q.recordCount(); ++r)
            out << q.value(r, "ID").asInt();
        return out;
    };
    // A place for each row fetched, each row once.
    EXPECT_THROW(q.setRowOrder({2, 0}), std::logic_error);
    EXPECT_THROW(q.setRowOrder({2, 0, 1, 2}), std::logic_error);
    EXPECT_THROW(q.setRowOrder({2, 0, 1, 4}), std::logic_error);
    SignalCount reset(&q, &db::DataSet::rowsReset);
    q.setRowOrder({2, 0, 3, 1});
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(ids(), (QList<int>{2, 0, 3, 1}));
    EXPECT_EQ(q.value(0, "TWICE").asInt(), 4);  // calculated fields read the row shown
    EXPECT_EQ(q.value(0, "CODE").asString(), QStringLiteral("C2"));
    // Rows fetched later follow as they come; opening again shows the rows as fetched.
    q.fetchAll();
    EXPECT_EQ(ids(), (QList<int>{2, 0, 3, 1, 4}));
    q.open();
    q.fetchAll();
    EXPECT_EQ(ids(), (QList<int>{0, 1, 2, 3, 4}));
}

TEST_F(DbTest, ErrorsCarryCodes)
{
    conn.execute("CREATE TABLE K (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER)");
    conn.execute("INSERT INTO K VALUES (1, 0)");
    try {
        conn.execute("INSERT INTO K VALUES (1, 0)");
        FAIL();
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.isDuplicateKey()) << e.message().toStdString();
        EXPECT_FALSE(e.isConflict());
        EXPECT_EQ(e.sqlState(), QStringLiteral("23000"));
    }
    try {
        // A 64-bit sum stops instead of wrapping.
        conn.scalar("SELECT SUM(X) FROM (SELECT CAST(900000000000000 AS NUMERIC(18,4)) X FROM RDB$DATABASE "
                    "UNION ALL SELECT CAST(900000000000000 AS NUMERIC(18,4)) FROM RDB$DATABASE)");
        FAIL();
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.isOverflow()) << e.message().toStdString();
        EXPECT_FALSE(e.isDuplicateKey());
        EXPECT_EQ(e.sqlState(), QStringLiteral("22003"));
    }
    try {
        Query bad(conn, "SELEC 1 FROM RDB$DATABASE");
        bad.open();
        FAIL();
    } catch (const db::Error &e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("42000"));
        EXPECT_TRUE(e.message().contains("Token unknown")) << e.message().toStdString();
        EXPECT_FALSE(e.gdsCodes().empty());
    }
    db::Connection missing;
    db::ConnectParams mp = params;
    mp.database = dir.filePath("no-such.fdb");
    EXPECT_THROW(missing.open(mp), db::Error);
    EXPECT_FALSE(missing.isOpen());

    // Two connections update the same row: the second fails after the lock time-out.
    db::Connection other;
    other.open(params);
    db::Transaction tr(conn);
    conn.execute("UPDATE K SET V = 1 WHERE ID = 1");
    try {
        other.execute("UPDATE K SET V = 2 WHERE ID = 1");
        FAIL() << "concurrent update went through";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.isConflict()) << e.message().toStdString();
    }
    tr.commit();
    EXPECT_EQ(other.scalar("SELECT V FROM K WHERE ID = 1").asInt(), 1);
}

TEST_F(DbTest, TextParametersTellHowManyCharactersTheyTake)
{
    conn.execute("CREATE TABLE L (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30), CODE CHAR(5), "
                 "RAW VARCHAR(8) CHARACTER SET OCTETS, NOTE VARCHAR(200) CHARACTER SET UTF8)");
    Query q(conn, "SELECT ID FROM L WHERE NAME = :N AND CODE = :C AND RAW = :R AND ID = :ID "
                  "AND (NOTE = :X OR NAME = :X)");
    EXPECT_EQ(q.paramMaxChars("N"), 30);
    EXPECT_EQ(q.paramMaxChars(":c"), 5);
    EXPECT_EQ(q.paramMaxChars("R"), 0);    // bytes, not text
    EXPECT_EQ(q.paramMaxChars("ID"), 0);
    EXPECT_EQ(q.paramMaxChars("X"), 30);   // the least of where it appears
    EXPECT_THROW(q.paramMaxChars("NOPE"), db::Error);
    // Only prepared: the statement runs as before, and a text of that length is taken.
    q.setParam("N", QString(30, QChar(0x4E2D)));
    q.setParam("C", "a");
    q.setParam("R", QByteArray("r"));
    q.setParam("ID", 1);
    q.setParam("X", "x");
    q.open();
    EXPECT_EQ(q.recordCount(), 0);
}
