// The built account-set template and catalogue: every table with its keys, exact money columns,
// page size and character set, the built-in administrator and the seed rows.
#include "support/rules/TestEnv.h"

#include "core/PasswordHash.h"
#include "core/rules/BillKinds.h"
#include "core/rules/LineReports.h"
#include "core/rules/PrintKinds.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>
#include <map>

namespace {

// One row of kTables. The table test checks name, key and columns from it, and the seeding test
// walks the names again to count rows. An empty `key` is a claim of its own: the table must have
// no primary key, because the list read from the database is compared for equality. SYSFIELDINFO
// and ZLCOMPANY are such tables.
struct TableSpec
{
    // Written in capitals, since Firebird stores unquoted identifiers that way and the system
    // tables are searched for this exact text.
    const char *table;
    // The order counts: it is compared with the key's columns by position, so BILLCODE, SH does
    // not match a key declared as SH, BILLCODE.
    QStringList key;       // primary key columns
    // A subset of the columns: one that is missing from the table fails the test, an extra one in
    // the table does not.
    QStringList required;  // further columns the program relies on
};

// Every table of an account set, its key and a sample of the columns the program's SQL uses.
const std::vector<TableSpec> kTables = {
    {"SYSFIELDINFO", {}, {"FTABLENAME", "FFIELDNAME", "SHOWNAME", "FLAG"}},
    {"ZLCOMPANY", {}, {"COMPANYNAME", "COMPANYADDR", "COMPANYMAN", "COMPANYPHONE", "COMPANYFAX",
                       "COMPANYEMAIL", "COMPANYYB", "COMPANYURL", "COMPANYNOTE"}},
    {"ZLFUNMODULE", {"MAINKEY"}, {"UPKEY", "MODULEENNAME", "MODULECHNAME", "IFFORM"}},
    {"ZLUSERMODULE", {"USERCODE", "MAINKEY"}, {"UPKEY", "MODULEENNAME", "MODULECHNAME", "IFFORM", "CANPOP"}},
    {"ZLSPCLASS", {"ID"}, {"PARENTID", "CLASSNAME"}},
    {"ZLCUSTOMCLASS", {"ID"}, {"PARENTID", "CLASSNAME"}},
    {"ZLEMPLOYEECLASS", {"ID"}, {"PARENTID", "CLASSNAME"}},
    {"ZLUSERINFO", {"USERCODE"}, {"USERNAME", "USERPASSWORD", "USESTATE", "USERWENTI", "USERDAAN", "USERNOTE"}},
    {"REPORTS", {"REPORTNAME"}, {"ISVISIBLE", "REPORTOBJ", "ORDERNO", "TYPE"}},
    {"ZLSPINFO", {"SPCODE"}, {"SPNAME", "CLASSID", "SPINPRICE", "SPOUTPRICE", "SPFIELD1", "SPFIELD2",
                              "SPSTATE", "SPLOW", "SPHI", "IMCODE", "SPSN"}},
    {"ZLTYPE", {"ID"}, {"TYPENAME", "TYPE"}},
    {"CUSTOMPRICE", {"CUSCODE", "SPCODE"}, {"SALEPRICE"}},
    {"ZLCKINFO", {"CKNAME"}, {"ADDR", "CKMAN", "CKPHONE", "CKSTATE", "CKNOTE"}},
    {"ZLCUSTOM", {"CUSCODE"}, {"CUSNAME", "CUSSTATE", "YSMONEY", "YFMONEY", "CLASSID", "CUSFIELD1", "IMCODE"}},
    {"ZLEMPLOYEE", {"EMPCODE"}, {"EMPNAME", "EMPSEX", "EMPINDATE", "EMPSTATE", "CLASSID", "IMCODE"}},
    {"ZLBANK", {"BANKCODE"}, {"BANKNAME", "BANKSTATE", "INITMONEY", "BANKMONEY"}},
    {"STOCKINFO", {"CKNAME", "SPCODE"}, {"SPNAME", "SPQTY", "SPPRICE"}},
    {"RKBILL", {"BILLCODE"}, {"BILLTYPE", "DDATE", "CUSCODE", "INOUTTYPE", "CKNAME", "ISSH", "ISPRINT", "SHMAN"}},
    {"RKBILL_2", {"BILLCODE", "SH"}, {"SPCODE", "SPQTY", "SPPRICE", "SPMONEY"}},
    {"DBBILL", {"BILLCODE"}, {"OUTCK", "INCK", "ISSH", "ISPRINT", "BILLMONEY", "BILLQTY"}},
    {"DBBILL_2", {"BILLCODE", "SH"}, {"SPCODE", "SPQTY", "SPPRICE", "SPMONEY"}},
    {"PDBILL", {"BILLCODE"}, {"CKNAME", "ISSH", "ISPRINT"}},
    {"PDBILL_2", {"BILLCODE", "SH"}, {"SPCODE", "SPSYSQTY", "SPPDQTY", "SPQTY"}},
    {"BUSBILL", {"BILLCODE"}, {"BILLTYPE", "DDATE", "CUSCODE", "DBILLCODE", "YSMONEY", "GETEDMONEY",
                               "YHMONEY", "WLMONEY", "ISSH", "ISOVER", "ISPRINT", "FPCODE", "CKNAME"}},
    {"BUSBILL_2", {"BILLCODE", "SH"}, {"SPCODE", "SPQTY", "JK", "JKPRICE", "SPMONEY", "SPINPRICE", "SPINMONEY"}},
    {"DBILL", {"BILLCODE"}, {"BILLTYPE", "ODATE", "BILLQTY", "BILLDHQTY", "CARNO", "ISSH", "ISOVER"}},
    {"DBILL_2", {"BILLCODE", "SH"}, {"SPCODE", "SPQTY", "SPDHQTY", "JK", "SPINMONEY"}},
    {"LRBILL", {"BILLCODE"}, {"BILLTYPE", "DEPTID", "LRMAN", "CKNAME", "ISSH", "ISPRINT"}},
    {"LRBILL_2", {"BILLCODE", "SH"}, {"SPCODE", "SPQTY", "SPPRICE", "SPMONEY"}},
    {"BOM", {"BILLCODE"}, {"SPCODE", "SPQTY", "SPMONEY", "BILLQTY", "BILLSTATE", "ISSH"}},
    {"BOM_2", {"BILLCODE", "SH"}, {"SPCODE", "SPQTY", "SPPRICE", "SPMONEY"}},
    {"SPZZ", {"BILLCODE"}, {"CKNAME", "SPCODE", "SPQTY", "SPMONEY", "ISSH", "BILLQTY"}},
    {"SPZZ_2", {"BILLCODE", "SH"}, {"CKNAME", "SPCODE", "SPQTY", "SPMONEY"}},
    {"SPCX", {"BILLCODE"}, {"CKNAME", "SPCODE", "SPQTY", "SPMONEY", "ISSH", "BILLQTY"}},
    {"SPCX_2", {"BILLCODE", "SH"}, {"CKNAME", "SPCODE", "SPQTY", "SPMONEY"}},
    {"SKFKBILL", {"BILLCODE"}, {"CUSCODE", "BANKCODE", "BILLMONEY", "YSYF", "BILLTYPE", "ISSH"}},
    {"SKFKBILL_2", {"BILLCODE", "SH"}, {"BUSBILLCODE", "BILLTYPE", "GETEDMONEY", "GETNOTE"}},
    {"INITMONEY", {"BILLCODE"}, {"BILLTYPE", "CUSCODE", "BILLMONEY", "GETEDMONEY"}},
    {"YSYFMONEY", {"BILLCODE"}, {"CUSCODE", "BANKCODE", "BILLMONEY", "BILLTYPE", "ISSH"}},
    {"SZBILL", {"BILLCODE"}, {"SZTYPE", "FEETYPE", "BANKCODE", "BILLMONEY", "ISSH"}},
    {"FINPARTY", {"ID"}, {"CUSCODE", "CUSNAME"}},
    {"FINDUE", {"BILLCODE", "KIND"}, {"DDATE", "PARTYID", "BILLMONEY", "YHMONEY", "YSMONEY", "GETEDMONEY"}},
    {"FINMOVE", {"BILLCODE", "KIND"}, {"DDATE", "BANKCODE", "AMOUNT"}},
    {"ZLDBVERSION", {"ID"}, {"VERSIONNO", "PENDINGNO"}},
    {"MOVEJOURNAL", {"BILLCODE", "KIND", "SH", "STEP"},
     {"DDATE", "ISSH", "POSTSIGN", "CKID", "GOODSID", "PARTNERID", "MANID", "DEPTID", "QTY", "AMOUNT", "COST",
      "DONEQTY"}},
    {"MOVEKEYSP", {"ID"}, {"SPCODE"}},
    {"MOVEKEYCK", {"ID"}, {"CKNAME"}},
    {"MOVEKEYCUS", {"ID"}, {"CUSCODE", "CUSNAME"}},
    {"MOVEKEYMAN", {"ID"}, {"MANNAME"}},
    {"MOVEJOURNALDEF", {"ID"}, {"DEFHASH"}},
};

// Columns that hold money, prices, quantities or discount factors wherever they occur.
const QSet<QString> kMoneyColumns = {
    "SPQTY", "SPPRICE", "SPMONEY", "BILLMONEY", "BILLQTY", "YSMONEY", "YFMONEY", "GETEDMONEY",
    "YHMONEY", "WLMONEY", "JK", "JKPRICE", "SPINPRICE", "SPINMONEY", "SPDHQTY", "BILLDHQTY",
    "SPLOW", "SPHI", "SPOUTPRICE", "SALEPRICE", "INITMONEY", "BANKMONEY", "SPSYSQTY", "SPPDQTY"};

// googletest builds a new fixture object for each test, so `env` and `conn` are made afresh each
// time. The tests lean on this: one inserts a BUSBILL row while another expects BUSBILL to be
// empty, and they may run in either order.
class TemplateDb : public ::testing::Test
{
protected:
    // Runs after the members are constructed, so the data directory object already exists when the
    // path is put together.
    void SetUp() override
    {
        db::ConnectParams p;
        // The file name is appended as it is, so dataDir() has to end with a path separator.
        p.database = env.dataDir() + "lzSale.FDB";
        conn.open(p);
    }

