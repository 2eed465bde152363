// Renames of goods codes, partner codes and warehouse names: every table that stores the key is
// rewritten in one transaction, an existing target is refused, and any failure leaves all as it was.
#include "LogicFixture.h"

#include "masterdata/GoodsLogic.h"
#include "masterdata/PartnerLogic.h"
#include "masterdata/WarehouseLogic.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <functional>
#include <set>

using namespace masterdata;

namespace {

// Puts the goods, partner and warehouse renames through the same tests, driven by a table that
// gives each kind its master column, referring columns, rename function and refusal message. A
// typical test seeds one row per place that stores the key, calls the rename, and compares row
// counts under the old and new key with the expected or earlier ones. The kinds run one after
// another in the same database, so rows of earlier kinds are still there; seed tags contain the
// kind's name to keep their made-up keys apart.
struct Kind
{
    const char *what;
    KeyColumn master;
    std::function<const std::vector<KeyColumn> &()> refs;
    // Returns true after a rename and false for a blank target; refusals and database errors
    // arrive as exceptions.
    std::function<bool(db::Connection &, const QString &, const QString &)> rename;
    QString taken;
    // Key columns of the schema that hold this kind of key.
    std::vector<const char *> schemaColumns;
};

// The order matters: the collision test picks its kinds by index. The list lives for the whole
// run, so references to its elements stay valid.
const std::vector<Kind> &kinds()
{
    static const std::vector<Kind> k = {
        {"goods", {"ZLSPINFO", "SPCODE"}, GoodsCodeColumns, RenameGoodsCode, kGoodsRenameTaken,
         {"SPCODE"}},
        {"partner", {"ZLCUSTOM", "CUSCODE"}, PartnerCodeColumns, RenamePartnerCode,
         kPartnerRenameTaken, {"CUSCODE"}},
        {"warehouse", {"ZLCKINFO", "CKNAME"}, WarehouseNameColumns, RenameWarehouse,
         kWarehouseRenameTaken, {"CKNAME", "INCK", "OUTCK"}},
    };
    return k;
}

// Old-key and new-key row counts of every place the kind stores its key, master last.
using Counts = std::vector<std::pair<int64_t, int64_t>>;

} // namespace

class RenameTest : public LogicTest
{
protected:
    // The running number in the tag gives each listed column its own row, even if one table is
    // listed for two columns.
    void seedAll(const Kind &k, const QString &key)
    {
        seed(k.master, key, "M");
        int i = 0;
        for (const KeyColumn &r : k.refs())
            seed(r, key, QString::fromLatin1(k.what) + QString::number(++i));
    }
    // Each pair is (rows under old key, rows under new key). The master comes last so that tests
    // can reach it with back() or drop it with pop_back().
    Counts counts(const Kind &k, const QString &oldKey, const QString &newKey)
    {
        Counts c;
        for (const KeyColumn &r : k.refs())
            c.emplace_back(count(r, oldKey), count(r, newKey));
        c.emplace_back(count(k.master, oldKey), count(k.master, newKey));
        return c;
    }
    // Matches only a state with one row per place: (1, 0) everywhere before a rename, (0, 1)
    // everywhere after it.
    static Counts allAt(const Kind &k, bool atNew)
    {
        return Counts(k.refs().size() + 1, atNew ? std::make_pair(0, 1) : std::make_pair(1, 0));
    }
};

