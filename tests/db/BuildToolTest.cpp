// The password hashes stored for operators, and the template builder's handling of scripts.
#include "TemplateBuilder.h"
#include "support/rules/TestEnv.h"

#include "core/PasswordHash.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Both hashes verify although they differ, so the salt has to be recoverable from the stored text
// itself; VerifyPassword gets nothing else.
TEST(PasswordHash, SaltedSlowHashThatOnlyItsPasswordVerifies)
{
    const QString a = HashPassword(QStringLiteral("岚舟!pw_1"));
    const QString b = HashPassword(QStringLiteral("岚舟!pw_1"));
    EXPECT_NE(a, b) << "two hashes of one password must differ by their salt";
    EXPECT_TRUE(a.startsWith("$argon2id$"));
    EXPECT_LE(a.size(), 128);  // fits ZLUSERINFO.USERPASSWORD
    // With ASCII characters only, the length checked above is the same in characters and in bytes.
    for (const QChar c : a)
        EXPECT_LT(c.unicode(), 128);

    EXPECT_TRUE(VerifyPassword(QStringLiteral("岚舟!pw_1"), a));
    EXPECT_TRUE(VerifyPassword(QStringLiteral("岚舟!pw_1"), b));
    // The wrong passwords differ from the right one in a single digit and in letter case only.
    EXPECT_FALSE(VerifyPassword(QStringLiteral("岚舟!pw_2"), a));
    EXPECT_FALSE(VerifyPassword(QStringLiteral("岚舟!PW_1"), a));
}

TEST(PasswordHash, EmptyMalformedOrClearStoredTextNeverVerifies)
{
    // A genuine hash to start from: the shortened, renamed and lengthened variants below each
    // differ from a valid one in a single respect.
    const QString good = HashPassword(QStringLiteral("secret"));
    struct Case { QString plain; QString stored; };
    const std::vector<Case> cases = {
        {QString(), QString()},                         // no hash at all
        {QStringLiteral("secret"), QStringLiteral("secret")},  // a clear-text password left in the column
        {QStringLiteral("secret"), good.left(good.size() - 5)}, // truncated
        {QStringLiteral("secret"), QStringLiteral("$argon2id$garbage")},
        {QStringLiteral("secret"), QString(good).replace("argon2id", "argon2i")},
        {QStringLiteral("secret"), good + QString(200, 'x')},
    };
    // Apart from the first case, the password given is the right one, so the refusal can only come
    // from the stored text.
    for (const auto &c : cases)
        EXPECT_FALSE(VerifyPassword(c.plain, c.stored)) << c.stored.toStdString();
}

using dbtest::runBuilder;

// Returns the full path for the builder's arguments. The name may contain a folder, which the
// caller has to create first, as the print template test does with "reports".
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &text)
{
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return f.fileName();
}

TEST(TemplateBuilder, SplitsStatementsOutsideQuotesAndCommentsAndKnowsSetTerm)
{
    QTemporaryDir dir;
    // Each line sets a trap for the splitter: terminators inside both kinds of comment and inside
    // a string, a doubled quote, an empty statement after ";;", and a procedure body whose
    // semicolons must not end it while "^" is the terminator.
    const QString script = writeFile(dir, "ok.sql",
        "-- a comment; with a terminator\n"
        "CREATE TABLE T (ID INTEGER NOT NULL, S VARCHAR(100), CONSTRAINT PK_T PRIMARY KEY (ID));\n"
        "/* block; comment */ INSERT INTO T VALUES (1, 'a;b');\n"
        "INSERT INTO T VALUES (2, 'it''s; \"quoted\"');;\n"
        "SET TERM ^ ;\n"
        "CREATE PROCEDURE P RETURNS (N INTEGER) AS BEGIN N = 3; SUSPEND; END^\n"
        "SET TERM ; ^\n"
        "INSERT INTO T SELECT N, '岚舟' FROM P;\n");
    const QString out = dir.filePath("out.FDB");
    QString err;
    ASSERT_EQ(runBuilder({out, script}, &err), 0) << err.toStdString();

    db::Connection conn;
    db::ConnectParams p;
    p.database = out;
    conn.open(p);
    db::Query q(conn, "SELECT S FROM T ORDER BY ID");
    q.open();
    // Two rows are inserted directly; the third comes from the procedure, which returns N = 3
    // once, and so proves that it was created whole.
    ASSERT_EQ(q.recordCount(), 3);
    EXPECT_EQ(q.value(0, 0).asString(), QStringLiteral("a;b"));
    EXPECT_EQ(q.value(1, 0).asString(), QStringLiteral("it's; \"quoted\""));
    EXPECT_EQ(q.value(2, 0).asString(), QStringLiteral("岚舟"));
    // Firebird fixes the page size when a database is created, so it is read back from the
    // finished file.
    EXPECT_EQ(conn.scalar("SELECT MON$PAGE_SIZE FROM MON$DATABASE").asInt(), 16384);
}

