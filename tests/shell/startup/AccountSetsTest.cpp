// The catalogue and the set files without a window: name rules, create, list, delete, password.
#include "StartupFixture.h"

#include "shell/AccountSets.h"

#include <QFile>
#include <QFileInfo>

using namespace shell;

// Covers two stores that have to agree: the .FDB files in the data directory and the rows of
// MUTILDBTABLE, read through cat. The fixture tests call the account-set functions directly and
// then look at the files, the rows or both, because a refused or failed call must leave them as
// they were. The table of name rules needs neither store and runs as a plain TEST without the
// fixture.
class AccountSetsTest : public StartupTest
{
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        db::ConnectParams p;
        p.database = app->dataDir() + kCatalogueFile;
        cat.open(p);
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the catalogue connection is closed before the base fixture is
        // taken down.
        cat.close();
        StartupTest::TearDown();
    }
    // Counts the table directly rather than through ListAccountSets, so a row which the list left
    // out would still be noticed.
    int rows() { return int(cat.scalar("SELECT COUNT(*) FROM MUTILDBTABLE").asInt()); }

    db::Connection cat;
};

TEST(AccountSetNames, Rules)
{
    // The length limit is inclusive: 64 characters pass and 65 fail. Blanks and single dots are
    // fine inside a name, but not a blank at either end, a leading dot or two dots in a row.
    const struct { QString name; bool ok; } cases[] = {
        {"Shop", true},           {"门店 2024", true},   {"a-b_c.d", true},
        {QString(64, 'x'), true}, {QString(65, 'x'), false},
        {"", false},              {" Shop", false},     {"Shop ", false},
        {"../evil", false},       {"a..b", false},      {".hidden", false},
        {"a/b", false},           {"a\\b", false},      {"C:x", false},
        {"a*b", false},           {"a\"b", false},      {"a\tb", false},
        {QString("a") + QChar(0x200B) + "b", false},   // zero-width space
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsValidSetName(c.name), c.ok) << c.name.toStdString();
}

TEST_F(AccountSetsTest, NewNameChecksIgnoreLetterCase)
{
    app->makeAccountSet("Shop");
    const QString dir = app->dataDir();
    EXPECT_EQ(CheckNewSetName(dir, "  "), NewSetNameCheck::Empty);
    // The reserved name includes the extension. Without it, as in the next check, the name is
    // refused only because it matches a file on disk.
    EXPECT_EQ(CheckNewSetName(dir, "lzsale.fdb"), NewSetNameCheck::Reserved);
    EXPECT_EQ(CheckNewSetName(dir, "LZSALE"), NewSetNameCheck::Exists);   // the template's file
    EXPECT_EQ(CheckNewSetName(dir, "mutildb"), NewSetNameCheck::Exists);  // the catalogue's file
    EXPECT_EQ(CheckNewSetName(dir, "SHOP"), NewSetNameCheck::Exists);
    EXPECT_EQ(CheckNewSetName(dir, "../Shop2"), NewSetNameCheck::Invalid);
    EXPECT_EQ(CheckNewSetName(dir, "Shop2"), NewSetNameCheck::Ok);
    EXPECT_EQ(QFileInfo(FindSetFile(dir, "sHoP")).fileName(), "Shop.FDB");
    EXPECT_TRUE(FindSetFile(dir, "../data/Shop").isEmpty());
}

