// What the operator reads for a database error: a Chinese line, the common case named, and the
// engine's own text below as the detail; the data layer's own errors read the same way. Program
// errors keep their own words.
#include "DbFixture.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <ibase.h>

namespace {

const QString kDetail = QStringLiteral("\n详细信息：");

QString failureOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.isEngineError());
        EXPECT_EQ(QString::fromUtf8(e.what()), e.operatorText());
        return e.operatorText();
    }
    ADD_FAILURE() << "no error";
    return {};
}

} // namespace

// Errors the engine really raises.
TEST_F(DbTest, EngineErrorsReadInChineseWithTheEngineTextBelow)
{
    conn.execute("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(4))");
    conn.execute("INSERT INTO T VALUES (1, 'a')");

    const QString dup = failureOf([&] { conn.execute("INSERT INTO T VALUES (1, 'b')"); });
    EXPECT_TRUE(dup.startsWith("数据库操作失败：数据重复，相同的编号或名称已经存在。" + kDetail)) << dup.toStdString();
    EXPECT_TRUE(dup.contains("violation of PRIMARY or UNIQUE KEY constraint")) << dup.toStdString();

    const QString overflow = failureOf(
        [&] { conn.scalar("SELECT CAST(9223372036854775807 AS BIGINT) + 1 FROM RDB$DATABASE"); });
    EXPECT_TRUE(overflow.startsWith("数据库操作失败：数值超出允许的范围。" + kDetail)) << overflow.toStdString();
    EXPECT_TRUE(overflow.contains("Integer overflow")) << overflow.toStdString();

    const QString longText = failureOf([&] { conn.execute("UPDATE T SET NAME = NAME || 'abcdefghijklmnopqrstuvwxyz'"); });
    EXPECT_TRUE(longText.startsWith("数据库操作失败：文字超出允许的长度。" + kDetail)) << longText.toStdString();

    const QString syntax = failureOf([&] { conn.execute("UPDATE NOWHERE SET X = 1"); });
    EXPECT_TRUE(syntax.startsWith("数据库操作失败。" + kDetail + "Dynamic SQL Error")) << syntax.toStdString();

    // A row another transaction holds: the wait ends in an update conflict.
    db::Connection other;
    other.open(params);
    db::Transaction holding(other);
    other.execute("UPDATE T SET NAME = 'x' WHERE ID = 1");
    const QString held = failureOf([&] { conn.execute("UPDATE T SET NAME = 'y' WHERE ID = 1"); });
    EXPECT_TRUE(held.startsWith("数据库操作失败：数据正被其他操作员同时修改，请稍后再试。" + kDetail))
        << held.toStdString();
    holding.rollback();
}

// The codes as the engine reports them, for the cases a single workstation cannot provoke.
TEST(ErrorText, CommonCasesByTheirCodes)
{
    struct Case
    {
        std::vector<long> codes;
        const char *sqlState;
        const char *engine;
        const char *head;
    } cases[] = {
        {{isc_lock_conflict, isc_concurrent_transaction}, "40001",
         "lock conflict on no wait transaction -concurrent transaction number is 9",
         "数据库操作失败：数据正被其他操作员使用（锁定冲突），请稍后再试。"},
        {{isc_lock_timeout, isc_deadlock}, "40001", "lock time-out on wait transaction",
         "数据库操作失败：数据正被其他操作员使用（锁定冲突），请稍后再试。"},
        {{isc_random}, "HY000", "cannot update erased record",
         "数据库操作失败：该记录已被其他操作员删除，请刷新后再试。"},
        {{isc_network_error, isc_net_read_err}, "08006", "Unable to complete network request to host",
         "数据库操作失败：与数据库的连接已中断，请检查网络或服务器后重新启动软件。"},
        {{isc_att_shutdown}, "08003", "connection shutdown",
         "数据库操作失败：与数据库的连接已中断，请检查网络或服务器后重新启动软件。"},
        {{isc_lost_db_connection}, "HY000", "Connection lost to database",
         "数据库操作失败：与数据库的连接已中断，请检查网络或服务器后重新启动软件。"},
        {{isc_shutdown}, "HY000", "database /data/SET.FDB shutdown",
         "数据库操作失败：与数据库的连接已中断，请检查网络或服务器后重新启动软件。"},
        {{isc_req_sync}, "HY000", "request synchronization error", "数据库操作失败。"},
        {{isc_io_error, isc_already_opened}, "08001",
         "I/O error during \"lock\" operation -Database already opened with engine instance",
         "数据库操作失败：账套文件正被另一个程序使用。"},
        {{isc_login}, "28000",
         "Your user name and password are not defined. Ask your database administrator to set up a Firebird login.",
         "数据库操作失败：服务器拒绝登录：服务器密码不正确，请在服务器设置中核对服务器密码。"},
        {{isc_random}, "HY000", "some other random text", "数据库操作失败。"},
    };
    for (const Case &c : cases) {
        const db::Error e = db::Error::fromEngine(QString::fromUtf8(c.engine), QString::fromLatin1(c.sqlState), c.codes);
        EXPECT_EQ(e.operatorText(), QString::fromUtf8(c.head) + kDetail + QString::fromUtf8(c.engine)) << c.engine;
        EXPECT_EQ(e.message(), QString::fromUtf8(c.engine));
    }

    // The program's own words stay as they are, codes and all (the retry still reads them).
    const db::Error own(QStringLiteral("其他操作员正在同时修改相同的单据，请稍后再试。"), "40001",
                        {isc_update_conflict});
    EXPECT_EQ(QString::fromUtf8(own.what()), own.message());
    EXPECT_TRUE(own.isConflict());
    EXPECT_FALSE(own.isEngineError());
}