TEST(TemplateBuilder, AFailureNamesScriptLineAndCauseAndKeepsThePreviousFile)
{
    QTemporaryDir dir;
    const QString good = writeFile(dir, "good.sql", "CREATE TABLE T (ID INTEGER);\n");
    const QString out = dir.filePath("out.FDB");
    ASSERT_EQ(runBuilder({out, good}, nullptr), 0);
    // The lambda's file object is closed before the builder runs again on the same path; the bytes
    // are the reference for every failed build below.
    const QByteArray before = [&] { QFile f(out); f.open(QIODevice::ReadOnly); return f.readAll(); }();

    struct Case { const char *name; QByteArray text; QString expect; };
    const std::vector<Case> cases = {
        {"bad.sql", "CREATE TABLE T (ID INTEGER);\n\nINSERT INTO T (NOPE) VALUES (1);\n", "bad.sql:3"},
        {"dup.sql", "CREATE TABLE T (ID INTEGER);\nCREATE TABLE T (ID INTEGER);\n", "dup.sql:2"},
        {"open.sql", "CREATE TABLE T (ID INTEGER);\nINSERT INTO T VALUES (1)\n", "without a terminator"},
        {"quote.sql", "INSERT INTO T VALUES ('x);\n", "unterminated string"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString script = writeFile(dir, c.name, c.text);
        QString err;
        EXPECT_EQ(runBuilder({out, script}, &err), 1);
        EXPECT_TRUE(err.contains(c.expect)) << err.toStdString();
        // The pattern needs a dot after "out.FDB", so it matches working files named after the
        // output but not the output itself.
        EXPECT_EQ(QDir(dir.path()).entryList({"out.FDB.*"}), QStringList()) << "a half-built file was left";
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before) << "a failed build replaced the previous file";
    }

    // A script that cannot be found ends the same way as one that fails: exit code 1 and its name
    // in the message.
    QString err;
    EXPECT_EQ(runBuilder({out, dir.filePath("missing.sql")}, &err), 1);
    EXPECT_TRUE(err.contains("missing.sql")) << err.toStdString();

    // The database's own message reaches the operator.
    const QString bad = writeFile(dir, "col.sql", "CREATE TABLE T (ID INTEGER);\nINSERT INTO T (NOPE) VALUES (1);\n");
    // The exit code is covered by the loop above; here only the text counts, which must carry both
    // the rejected column and the statement.
    runBuilder({out, bad}, &err);
    EXPECT_TRUE(err.contains("NOPE")) << err.toStdString();
    EXPECT_TRUE(err.contains("INSERT INTO T (NOPE)")) << err.toStdString();
}

TEST(TemplateBuilder, AdminPasswordNeedsExactlyOneAdministrator)
{
    QTemporaryDir dir;
    // The script is valid but inserts no operator, so the option finds no row to give the password
    // to. The build must fail and leave no file.
    const QString none = writeFile(dir, "none.sql",
        "CREATE TABLE ZLUSERINFO (USERCODE VARCHAR(200), USERPASSWORD VARCHAR(128));\n");
    QString err;
    EXPECT_EQ(runBuilder({"--admin-password", dir.filePath("a.FDB"), none}, &err), 1);
    EXPECT_TRUE(err.contains("admin")) << err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("a.FDB")));
}

