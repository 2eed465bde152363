// The side connections a window keeps beside the data module's: opened on the database they are
// asked for, let go of all at once while a hold lives (also when holds nest), and open again at
// their next use once the last hold ended.
#include "DbFixture.h"

#include "platform/db/SideConnection.h"

namespace {

class SideConnectionTest : public DbTest
{
protected:
    // The attachments to the test database but `conn`.
    int others()
    {
        return int(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 "
                                              "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION"))
                       .asInt());
    }
    // A new read of the monitoring tables: the shared read transaction keeps its first look.
    int othersNow()
    {
        conn.close();
        conn.open(params);
        return others();
    }
};

TEST_F(SideConnectionTest, AHoldLetsGoOfEveryOneAndTheyOpenAgainAfterTheLast)
{
    db::SideConnection a, b;
    db::Connection &first = a.openOn(params);
    EXPECT_EQ(&a.openOn(params), &first);   // kept open, not opened again
    b.openOn(params);
    EXPECT_EQ(othersNow(), 2);

    {
        db::SideConnection::Hold outer;
        EXPECT_FALSE(a.isOpen());
        EXPECT_FALSE(b.isOpen());
        EXPECT_EQ(othersNow(), 0);
        {
            db::SideConnection::Hold inner;
            EXPECT_THROW(a.openOn(params), db::Error);
        }
        // The outer hold still lives: nothing opens.
        EXPECT_THROW(b.openOn(params), db::Error);
        EXPECT_FALSE(b.isOpen());
        EXPECT_EQ(othersNow(), 0);
    }

    // Asked again, each opens on the database it is asked for.
    EXPECT_EQ(a.openOn(params).scalar(QStringLiteral("SELECT 7 FROM RDB$DATABASE")).asInt(), 7);
    EXPECT_EQ(othersNow(), 1);
    db::ConnectParams other = params;
    other.database = dir.filePath(QStringLiteral("other.fdb"));
    db::Connection::createDatabase(other, 16384, QStringLiteral("UNICODE_FSS"));
    b.openOn(other);
    EXPECT_EQ(b.openOn(other).params().database, other.database);
    EXPECT_EQ(othersNow(), 1);
}

} // namespace
