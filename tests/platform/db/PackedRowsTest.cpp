#include "DbFixture.h"

#include "platform/db/PackedRows.h"
#include "platform/db/Query.h"

using db::PackedRows;

// Records packed into the few long parameters come back out of the block one by one and in order,
// whatever chunk and execution they fell into: texts whole (Chinese included), an empty field NULL
// only where the block reads it so, the block's own parameters beside the chunks.
TEST_F(DbTest, PackedRowsComeBackInOrderAcrossChunksAndExecutions)
{
    PackedRows rows;
    const int n = 3000;  // about 300 KB: more than the eight chunks of one execution
    for (int i = 0; i < n; ++i) {
        rows.field(QString::number(i));
        rows.field(QStringLiteral("商品%1").arg(i) + QString(60, QLatin1Char('x')));
        rows.field(i % 3 == 0 ? QString() : QStringLiteral("%1.25").arg(i));
        rows.field(QString());
        rows.endRecord();
    }
    ASSERT_EQ(rows.records(), n);
    ASSERT_GT(rows.runs(), 1);

    const QString text = QStringLiteral("VARCHAR(200) CHARACTER SET UNICODE_FSS");
    db::Query q(conn, PackedRows::block(
                          QStringLiteral("P INTEGER = :P"),
                          QStringLiteral("RETURNS (I INTEGER, T ") + text +
                              QStringLiteral(", N NUMERIC(18,4), E VARCHAR(10), R INTEGER)"),
                          QString(), QString(),
                          PackedRows::read(QStringLiteral("I"), QStringLiteral("INTEGER")) +
                              PackedRows::read(QStringLiteral("T"), text) +
                              PackedRows::read(QStringLiteral("N"), QStringLiteral("NUMERIC(18,4)"), true) +
                              PackedRows::read(QStringLiteral("E"), QStringLiteral("VARCHAR(10)")) +
                              QStringLiteral("R = :P; SUSPEND;"),
                          QString()));
    int next = 0;
    for (int run = 0; run < rows.runs(); ++run) {
        rows.bind(q, run);
        q.setParam("P", run);
        q.open();
        for (int r = 0; r < q.recordCount(); ++r, ++next) {
            SCOPED_TRACE(next);
            ASSERT_EQ(q.value(r, "I").asInt(), next);
            EXPECT_EQ(q.value(r, "T").asString(), QStringLiteral("商品%1").arg(next) + QString(60, QLatin1Char('x')));
            if (next % 3 == 0)
                EXPECT_TRUE(q.value(r, "N").isNull());
            else
                EXPECT_EQ(q.value(r, "N").asDecimal(), db::Decimal4::fromString(QStringLiteral("%1.25").arg(next)));
            EXPECT_FALSE(q.value(r, "E").isNull());
            EXPECT_EQ(q.value(r, "E").asString(), QString());
            EXPECT_EQ(q.value(r, "R").asInt(), run);
        }
        q.close();
    }
    EXPECT_EQ(next, n);
}