    // Returns the first column of the result, one entry per row in the order the query gives;
    // further columns are ignored. Parameters are bound between preparing the query and opening
    // it.
    QStringList column(const QString &sql, const std::vector<std::pair<QString, db::Value>> &params = {})
    {
        db::Query q(conn, sql);
        for (const auto &[k, v] : params)
            q.setParam(k, v);
        q.open();
        QStringList out;
        // Names in Firebird's system tables are CHAR columns padded with blanks. Without trimming,
        // "ZLBANK" would come back with trailing blanks and match no entry of kTables.
        for (int r = 0; r < q.recordCount(); ++r)
            out << q.value(r, 0).asString().trimmed();
        return out;
    }

    // The query has no ORDER BY, so the result is fit for a contains() check but not for comparing
    // column positions.
    QStringList columnsOf(const QString &table)
    {
        return column("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME=:t",
                      {{"t", table}});
    }

    // Goes from the table's constraint to the index that backs it and on to that index's segments,
    // which are the key columns. A table without a primary key gives an empty list, which equals
    // the empty `key` in its TableSpec.
    QStringList primaryKeyOf(const QString &table)
    {
        // The constraint type filter keeps unique and foreign keys out, and sorting by field
        // position gives the declared order: for MOVEJOURNAL the result is BILLCODE, KIND, SH,
        // STEP.
        return column("SELECT s.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS c "
                      "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME=c.RDB$INDEX_NAME "
                      "WHERE c.RDB$RELATION_NAME=:t AND c.RDB$CONSTRAINT_TYPE='PRIMARY KEY' "
                      "ORDER BY s.RDB$FIELD_POSITION",
                      {{"t", table}});
    }

