// The stock view's list: every stock row is listed with its value cost × quantity computed
// exactly, rows worth far more than the database's own product could hold included, so no single
// row empties the list.
#include "inventory/rules/StockView.h"

#include "support/rules/TestEnv.h"
#include "support/rules/Values.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>

namespace {

using lztest::DValue;

TEST(StockViewList, ValuesAreExactForEveryRowHoweverLarge)
{
    lztest::TempAppDir app;
    db::ConnectParams p;
    p.database = app.makeAccountSet("STOCKVIEW");
    db::Connection conn;
    conn.open(p);

    const struct
    {
        const char *code, *qty, *price;
        const char *value;  // nullptr: no value
    } cases[] = {
        {"S1", "3", "2.5", "7.5"},
        {"S2", "-3", "2.5", "-7.5"},
        // Worth more than 92 billion: the database's product of two four-place numbers overflows.
        {"S3", "99999999", "99999", "9999899900001"},
        {"S4", "100000000", "1000", "100000000000"},
        {"S5", "99999999999999.9999", "1", "99999999999999.9999"},
        {"S6", "92233720.3685", "10000000", "922337203685000"},
        // Four places, rounded half to even.
        {"S7", "0.5", "1.2345", "0.6172"},
        {"S8", "0.5", "1.2335", "0.6168"},
        {"S9", "0.0001", "0.0001", "0"},
        // A missing cost or quantity counts as 0.
        {"SA", "5", nullptr, "0"},
        {"SB", nullptr, "5", "0"},
        // Beyond the range of the program's numbers: no value, the row still listed.
        {"SC", "99999999999999.9999", "99999999", nullptr},
    };
    for (const auto &c : cases) {
        conn.execute("INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES (:c, :c)", {{"c", QString(c.code)}});
        conn.execute("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY, SPPRICE) VALUES ('主仓', :c, :q, :p)",
                     {{"c", QString(c.code)}, {"q", DValue(c.qty)}, {"p", DValue(c.price)}});
    }

    db::Query q(conn, stockview::StockListSql());
    stockview::AddStockValueField(q);
    q.open();
    ASSERT_EQ(q.recordCount(), int(std::size(cases)));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(q.locate("SPCODE", QString(c.code)));
        const db::Value v = q.field("SPMONEY");
        if (!c.value) {
            EXPECT_TRUE(v.isNull());
            continue;
        }
        ASSERT_FALSE(v.isNull());
        EXPECT_EQ(v.asDecimal(), DValue(c.value).asDecimal());
    }
    // The field stays with the list when it is loaded again.
    q.close();
    q.open();
    ASSERT_TRUE(q.locate("SPCODE", QString("S3")));
    EXPECT_EQ(q.field("SPMONEY").asDecimal(), DValue("9999899900001").asDecimal());
}

} // namespace
