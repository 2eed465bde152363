// Deletes of goods, partners, warehouses and employees: one look-up per referring table, each
// refusing with the list's message; customer prices go with a partner but stay with goods.
#include "LogicFixture.h"

#include "masterdata/EmployeeLogic.h"
#include "masterdata/GoodsLogic.h"
#include "masterdata/PartnerLogic.h"
#include "masterdata/WarehouseLogic.h"

#include <functional>

using namespace masterdata;

namespace {

// One row per kind of master record, so that the same tests run over goods, partners and
// warehouses. Employees are left out, as their delete looks up no other table.
struct Kind
{
    const char *what;
    KeyColumn master;
    std::function<const std::vector<KeyColumn> &()> uses;
    // Gives the name of the table that refers to the key, or an empty string when there is none.
    std::function<QString(db::Connection &, const QString &)> find;
    std::function<bool(db::Connection &, const QString &)> del;
    QString inUse;
};

const std::vector<Kind> &kinds()
{
    // Built on the first call, so the message constants from other source files are already
    // constructed when they are copied in.
    static const std::vector<Kind> k = {
        {"goods", {"ZLSPINFO", "SPCODE"}, GoodsUseColumns, FindGoodsUse, DeleteGoods, kGoodsInUse},
        {"partner", {"ZLCUSTOM", "CUSCODE"}, PartnerUseColumns, FindPartnerUse, DeletePartner,
         kPartnerInUse},
        {"warehouse", {"ZLCKINFO", "CKNAME"}, WarehouseUseColumns, FindWarehouseUse, DeleteWarehouse,
         kWarehouseInUse},
    };
    return k;
}

} // namespace

using DeleteTest = LogicTest;

TEST_F(DeleteTest, EachReferringTableRefusesTheDelete)
{
    for (const Kind &k : kinds()) {
        int i = 0;
        for (const KeyColumn &use : k.uses()) {
            // Each referring table gets its own key, "goods-1", "goods-2" and so on. The rows of
            // earlier passes stay, so a shared key would be refused because of the wrong table.
            const QString key = QStringLiteral("%1-%2").arg(QLatin1String(k.what)).arg(++i);
            SCOPED_TRACE(QStringLiteral("%1 in %2.%3").arg(key, use.table, use.column).toStdString());
            seed(k.master, key, {});
            seed(use, key, key);
            // The blanks around the key show that the look-up trims it before comparing.
            EXPECT_EQ(k.find(conn, " " + key + " "), QString::fromLatin1(use.table));
            try {
                // A delete that goes through falls to the next line and fails the test; the
                // refusal has to arrive as an exception.
                k.del(conn, key);
                ADD_FAILURE() << "deleted a record in use";
            } catch (const InputError &e) {
                EXPECT_EQ(e.message(), k.inUse);
            }
            EXPECT_EQ(count(k.master, key), 1);
        }
    }
}

TEST_F(DeleteTest, UnusedRecordsAreDeleted)
{
    for (const Kind &k : kinds()) {
        SCOPED_TRACE(k.what);
        seed(k.master, "FREE", {});
        seed(k.master, "FREE2", {});
        // A use of a key that merely starts like it is no use.
        seed(k.uses().front(), "FREE2", QString::fromLatin1(k.what));
        EXPECT_EQ(k.find(conn, "FREE"), QString());
        // True means that a row was removed. Repeating it below gives false and not an exception,
        // so deleting a missing record is no error.
        EXPECT_TRUE(k.del(conn, " FREE "));
        EXPECT_EQ(count(k.master, "FREE"), 0);
        EXPECT_EQ(count(k.master, "FREE2"), 1);
        EXPECT_FALSE(k.del(conn, "FREE"));   // already gone
    }
}

TEST_F(DeleteTest, CustomerPricesGoWithThePartnerButStayWithGoods)
{
    exec("INSERT INTO ZLCUSTOM (CUSCODE) VALUES ('K1')");
    exec("INSERT INTO ZLSPINFO (SPCODE) VALUES ('S1')");
    exec("INSERT INTO CUSTOMPRICE (CUSCODE, SPCODE, SALEPRICE) VALUES ('K1', 'S1', 9)");
    exec("INSERT INTO CUSTOMPRICE (CUSCODE, SPCODE, SALEPRICE) VALUES ('K2', 'S1', 8)");

    EXPECT_TRUE(DeleteGoods(conn, "S1"));   // prices play no part in the goods check
    // Both prices for S1 remain, K1's and K2's, although the goods row is gone.
    EXPECT_EQ(count({"CUSTOMPRICE", "SPCODE"}, "S1"), 2);

    EXPECT_TRUE(DeletePartner(conn, "K1"));
    EXPECT_EQ(count({"CUSTOMPRICE", "CUSCODE"}, "K1"), 0);
    EXPECT_EQ(count({"CUSTOMPRICE", "CUSCODE"}, "K2"), 1);

    // A used partner keeps its prices too.
    exec("INSERT INTO ZLCUSTOM (CUSCODE) VALUES ('K2')");
    // This payment bill is K2's only use. The refused delete must leave the price seeded above in
    // place, so prices go only when the partner does.
    exec("INSERT INTO SKFKBILL (BILLCODE, CUSCODE) VALUES ('FK1', 'K2')");
    EXPECT_THROW(DeletePartner(conn, "K2"), InputError);
    EXPECT_EQ(count({"CUSTOMPRICE", "CUSCODE"}, "K2"), 1);
}

// A bill holds the employee's name as text and not the code, so it stays readable without the
// employee record.
TEST_F(DeleteTest, EmployeesNamedInBillsAreDeletedAndBillsKeepTheName)
{
    exec("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME) VALUES ('E1', '张三')");
    exec("INSERT INTO BUSBILL (BILLCODE, BILLMAN) VALUES ('X1', '张三')");
    EXPECT_TRUE(DeleteEmployee(conn, " E1 "));
    EXPECT_EQ(count({"ZLEMPLOYEE", "EMPCODE"}, "E1"), 0);
    EXPECT_EQ(count({"BUSBILL", "BILLMAN"}, "张三"), 1);
}