    // Declared before `conn` on purpose of order: C++ destroys members in reverse, so the
    // connection goes first and the directory object outlives it.
    lztest::TempAppDir env;
    db::Connection conn;
};

// Works in both directions: a table missing from the template fails, and so does one that kTables
// does not know. Whoever adds a table to the template has to add its row to kTables as well.
TEST_F(TemplateDb, HoldsExactlyTheTablesOfAnAccountSetWithTheirKeys)
{
    QStringList expected;
    for (const auto &t : kTables)
        expected << t.table;
    // COALESCE counts a NULL system flag as a user table, and a relation with view BLR is a view,
    // which is left out.
    QStringList actual = column("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
                                "WHERE COALESCE(RDB$SYSTEM_FLAG,0)=0 AND RDB$VIEW_BLR IS NULL");
    // Neither list comes in a defined common order, so both are sorted before the comparison.
    expected.sort();
    actual.sort();
    EXPECT_EQ(actual, expected);

    // The columns and keys are checked with EXPECT, so a single run reports the differences of all
    // tables, each marked with its table name by the trace.
    for (const auto &t : kTables) {
        SCOPED_TRACE(t.table);
        const QStringList cols = columnsOf(t.table);
        for (const QString &c : t.key + t.required)
            EXPECT_TRUE(cols.contains(c)) << c.toStdString();
        // Compares the whole list, so a key with an extra column, or a key on a table declared
        // without one, fails too.
        EXPECT_EQ(primaryKeyOf(t.table), t.key);
    }
}

// Checks the declared types in the system tables first, then sends two boundary values through a
// real insert and select, so both the column definition and the parameter path are covered.
TEST_F(TemplateDb, MoneyColumnsAreExactNumeric18_4)
{
    // A column's type, scale and precision are kept in RDB$FIELDS, in the domain record its
    // RDB$FIELD_SOURCE points to, hence the join.
    db::Query q(conn,
                "SELECT rf.RDB$RELATION_NAME, rf.RDB$FIELD_NAME, f.RDB$FIELD_TYPE, f.RDB$FIELD_SCALE, "
                "f.RDB$FIELD_PRECISION FROM RDB$RELATION_FIELDS rf "
                "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME=rf.RDB$FIELD_SOURCE "
                "JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME=rf.RDB$RELATION_NAME "
                "WHERE COALESCE(r.RDB$SYSTEM_FLAG,0)=0");
    q.open();
    int money = 0;
    for (int r = 0; r < q.recordCount(); ++r) {
        const QString name = q.value(r, 0).asString().trimmed() + "." + q.value(r, 1).asString().trimmed();
        // Two ways to be picked. The name catches a money column declared with no scale, such as
        // an INTEGER or DOUBLE PRECISION one. The scale catches columns whose names are not in
        // kMoneyColumns, AMOUNT or COST for example, and holds them to the same type.
        const bool isMoneyName = kMoneyColumns.contains(q.value(r, 1).asString().trimmed());
        const bool isScaled = q.value(r, 3).asInt() != 0;
        if (!isMoneyName && !isScaled)
            continue;
        ++money;
        // BIGINT storage with scale -4 and precision 18: NUMERIC(18,4).
        EXPECT_EQ(q.value(r, 2).asInt(), 16) << name.toStdString();
        EXPECT_EQ(q.value(r, 3).asInt(), -4) << name.toStdString();
        EXPECT_EQ(q.value(r, 4).asInt(), 18) << name.toStdString();
    }
    EXPECT_GE(money, 80);  // the check above really looked at the money columns

    // The extremes of the type come back unchanged through parameters.
    const db::Decimal4 big = db::Decimal4::fromString(u"99999999999999.9999");
    // At four decimals this is the raw value -1, the smallest step below zero. The larger number
    // is eighteen nines raw, far above 2^53, so a detour through a double would round it and the
    // comparison below would fail.
    const db::Decimal4 tiny = db::Decimal4::fromString(u"-0.0001");
    // Just the key and two money columns are given, so the insert also needs the remaining BUSBILL
    // columns to be nullable or to have defaults.
    conn.execute("INSERT INTO BUSBILL (BILLCODE, YSMONEY, GETEDMONEY) VALUES ('XS.20240301-00001', :a, :b)",
                 {{"a", big}, {"b", tiny}});
    db::Query back(conn, "SELECT YSMONEY, GETEDMONEY FROM BUSBILL WHERE BILLCODE='XS.20240301-00001'");
    back.open();
    ASSERT_EQ(back.recordCount(), 1);
    // The raw integers are compared, so no formatting or rounding can hide a difference in the
    // last decimal.
    EXPECT_EQ(back.value(0, "YSMONEY").asDecimal().raw(), big.raw());
    EXPECT_EQ(back.value(0, "GETEDMONEY").asDecimal().raw(), tiny.raw());
}

// These settings belong to the database file itself and are read back from the monitoring and
// system tables of the open connection.
TEST_F(TemplateDb, PageSizeDefaultCharacterSetAndNoAutomaticSweep)
{
    EXPECT_EQ(conn.scalar("SELECT MON$PAGE_SIZE FROM MON$DATABASE").asInt(), 16384);
    // Trimmed because the character set name is a blank-padded CHAR column as well.
    EXPECT_EQ(conn.scalar("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE").asString().trimmed(),
              QStringLiteral("UNICODE_FSS"));
    // Sets are copies of the template: the engine never sweeps them by itself.
    EXPECT_EQ(conn.scalar("SELECT MON$SWEEP_INTERVAL FROM MON$DATABASE").asInt(), 0);
}

// Tests the constraints by using them: inserts that must be refused, and inserts that leave out a
// column the database has to fill in.
TEST_F(TemplateDb, KeysRejectDuplicatesAndRowIdsAreGenerated)
{
    // No BUSBILL head is inserted first, so this also needs the line table to accept a line
    // without enforcing a foreign key to its head.
    conn.execute("INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE) VALUES ('XS.20240301-00001', 1, 'S00001')");
    try {
        // Same BILLCODE and SH with another SPCODE: the clash is in the key alone, not in a row
        // repeated as a whole.
        conn.execute("INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE) VALUES ('XS.20240301-00001', 1, 'S00002')");
        // Reached when the insert did not throw. It records the failure and lets the test go on to
        // the other checks.
        ADD_FAILURE() << "a second line 1 of the same bill was accepted";
    } catch (const db::Error &e) {
        // Being refused is not enough: the error must be recognisable as a duplicate key, not as
        // some other database error.
        EXPECT_TRUE(e.isDuplicateKey()) << e.message().toStdString();
    }

    // Category, lookup-list and operator name: generated ids, unique operator names.
    for (const char *table : {"ZLSPCLASS", "ZLCUSTOMCLASS", "ZLEMPLOYEECLASS"}) {
        SCOPED_TRACE(table);
        // ID is left out although it is the primary key, so the database has to supply it. The
        // table name goes in as text because an SQL parameter cannot stand for an identifier.
        conn.execute(QString("INSERT INTO %1 (PARENTID, CLASSNAME) VALUES (0, 'A')").arg(table));
        conn.execute(QString("INSERT INTO %1 (PARENTID, CLASSNAME) VALUES (0, 'B')").arg(table));
        // Two distinct non-null ids for two inserts. The count relies on the table starting empty:
        // one seeded row would make it 3.
        EXPECT_EQ(column(QString("SELECT DISTINCT ID FROM %1 WHERE ID IS NOT NULL").arg(table)).size(), 2);
    }
    conn.execute("INSERT INTO ZLTYPE (TYPENAME, TYPE) VALUES ('红色', 1)");
    EXPECT_FALSE(conn.scalar("SELECT ID FROM ZLTYPE WHERE TYPENAME='红色'").isNull());

    // The code E00001 is new, so the primary key does not clash; the name is the one the seeded
    // administrator already has.
    EXPECT_THROW(conn.execute("INSERT INTO ZLUSERINFO (USERCODE, USERNAME) VALUES ('E00001', 'admin')"),
                 db::Error);

    // A line added to a stored order without a delivered quantity holds 0.
    conn.execute("INSERT INTO DBILL_2 (BILLCODE, SH, SPCODE) VALUES ('XD.20240301-00001', 1, 'S00001')");
    EXPECT_TRUE(conn.scalar("SELECT SPDHQTY FROM DBILL_2 WHERE BILLCODE='XD.20240301-00001'").asDecimal().isZero());
}

// Argon2 hashes carry a salt, so the stored text cannot be compared with a fixed string; the test
// checks its prefix and then asks VerifyPassword.
TEST_F(TemplateDb, AdministratorHasTheHashOfAnEmptyPassword)
{
    db::Query q(conn, "SELECT * FROM ZLUSERINFO");
    q.open();
    // ASSERT, because the lines below read row 0 and have nothing to read if the table is empty.
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.value(0, "USERCODE").asString(), QStringLiteral("admin"));
    EXPECT_EQ(q.value(0, "USERNAME").asString(), QStringLiteral("admin"));
    EXPECT_EQ(q.value(0, "USESTATE").asInt(), 1);
    const QString stored = q.value(0, "USERPASSWORD").asString();
    EXPECT_TRUE(stored.startsWith("$argon2id$")) << stored.toStdString();
    EXPECT_TRUE(VerifyPassword(QString(), stored));
    // The refusals show that the verifier does not simply accept everything, and the single blank
    // shows that input is not trimmed before it is verified.
    EXPECT_FALSE(VerifyPassword("x", stored));
    EXPECT_FALSE(VerifyPassword(" ", stored));
}