// Developers and CI may build the same tree at once: two builders of one file must not spoil
// each other's work.
TEST(TemplateBuilder, TwoBuildsOfOneFileAtOnceLeaveACompleteFile)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("lzSale.FDB");
    // The scripts follow the output path in name order, so their two-digit prefixes decide the
    // order in which they run.
    QStringList args = {"--admin-password", out};
    for (const QString &f : QDir(lztest::sourceDir() + "db").entryList({"[0-9][0-9]_*.sql"}, QDir::Files, QDir::Name))
        args << lztest::sourceDir() + "db/" + f;

    // Separate processes, as with two real builds. start() does not wait for the program to end,
    // so both work on the same output path at the same time.
    QProcess a, b;
    a.start(QStringLiteral(LZ_BUILD_DIR "/bin/lzmkdb"), args);
    b.start(QStringLiteral(LZ_BUILD_DIR "/bin/lzmkdb"), args);
    ASSERT_TRUE(a.waitForFinished(120000));
    ASSERT_TRUE(b.waitForFinished(120000));
    EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();
    // Exactly one file may remain, so neither builder leaves a working file behind, whichever of
    // them finished last.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"lzSale.FDB"});

    db::Connection conn;
    db::ConnectParams p;
    p.database = out;
    conn.open(p);
    // Counts the relations that are not the engine's own; a null system flag is taken as 0. A
    // script that adds or drops a table changes this number.
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG,0)=0").asInt(), 44);
    // The administrator of this build has the empty password, yet what is stored is a full hash:
    // an empty stored text would not verify, as the test further up shows.
    EXPECT_TRUE(VerifyPassword(QString(), conn.scalar("SELECT USERPASSWORD FROM ZLUSERINFO").asString()));
}

TEST(TemplateBuilder, LoadsPrintTemplatesByKindAndName)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("reports");
    // The length is passed because the text contains a zero byte, at which a plain C string would
    // end. The 0xff byte is not valid UTF-8, so the comparison below fails if the template is ever
    // treated as text.
    const QByteArray sxch("<report kind=\"0\">\0\xff bytes</report>", 30);
    // The number before the dash becomes TYPE and the rest, without the extension, REPORTNAME:
    // "29-BOM物料单.fr3" gives 29 and "BOM物料单".
    writeFile(dir, "reports/0-销售送货单.fr3", sxch);
    writeFile(dir, "reports/29-BOM物料单.fr3", "<report/>");
    const QString schema = lztest::sourceDir() + "db/10_schema_core.sql";
    const QString out = dir.filePath("t.FDB");
    QString err;
    ASSERT_EQ(runBuilder({"--reports", dir.filePath("reports"), out, schema}, &err), 0) << err.toStdString();

    db::Connection conn;
    db::ConnectParams p;
    p.database = out;
    conn.open(p);
    // Ordering by TYPE fixes which row is which: kind 0 comes first, kind 29 second.
    db::Query q(conn, "SELECT REPORTNAME, ISVISIBLE, REPORTOBJ, ORDERNO, TYPE FROM REPORTS ORDER BY TYPE");
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.value(0, "REPORTNAME").asString(), QStringLiteral("销售送货单"));
    EXPECT_EQ(q.value(0, "TYPE").asInt(), 0);
    EXPECT_TRUE(q.value(0, "ISVISIBLE").asBool());
    EXPECT_EQ(q.value(0, "ORDERNO").asInt(), 1);
    EXPECT_EQ(q.value(0, "REPORTOBJ").asBytes(), sxch);
    EXPECT_EQ(q.value(1, "REPORTNAME").asString(), QStringLiteral("BOM物料单"));
    EXPECT_EQ(q.value(1, "TYPE").asInt(), 29);
    conn.close();

    writeFile(dir, "reports/销售退货单.fr3", "<report/>");  // no kind in the name
    // The two well-named templates are still in the folder, so a single name without a kind is
    // enough to refuse the whole build.
    EXPECT_EQ(runBuilder({"--reports", dir.filePath("reports"), dir.filePath("u.FDB"), schema}, &err), 1);
    EXPECT_TRUE(err.contains("销售退货单.fr3")) << err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("u.FDB")));
}

} // namespace