TEST_F(RenameTest, ListsCoverEveryKeyColumnOfTheSchema)
{
    for (const Kind &k : kinds()) {
        SCOPED_TRACE(k.what);
        std::set<std::pair<QString, QString>> listed;
        for (const KeyColumn &r : k.refs())
            listed.emplace(r.table, r.column);
        listed.emplace(k.master.table, k.master.column);
        for (const char *col : k.schemaColumns) {
            // Asks the Firebird system tables which real tables have the column, leaving out views
            // and system tables. A table added to the schema but not to the rename list is thus
            // caught. TRIM removes the padding of the stored names.
            db::Query q(conn, "SELECT TRIM(f.RDB$RELATION_NAME) FROM RDB$RELATION_FIELDS f JOIN "
                              "RDB$RELATIONS r ON r.RDB$RELATION_NAME=f.RDB$RELATION_NAME WHERE "
                              "f.RDB$FIELD_NAME=:c AND r.RDB$VIEW_BLR IS NULL AND "
                              "COALESCE(r.RDB$SYSTEM_FLAG, 0)=0");
            q.setParam("c", QString::fromLatin1(col));
            q.open();
            // Without this, a column name that no table has would skip the loop and pass
            // unnoticed.
            ASSERT_GT(q.recordCount(), 0);
            for (int i = 0; i < q.recordCount(); ++i)
                EXPECT_TRUE(listed.count({q.value(i, 0).asString(), QString::fromLatin1(col)}))
                    << q.value(i, 0).asString().toStdString() << "." << col << " is not renamed";
        }
    }
}

TEST_F(RenameTest, RewritesEveryTableThatStoresTheKey)
{
    for (const Kind &k : kinds()) {
        SCOPED_TRACE(k.what);
        seedAll(k, "OLD");
        seed(k.refs().front(), "OTHER", QString::fromLatin1(k.what) + "X");   // a row of another key stays as it is
        // Confirms the seeding first, so that the counts after the rename prove rows moved.
        ASSERT_EQ(counts(k, "OLD", "NEW"), allAt(k, false));
        EXPECT_TRUE(k.rename(conn, " OLD ", "  NEW  "));   // both sides trimmed
        EXPECT_EQ(counts(k, "OLD", "NEW"), allAt(k, true));
        EXPECT_EQ(count(k.refs().front(), "OTHER"), 1);
    }
}

TEST_F(RenameTest, RefusedOrBlankTargetChangesNothing)
{
    for (const Kind &k : kinds()) {
        SCOPED_TRACE(k.what);
        seedAll(k, "OLD");
        // The target exists only in the master table, so the refusal has to come from there.
        seed(k.master, "TAKEN", "T");
        try {
            k.rename(conn, "OLD", " TAKEN ");
            ADD_FAILURE() << "renamed onto an existing key";
        } catch (const InputError &e) {
            EXPECT_EQ(e.message(), k.taken);
        }
        EXPECT_FALSE(k.rename(conn, "OLD", "   "));
        // The master holds both keys, one row each; the referring tables, checked next without it,
        // must all still be at (1, 0).
        EXPECT_EQ(counts(k, "OLD", "TAKEN").back(), std::make_pair(int64_t(1), int64_t(1)));
        Counts c = counts(k, "OLD", "TAKEN");
        c.pop_back();
        EXPECT_EQ(c, Counts(k.refs().size(), {1, 0}));
    }
}

TEST_F(RenameTest, VanishedRecordRollsBackTheReferences)
{
    for (const Kind &k : kinds()) {
        SCOPED_TRACE(k.what);
        seedAll(k, "OLD");
        // Leaves referring rows whose master row is gone, so a rename has references to rewrite
        // but no record to move.
        exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(k.master.table)));
        try {
            k.rename(conn, "OLD", "NEW");
            ADD_FAILURE() << "renamed a record that is gone";
        } catch (const InputError &e) {
            EXPECT_EQ(e.message(), kRecordGone);
        }
        EXPECT_EQ(count(k.refs().back(), "OLD"), 1);
        EXPECT_EQ(count(k.refs().back(), "NEW"), 0);
    }
}