// Walks kTables, so a table added there is expected to be empty unless it is named among the
// exceptions below.
TEST_F(TemplateDb, SeedsCompanyRowAndNothingElseInTheBusinessTables)
{
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM ZLCOMPANY").asInt(), 1);
    for (const auto &t : kTables) {
        const QString name = t.table;
        // These tables are delivered with rows. The company row is counted above, and the operator
        // and module tables have tests of their own.
        if (name == "ZLCOMPANY" || name == "ZLUSERINFO" || name == "ZLFUNMODULE" || name == "ZLDBVERSION" ||
            name == "MOVEJOURNALDEF")
            continue;
        if (name == "REPORTS") {  // the ready templates: at least one of each print kind
            db::Query types(conn, "SELECT DISTINCT TYPE FROM REPORTS");
            types.open();
            types.fetchAll();
            QSet<int> have;
            for (int r = 0; r < types.recordCount(); ++r)
                have.insert(int(types.value(r, 0).asInt()));
            // Counts from 0 and casts to TBillType, so the print kinds must be numbered without
            // gaps up to BillTypeCount - 1.
            for (int pk = 0; pk < BillTypeCount; ++pk)
                EXPECT_TRUE(have.contains(pk)) << "no ready template of the print kind " << PrintKindName(TBillType(pk));
            // The loop proves that no kind is missing; the size proves that there is no extra one.
            // A row with TYPE equal to BillTypeCount would pass the loop but make the set one too
            // large.
            EXPECT_EQ(have.size(), BillTypeCount);
            continue;
        }
        EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM " + name).asInt(), 0) << t.table;
    }
}

