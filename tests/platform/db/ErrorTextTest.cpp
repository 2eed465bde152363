// What the operator reads for a database error: a Chinese line, the common case named, and the
// engine's own text below as the detail. Program errors keep their own words.
#include "DbFixture.h"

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
        {{isc_io_error, isc_already_opened}, "08001",
         "I/O error during \"lock\" operation -Database already opened with engine instance",
         "数据库操作失败：账套文件正被另一个程序使用。"},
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