// A key collision in one referring table (customer prices or stock rows left by a record
// deleted earlier) fails the rename after the other tables were already rewritten.
TEST_F(RenameTest, KeyCollisionInOneTableLeavesEverythingUnchanged)
{
    struct Collision
    {
        const Kind &kind;
        const char *sql;   // a pair of rows that the rewrite of OLD makes collide
    };
    // Take goods: the rows (KX, OLD) and (KX, NEW) are distinct until OLD becomes NEW, then both
    // read (KX, NEW). RDB$DATABASE has a single row, so each SELECT yields exactly one.
    const std::vector<Collision> cases = {
        {kinds()[0], "INSERT INTO CUSTOMPRICE (CUSCODE, SPCODE) SELECT 'KX', 'OLD' FROM RDB$DATABASE "
                     "UNION ALL SELECT 'KX', 'NEW' FROM RDB$DATABASE"},
        {kinds()[1], "INSERT INTO CUSTOMPRICE (CUSCODE, SPCODE) SELECT 'OLD', 'SX' FROM RDB$DATABASE "
                     "UNION ALL SELECT 'NEW', 'SX' FROM RDB$DATABASE"},
        {kinds()[2], "INSERT INTO STOCKINFO (CKNAME, SPCODE) SELECT 'OLD', 'SX' FROM RDB$DATABASE "
                     "UNION ALL SELECT 'NEW', 'SX' FROM RDB$DATABASE"},
    };
    for (const Collision &c : cases) {
        SCOPED_TRACE(c.kind.what);
        seedAll(c.kind, "OLD");
        exec(c.sql);
        // The extra pair breaks the one-row pattern, for instance (2, 1) for goods in CUSTOMPRICE,
        // so a snapshot is compared instead of allAt.
        const Counts before = counts(c.kind, "OLD", "NEW");
        try {
            c.kind.rename(conn, "OLD", "NEW");
            ADD_FAILURE() << "rename went through a key collision";
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.isDuplicateKey()) << e.message().toStdString();
        }
        EXPECT_EQ(counts(c.kind, "OLD", "NEW"), before);
        EXPECT_EQ(count(c.kind.master, "OLD"), 1);
    }
}

TEST_F(RenameTest, RowLockedElsewhereFailsWithinTheLockTimeOutAndChangesNothing)
{
    for (const Kind &k : kinds()) {
        SCOPED_TRACE(k.what);
        seedAll(k, "OLD");
        const KeyColumn last = k.refs().back();
        db::Connection other;
        other.open(params);
        auto holder = std::make_unique<db::Transaction>(other);
        // Setting the column to itself changes no data but locks the row for as long as the holder
        // transaction stays open.
        other.execute(QStringLiteral("UPDATE %1 SET %2=%2 WHERE %2='OLD'")
                          .arg(QLatin1String(last.table), QLatin1String(last.column)));
        const Counts before = counts(k, "OLD", "NEW");
        try {
            k.rename(conn, "OLD", "NEW");
            ADD_FAILURE() << "rename went through a held lock";
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.isConflict()) << e.message().toStdString();
        }
        EXPECT_EQ(counts(k, "OLD", "NEW"), before);
        holder.reset();   // rolled back: the lock is gone
        // The same rename on the same connection now succeeds, so the failed attempt left nothing
        // behind that blocks it.
        EXPECT_TRUE(k.rename(conn, "OLD", "NEW"));
        EXPECT_EQ(counts(k, "OLD", "NEW"), allAt(k, true));
        other.close();
    }
}

TEST_F(RenameTest, QuotesCommentsAndWildcardsAreOrdinaryText)
{
    // If pasted into SQL, the quote would end the literal and the rest would run as a statement;
    // as a bound value it is just a key.
    const QString odd = QStringLiteral("A'; DELETE FROM ZLSPINFO; -- %");
    for (const Kind &k : kinds()) {
        SCOPED_TRACE(k.what);
        seedAll(k, "AB");
        seed(k.master, "A%", "W");   // "%" must not match "AB" as a wildcard would
        EXPECT_TRUE(k.rename(conn, "AB", odd));
        EXPECT_EQ(counts(k, "AB", odd), allAt(k, true));
        EXPECT_EQ(count(k.master, "A%"), 1);
        // Uses the odd text as the old key too, so both sides of the rename are covered.
        EXPECT_TRUE(k.rename(conn, odd, "O'Brien"));
        EXPECT_EQ(counts(k, odd, "O'Brien"), allAt(k, true));
    }
}