// The rights tree: every window's rights key names a module, parents come before children when
// read by UPKEY, and every menu command is a window module.
TEST_F(TemplateDb, FunctionModulesFormTheRightsTree)
{
    db::Query q(conn, "SELECT MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM FROM ZLFUNMODULE");
    q.open();
    // Stops here if the tree is missing or nearly empty, since the loops over its rows would
    // otherwise pass without checking anything.
    ASSERT_GT(q.recordCount(), 100);

    std::map<int64_t, int> rowOfKey;
    QSet<QString> commandNames;
    std::map<QString, int64_t> keyOfName;
    // The first pass collects the keys and names of all rows. Parents are looked up in a second
    // pass, because without ORDER BY a child may be read before its parent.
    for (int r = 0; r < q.recordCount(); ++r) {
        rowOfKey[q.value(r, "MAINKEY").asInt()] = r;
        // Names are compared in lower case throughout, so mmYS among the window keys and mmYs
        // among the menu commands find the same module.
        const QString name = q.value(r, "MODULEENNAME").asString().trimmed().toLower();
        EXPECT_FALSE(name.isEmpty());
        EXPECT_FALSE(q.value(r, "MODULECHNAME").asString().trimmed().isEmpty()) << name.toStdString();
        // Button rows repeat under many windows, btnSh for one, so their names do not identify a
        // single key and stay out of this map.
        if (!name.startsWith("btn"))
            keyOfName[name] = q.value(r, "MAINKEY").asInt();
        if (q.value(r, "IFFORM").asInt() == 1) {
            // Names have to be unique among the rows marked IFFORM = 1; other rows may share a
            // name.
            EXPECT_FALSE(commandNames.contains(name)) << "two commands named " << name.toStdString();
            commandNames.insert(name);
        }
    }
    for (int r = 0; r < q.recordCount(); ++r) {
        const int64_t key = q.value(r, "MAINKEY").asInt();
        const int64_t up = q.value(r, "UPKEY").asInt();
        // A parent with a smaller key rules out a module under itself and any cycle, since each
        // step upwards lowers the key. It is also what puts parents before children when rows are
        // read by UPKEY.
        EXPECT_GT(key, up);
        // An UPKEY of 0 marks a top-level row, which has no parent to look for.
        if (up != 0) {
            EXPECT_TRUE(rowOfKey.count(up)) << "module " << key << " hangs under missing " << up;
        }
    }

    // Rights keys the windows pass; each must have control rows below it: those below, and every
    // bill list's and line report's as the kind table and the line-report table name them.
    QStringList windowKeys = {
        "mmSpInfo", "mmCustom", "mmEmp", "mmCkInfo", "mmZlBank", "mmSPRK", "mmSPCK", "mmCKDB",
        "mmCKPD", "mmViewStock", "mmJXCDetail", "mmInOutDetailByUnit", "mmInOutDetailByDept",
        "mmInOutSum", "mmOtherCount", "mmSPRKDetail", "mmSPCKDetail", "mmKCPDDetail", "mmCKDBDetail",
        "mmCKJH", "mmCKTH", "mmCKJHD", "mmCKJHDetail", "mmCKTHDetail", "mmCKJHDDetail", "mmCKCount",
        "mmCKJHDCount", "mmSXCH", "mmSXTH", "mmSXCHD", "mmSXCHDetail", "mmSXTHDetail", "mmSXCHDDetail",
        "mmXSCount", "mmSXCHDCount", "mmDaySaleReport", "mmMonthSaleReport", "mmYearSaleReport",
        "mmkhSum", "mmEmpSum", "mmBillLR", "mmSpLR", "mmLRCH", "mmLRTH", "mmSCRK", "mmBOM", "mmZZ",
        "mmCX", "mmLRCHDetail", "mmLRTHDetail", "mmSCRKDetail", "mmBOMDetail", "mmSPZZDetail",
        "mmSPCXDetail", "mmLRCount", "mmSCCount", "mmSXSK", "mmJHFK", "mmInitGetMoney",
        "mmInitPayMoney", "mmYsMoney", "mmYfMoney", "mmSZMoney", "mmBankDetail", "mmYS", "mmYF"};
    // Taken from the tables the program itself uses, so a new bill kind or line report is checked
    // here without anyone extending the list above.
    for (const bills::BillKind &k : bills::AllBillKinds())
        windowKeys << k.rightsKey;
    for (const reports::LineReportRow &r : reports::LineReportFamily())
        windowKeys << r.key;
    // A key may come from the fixed list and from one of the tables, or be shared by several
    // kinds; once is enough.
    windowKeys.removeDuplicates();
    for (const QString &k : windowKeys) {
        const auto it = keyOfName.find(k.toLower());
        // ASSERT, because the iterator is dereferenced in the next statement and must not be
        // end().
        ASSERT_NE(it, keyOfName.end()) << k.toStdString() << " is no module of the rights tree (72_seed_funmodule.sql)";
        // Control rows hang directly under their window: their UPKEY is the window's MAINKEY.
        EXPECT_GT(conn.scalar("SELECT COUNT(*) FROM ZLFUNMODULE WHERE UPKEY=:k", {{"k", db::Value(qint64(it->second))}})
                      .asInt(),
                  0)
            << k.toStdString() << " has no control rows";
    }

    // Every list with audit buttons (a kind with an audit state) has their rows, so the
    // administrator can grant or refuse them. A button without a row that the declared list of
    // core/Rights does not free is shut to every operator but the administrator; the walk in
    // tests/core/rights checks every button of every window.
    for (const bills::BillKind &k : bills::AllBillKinds()) {
        // Kinds without an audit state need no audit rows, and an empty rights key names no module
        // to look under.
        if (!k.hasAuditState || k.rightsKey.isEmpty())
            continue;
        const auto it = keyOfName.find(k.rightsKey.toLower());
        ASSERT_NE(it, keyOfName.end()) << k.rightsKey.toStdString();
        // Exactly one row per button, so a doubled row fails like a missing one. UPPER on both
        // sides makes the match independent of how the seed spells the name.
        for (const char *button : {"btnSh", "btnNoSh"})
            EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM ZLFUNMODULE WHERE UPKEY=:k AND UPPER(MODULEENNAME)=UPPER(:b)",
                                  {{"k", db::Value(qint64(it->second))}, {"b", QString::fromLatin1(button)}})
                          .asInt(),
                      1)
                << k.rightsKey.toStdString() << " has no rights row " << button << " (72_seed_funmodule.sql)";
    }

    // Menu commands that open windows are window modules, so the menu rights reach them.
    for (const char *cmd : {"mmJXCSUM", "mmZZDetail", "mmCXDetail", "mmCustomPrice", "mmOperMan",
                            "mmSysSet", "mmColor", "mmInType", "mmYs", "mmkhsum"})
        EXPECT_TRUE(commandNames.contains(QString(cmd).toLower())) << cmd;
}