TEST_F(AccountSetsTest, CreateCopiesTemplateAndRecordsTheSet)
{
    ASSERT_TRUE(CreateAccountSet(cat, app->dataDir(), "门店一", "  总店  ", QDate(2024, 3, 5)));
    const QString file = app->dataDir() + "门店一.FDB";
    ASSERT_TRUE(QFileInfo(file).isFile());
    EXPECT_EQ(QFileInfo(file).size(), QFileInfo(app->dataDir() + kTemplateFile).size());
    // A plain file copy takes over the permissions of its source, so a read-only template could
    // otherwise yield a set that cannot be written.
    EXPECT_TRUE(QFile::permissions(file) & QFileDevice::WriteOwner);

    const auto list = ListAccountSets(cat);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].name, "门店一");
    // The call passes no password; 847 is the default each new set gets.
    EXPECT_EQ(list[0].password, "847");
    EXPECT_EQ(list[0].created, QDate(2024, 3, 5));
    EXPECT_EQ(list[0].note, "总店");

    // The new set is a working database of its own.
    db::Connection set;
    db::ConnectParams p;
    p.database = file;
    set.open(p);
    EXPECT_EQ(set.scalar("SELECT COUNT(*) FROM ZLUSERINFO WHERE USERCODE='admin'").asInt(), 1);
    set.close();

    // An existing target is never overwritten and no second row appears.
    EXPECT_FALSE(CreateAccountSet(cat, app->dataDir(), "门店一", ""));
    EXPECT_EQ(rows(), 1);
}

TEST_F(AccountSetsTest, MissingTemplateChangesNothing)
{
    ASSERT_TRUE(QFile::remove(app->dataDir() + kTemplateFile));
    EXPECT_FALSE(CreateAccountSet(cat, app->dataDir(), "Shop", ""));
    EXPECT_FALSE(QFileInfo::exists(app->dataDir() + "Shop.FDB"));
    // Template and catalogue are the two files at the start. With the template removed only the
    // catalogue may remain, so a count of 2 would mean a leftover.
    EXPECT_EQ(rows(), 0);
    // No scratch copy is left behind either.
    EXPECT_EQ(QDir(app->dataDir()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(AccountSetsTest, DeleteRemovesFileAndRowTogether)
{
    ASSERT_TRUE(CreateAccountSet(cat, app->dataDir(), "Shop", ""));
    ASSERT_TRUE(CreateAccountSet(cat, app->dataDir(), "Other", ""));
    const auto list = ListAccountSets(cat);
    ASSERT_EQ(list.size(), 2);
    // The ids are picked by name, so the test does not depend on the order of the list.
    const int shopId = list[0].name == "Shop" ? list[0].id : list[1].id;
    const int otherId = list[0].name == "Other" ? list[0].id : list[1].id;

    // Found under another letter case.
    EXPECT_TRUE(DeleteAccountSet(cat, app->dataDir(), shopId, "SHOP"));
    EXPECT_FALSE(QFileInfo::exists(app->dataDir() + "Shop.FDB"));
    EXPECT_EQ(rows(), 1);

    // A file that went missing: nothing is deleted, the row stays.
    ASSERT_TRUE(QFile::remove(app->dataDir() + "Other.FDB"));
    EXPECT_FALSE(DeleteAccountSet(cat, app->dataDir(), otherId, "Other"));
    EXPECT_EQ(rows(), 1);

    // The quote must come back unchanged, which shows that the password is stored as data. Index 0
    // is the "Other" set, the one row left.
    SetAccountSetPassword(cat, otherId, "新密码'");
    EXPECT_EQ(ListAccountSets(cat)[0].password, "新密码'");
}

TEST_F(AccountSetsTest, CloudListShowsOnlyTheTenantsSets)
{
    const QString key = "a2V5'MQ==";   // a quote in the key travels as a bound value
    cat.execute("INSERT INTO ZLCUSTOM (IID, UKEY) VALUES (1, :k)", {{"k", key}});
    cat.execute("INSERT INTO ZLCUSTOM (IID, UKEY) VALUES (2, 'b3RoZXI=')");
    cat.execute("INSERT INTO MUTILDBTABLE (DBNAME, UID) VALUES ('Mine', 1)");
    cat.execute("INSERT INTO MUTILDBTABLE (DBNAME, UID) VALUES ('Theirs', 2)");
    const auto mine = ListAccountSets(cat, true, key);
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine[0].name, "Mine");
    // Pasted into a quoted literal, this text would make the condition true for each row. As a
    // bound value it is just a key that nobody has.
    EXPECT_TRUE(ListAccountSets(cat, true, "' OR ''='").isEmpty());
    EXPECT_EQ(ListAccountSets(cat).size(), 2);
}