// A commit that lost its connection after it was sent may have been stored: it is never called
// failed, and the operator is told to look first. A commit that could not be sent failed.
TEST(ErrorText, ACommitWhoseAnswerWasLostIsNotCalledFailed)
{
    const QString engine = QStringLiteral("Error reading data from the connection.");
    const db::Error lost = db::Error::ofCommit(db::Error::fromEngine(engine, "08006", {isc_network_error, isc_net_read_err}));
    EXPECT_TRUE(lost.isAnswerLost());
    EXPECT_TRUE(lost.isNetwork());
    EXPECT_EQ(lost.message(), engine);
    EXPECT_FALSE(lost.operatorText().contains(QStringLiteral("失败"))) << lost.operatorText().toStdString();
    EXPECT_TRUE(lost.operatorText().contains(QStringLiteral("本次操作可能已经完成"))) << lost.operatorText().toStdString();
    EXPECT_TRUE(lost.operatorText().endsWith(kDetail + engine));

    for (const db::Error &failed :
         {db::Error::fromEngine(engine, "08006", {isc_network_error, isc_net_write_err}),
          db::Error::fromEngine(QStringLiteral("lock time-out on wait transaction"), "40001", {isc_lock_timeout})}) {
        const db::Error marked = db::Error::ofCommit(failed);
        EXPECT_FALSE(marked.isAnswerLost()) << failed.message().toStdString();
        EXPECT_EQ(marked.operatorText(), failed.operatorText());
    }
}

namespace {

db::Error dataLayerFailure(const std::function<void()> &f)
{
    try {
        f();
    } catch (const db::Error &e) {
        return e;
    }
    ADD_FAILURE() << "no error";
    return db::Error(QString());
}

} // namespace

// The data layer's own errors read as the engine's do: a Chinese line for the operator with the
// developer's English below, which message() keeps whole (parameter, field and statement named).
TEST_F(DbTest, DataLayerErrorsReadInChineseWithTheirDetailBelow)
{
    conn.execute("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(200), D DATE, N SMALLINT, "
                 "B VARCHAR(4) CHARACTER SET OCTETS)");
    db::Query ins(conn, "INSERT INTO T (ID, NAME, D, N, B) VALUES (:ID, :NAME, :D, :N, :B)");
    const auto insert = [&](std::vector<std::pair<const char *, db::Value>> values) {
        return [&ins, values] {
            ins.clearParams();
            ins.setParam("ID", 1);
            for (const auto &[name, v] : values)
                ins.setParam(name, v);
            ins.exec();
        };
    };
    db::Query sel(conn, "SELECT ID FROM T WHERE ID = :ID");
    struct Case
    {
        std::function<void()> run;
        QString what;    // the operator's line after "数据库操作失败："
        QString detail;  // contained in message()
    } cases[] = {
        {insert({{"NAME", QString(304, QChar(0x6587))}}), "文字超出允许的长度（304 个字符，最多 200 个字符）",
         "Parameter :NAME: the text is too long (304 characters, at most 200)."},
        {insert({{"ID", QStringLiteral("x1")}}), "“x1”不是有效的数字", "Parameter :ID: \"x1\" is not a number."},
        {insert({{"N", 40000}}), "数值超出允许的范围（40000）", "Parameter :N: 40000 is out of range."},
        {insert({{"D", QStringLiteral("nonsense")}}), "“nonsense”不是有效的日期", "Parameter :D: \"nonsense\" is not a date."},
        {insert({{"B", QByteArray("12345")}}), "数据超出允许的长度（5 个字节，最多 4 个字节）",
         "Parameter :B: 5 bytes are too long, at most 4 fit."},
        {[&] { sel.setParam("NOPE", 1); }, "语句中没有参数“NOPE”", "Unknown parameter \":NOPE\" in: SELECT ID FROM T"},
        {[&] {
             sel.setParam("ID", 1);
             sel.open();
             sel.field("NOPE");
         },
         "查询结果中没有字段“NOPE”", "Field \"NOPE\" not found."},
        {[&] { db::Query(conn, "DELETE FROM T").open(); }, "语句不返回数据行",
         "The statement returns no rows; run it with exec(): DELETE FROM T"},
        {[&] {
             db::Transaction t(conn);
             t.commit();
             t.commit();
         },
         "事务已经结束", "The transaction has already ended."},
    };
    for (const Case &c : cases) {
        const db::Error e = dataLayerFailure(c.run);
        EXPECT_TRUE(e.isDataLayerError()) << c.detail.toStdString();
        EXPECT_FALSE(e.isEngineError());
        EXPECT_TRUE(e.message().contains(c.detail)) << e.message().toStdString();
        EXPECT_EQ(e.operatorText(), "数据库操作失败：" + c.what + "。" + kDetail + e.message());
    }
    // A value's own words are cut in the operator's line; the detail keeps them whole.
    const db::Error longNumber = dataLayerFailure(insert({{"ID", QString(100, QLatin1Char('x'))}}));
    EXPECT_TRUE(longNumber.operatorText().startsWith("数据库操作失败：“" + QString(40, QLatin1Char('x')) + "…”不是有效的数字。"))
        << longNumber.operatorText().toStdString();
    EXPECT_TRUE(longNumber.message().contains(QString(100, QLatin1Char('x'))));
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM T").asInt(), 0);
}
