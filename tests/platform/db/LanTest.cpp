/*
 * Connects over the network to a server the test starts itself, checks that Chinese text and a
 * full-width decimal come back unchanged, and requires a wrong password or a closed port to fail
 * inside open() as a db::Error.
 */
#include "support/rules/FbServer.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ibase.h>

TEST(Lan, QueriesThroughThePrivateServer)
{
    lztest::FbServer server;
    const db::ConnectParams p = lztest::CreateServedDatabase(server, QStringLiteral("LAN"));

    db::Connection c;
    c.open(p);
    c.execute("CREATE TABLE N (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), AMT NUMERIC(18,4))");
    // 14 digits before the point and 4 after fill NUMERIC(18,4). A detour through a double would
    // show: its steps are about 0.002 wide at this size.
    c.execute("INSERT INTO N VALUES (1, :N, :A)",
              {{"N", QStringLiteral("岚舟")}, {"A", db::Decimal4::fromString(u"12345678901234.5678")}});
    db::Query q(c, "SELECT NAME, AMT FROM N WHERE ID = :ID");
    q.setParam("ID", 1);
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field("NAME").asString(), QStringLiteral("岚舟"));
    EXPECT_EQ(q.field("AMT").asDecimal().toString(), QStringLiteral("12345678901234.5678"));
    q.close();
    c.close();

    // Only the password differs from the parameters that just connected.
    db::ConnectParams wrong = p;
    wrong.password = QStringLiteral("not-it");
    db::Connection w;
    EXPECT_THROW(w.open(wrong), db::Error);
}

TEST(Lan, UnreachableServerFailsAtTheConnection)
{
    // A loopback port nobody listens on: the connection is refused, and the open fails there with
    // a network error, not later nor with anything else.
    db::ConnectParams p;
    p.server = QStringLiteral("127.0.0.1");
    p.port = QStringLiteral("1");
    p.database = QStringLiteral("/nowhere/X.FDB");
    p.password = QStringLiteral("x");
    db::Connection c;
    try {
        c.open(p);
        FAIL() << "connected to nothing";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.isNetwork()) << e.message().toStdString();
        // isNetwork() also holds for a connection lost later; this code pins the failure to the
        // connecting.
        EXPECT_TRUE(e.hasCode(isc_net_connect_err)) << e.message().toStdString();
    }
    EXPECT_FALSE(c.isOpen());
}