// A plain TEST, because the fixture opens the account set while this one needs the catalogue file.
// It therefore builds its own directory and connection, in the same order as the fixture.
TEST(CatalogueDb, IsEmptyAndGeneratesRowIds)
{
    lztest::TempAppDir env;
    db::Connection conn;
    db::ConnectParams p;
    p.database = env.dataDir() + "MUTILDB.FDB";
    conn.open(p);
    EXPECT_EQ(conn.scalar("SELECT MON$PAGE_SIZE FROM MON$DATABASE").asInt(), 16384);
    EXPECT_EQ(conn.scalar("SELECT COUNT(*) FROM MUTILDBTABLE").asInt(), 0);

    // The note is 1000 characters that take three bytes each in UTF-8, 3000 bytes in all, so the
    // column has to hold 1000 characters and not merely 1000 bytes. The check on its length below
    // would show a cut.
    conn.execute("INSERT INTO MUTILDBTABLE (DBNAME, DBPWD, DBDATE, DBNOTE) VALUES (:n, '847', :d, :note)",
                 {{"n", QStringLiteral("测试账套")}, {"d", QDate(2024, 3, 1)}, {"note", QString(1000, QChar(0x8d26))}});
    db::Query q(conn, "SELECT ID, DBNAME, DBPWD, DBDATE, DBNOTE FROM MUTILDBTABLE");
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    // The insert gave no ID, so a value here was generated by the database.
    EXPECT_FALSE(q.value(0, "ID").isNull());
    EXPECT_EQ(q.value(0, "DBNAME").asString(), QStringLiteral("测试账套"));
    EXPECT_EQ(q.value(0, "DBDATE").asDate(), QDate(2024, 3, 1));
    EXPECT_EQ(q.value(0, "DBNOTE").asString().size(), 1000);

    // The hosted catalogue's tenant query prepares against this file too.
    db::Query cloud(conn, "SELECT a.ID, a.DBPWD, a.DBName, a.DBDate , a.DBNote FROM MutilDBTable a, ZlCustom b "
                          "where a.UID=b.iID AND b.UKEY=:k");
    // Opening the query is the real check: it fails if a table or column it names is absent. The
    // mixed-case names resolve because Firebird folds unquoted identifiers to capitals.
    cloud.setParam("k", QStringLiteral("key"));
    cloud.open();
    // The catalogue holds a row by now, but the join also needs a ZlCustom row with this UKEY, so
    // nothing comes back.
    EXPECT_EQ(cloud.recordCount(), 0);
}

} // namespace
