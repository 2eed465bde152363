// Input checks and saves of partners, warehouses and employees, the default warehouse and
// handler, and the lookup lists.
#include "LogicFixture.h"

#include "core/SysSet.h"
#include "masterdata/EmployeeLogic.h"
#include "masterdata/LookupLogic.h"
#include "masterdata/PartnerLogic.h"
#include "masterdata/WarehouseLogic.h"
#include "platform/db/Error.h"
#include "platform/ini/IniFile.h"

#include <functional>

using namespace masterdata;

// Exercises the input checks and saves of partners, warehouses, employees and lookup values
// against a database created for each test. The check tests take a valid input, let each case
// spoil it, and compare the returned message, control name and any question. The save tests call
// the save functions, then read single columns back, and where a default is involved they compare
// both the global and the settings file. Steps within a save test build on each other: rows,
// globals and input fields left by one step are the starting point of the next, so their order
// matters.
class RecordSaveTest : public LogicTest
{
protected:
    QString sysSet(const QString &key)
    {
        return ini::IniFile(sysSetPath(app->path())).readString("SysSet", key, "<none>");
    }
    // Table and column names are pasted into the SQL and must be plain literals; only the key is
    // bound. When no row has the key the result is null, which the employee test uses to show that
    // a number is gone.
    db::Value col(const QString &table, const QString &keyCol, const QString &key, const QString &c)
    {
        return scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3=:k").arg(c, table, keyCol), {{"k", key}});
    }
};

// ---- Partners --------------------------------------------------------------------------------

namespace {
// Passes the check in add mode as long as no partner K9 is stored. The number before the bracket
// in the category text is what gets saved: "3)客户" ends up as CLASSID 3.
PartnerInput validPartner()
{
    PartnerInput in;
    in.CUSCODE = "K9";
    in.CUSNAME = "华联商厦";
    in.stateText = "启用";
    in.classText = "3)客户";
    return in;
}
} // namespace

TEST_F(RecordSaveTest, PartnerCheckInputRefusesInItsOrder)
{
    // Gives the "code taken" cases something to run into; the other cases use K9, which is never
    // stored here.
    exec("INSERT INTO ZLCUSTOM (CUSCODE) VALUES ('K1')");
    struct Case
    {
        const char *what;
        std::function<void(PartnerInput &)> change;
        bool addMode;
        // A refusal fills message and control, while confirm carries a question for an input that
        // is otherwise accepted.
        QString message, control, confirm;
    };
    // Cases with two faults pin the order of the checks: with code and name both blank, the code's
    // message must win. "K1 " with a trailing space still counts as taken, and the same code
    // passes in edit mode, where the record naturally finds itself.
    const std::vector<Case> cases = {
        {"valid", [](PartnerInput &) {}, true, {}, {}, {}},
        {"blank code", [](PartnerInput &i) { i.CUSCODE = " "; i.CUSNAME = ""; }, true, kPartnerCodeEmpty, "edtCode", {}},
        {"blank name", [](PartnerInput &i) { i.CUSNAME = " "; }, true, kPartnerNameEmpty, "edtName", {}},
        {"no state before no category", [](PartnerInput &i) { i.stateText = " "; i.classText = ""; }, true,
         kPartnerStateEmpty, "cbbState", {}},
        {"no category", [](PartnerInput &i) { i.classText = ""; }, false, kPartnerClassEmpty, "edtClass", {}},
        {"code taken", [](PartnerInput &i) { i.CUSCODE = "K1 "; }, true, kPartnerCodeTaken, "edtCode", {}},
        {"code taken when editing", [](PartnerInput &i) { i.CUSCODE = "K1"; }, false, {}, {}, {}},
        {"stopping asks", [](PartnerInput &i) { i.stateText = "停用"; }, false, {}, {}, kPartnerStopAsk},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PartnerInput in = validPartner();
        // Each case gets its own fresh input, so a change can't leak into the next one.
        c.change(in);
        const CheckResult r = CheckPartnerInput(conn, in, c.addMode);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.control, c.control);
        EXPECT_EQ(r.confirm, c.confirm);
    }
}

TEST_F(RecordSaveTest, PartnerSavesKeepBalancesAndBillCopies)
{
    PartnerInput in = validPartner();
    // The padding checks trimming: the returned code is "K9", and the row is found under that key.
    in.CUSCODE = " K9 ";
    in.CUSMAN = " 王经理 ";
    in.CUSFIELD1 = "2)预设出库价2";
    EXPECT_EQ(SaveNewPartner(conn, in), "K9");
    const auto c = [&](const char *name) { return col("ZLCUSTOM", "CUSCODE", "K9", name); };
    EXPECT_EQ(c("CUSMAN").asString(), "王经理");
    // One letter for each character of the name, from the pinyin hua, lian, shang, sha.
    EXPECT_EQ(c("IMCODE").asString(), "HLSS");
    EXPECT_EQ(c("CUSFIELD1").asString(), "2)预设出库价2");
    EXPECT_EQ(c("CLASSID").asInt(), 3);
    EXPECT_TRUE(c("CUSSTATE").asBool());
    // The null check is needed as well as the zero check: a new partner's balances must hold a
    // real zero.
    EXPECT_TRUE(c("YSMONEY").asDecimal().isZero() && !c("YSMONEY").isNull());
    EXPECT_TRUE(c("YFMONEY").asDecimal().isZero() && !c("YFMONEY").isNull());

    // Puts in values that the input doesn't carry. If the edit wrote the whole row as a new save
    // does, 5 and 6 would fall back to zero and the date would change.
    exec("UPDATE ZLCUSTOM SET YSMONEY=5, YFMONEY=6, INPUTDATE='2020-01-01 00:00:00' WHERE CUSCODE='K9'");
    exec("INSERT INTO BUSBILL (BILLCODE, CUSCODE, CUSNAME) VALUES ('X1', 'K9', '华联商厦')");
    in.CUSNAME = "华联集团";
    in.stateText = "停用";
    SaveEditPartner(conn, in);
    EXPECT_EQ(c("CUSNAME").asString(), "华联集团");
    EXPECT_FALSE(c("CUSSTATE").asBool());
    EXPECT_EQ(c("YSMONEY").asDecimal(), db::Decimal4::fromInt(5));
    EXPECT_EQ(c("YFMONEY").asDecimal(), db::Decimal4::fromInt(6));
    EXPECT_EQ(c("INPUTDATE").asString(), "2020-01-01 00:00:00");
    // The bill keeps the name it was written with, although the partner is now called 华联集团.
    EXPECT_EQ(scalar("SELECT CUSNAME FROM BUSBILL WHERE BILLCODE='X1'").asString(), "华联商厦");

    // No row has this code, so the edit must report it instead of quietly updating nothing.
    in.CUSCODE = "GONE";
    EXPECT_THROW(SaveEditPartner(conn, in), InputError);
}

TEST_F(RecordSaveTest, PriceSourceItemsTakeTheOperatorsCaptions)
{
    const QStringList defaults{"0)预设入库价", "1)预设出库价1", "2)预设出库价2", "3)预设出库价3"};
    // Removes any captions the new account set may come with, so that the built-in texts are what
    // is returned.
    exec("DELETE FROM SYSFIELDINFO WHERE FTABLENAME='ZLSPINFO'");
    EXPECT_EQ(PriceSourceItems(conn), defaults);
    exec("INSERT INTO SYSFIELDINFO (FTABLENAME, FFIELDNAME, SHOWNAME) VALUES ('ZLSPINFO', 'SPFIELD1', '批发价')");
    // Same kind of field name but under another table; it must not change any item.
    exec("INSERT INTO SYSFIELDINFO (FTABLENAME, FFIELDNAME, SHOWNAME) VALUES ('ZLCUSTOM', 'SPFIELD2', '别表')");
    QStringList expected = defaults;
    // SPFIELD1 supplies the caption of item 2, not item 1, and the "2)" prefix stays in front of
    // it.
    expected[2] = "2)批发价";
    EXPECT_EQ(PriceSourceItems(conn), expected);
}

// ---- Warehouses ------------------------------------------------------------------------------

namespace {
// Valid in add mode until a warehouse 北仓 is stored, which the default warehouse test uses to
// provoke a duplicate.
WarehouseInput validWarehouse()
{
    WarehouseInput in;
    in.CKNAME = "北仓";
    in.CKMAN = "李四";
    in.stateText = "启用";
    return in;
}
} // namespace

TEST_F(RecordSaveTest, WarehouseCheckInputRefusesInItsOrder)
{
    exec("INSERT INTO ZLCKINFO (CKNAME) VALUES ('南仓')");
    struct Case
    {
        const char *what;
        std::function<void(WarehouseInput &)> change;
        bool addMode;
        QString message, control;
    };
    // The blank name case also clears the keeper, so it fails if the keeper is looked at first. "
    // 南仓" shows that the name is trimmed before it is compared with stored ones.
    const std::vector<Case> cases = {
        {"valid", [](WarehouseInput &) {}, true, {}, {}},
        {"blank name", [](WarehouseInput &i) { i.CKNAME = " "; i.CKMAN = ""; }, true, kWarehouseNameEmpty, "edtCode"},
        {"blank keeper", [](WarehouseInput &i) { i.CKMAN = " "; }, true, kWarehouseManEmpty, "edtMan"},
        {"no state", [](WarehouseInput &i) { i.stateText = ""; }, false, kWarehouseStateEmpty, "cbbState"},
        {"name taken", [](WarehouseInput &i) { i.CKNAME = " 南仓"; }, true, kWarehouseNameTaken, "edtCode"},
        {"name taken when editing", [](WarehouseInput &i) { i.CKNAME = "南仓"; }, false, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WarehouseInput in = validWarehouse();
        c.change(in);
        const CheckResult r = CheckWarehouseInput(conn, in, c.addMode);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.control, c.control);
        // Unlike partners, none of these warehouse cases may raise a question.
        EXPECT_TRUE(r.confirm.isEmpty());
    }
}

TEST_F(RecordSaveTest, DefaultWarehouseIsWrittenOnlyAfterTheRowIsStored)
{
    WarehouseInput in = validWarehouse();
    in.CKNAME = " 北仓 ";
    in.makeDefault = true;
    SaveNewWarehouse(conn, in);
    EXPECT_EQ(col("ZLCKINFO", "CKNAME", "北仓", "CKMAN").asString(), "李四");
    // The trimmed name must reach both the global and the settings file, since either could be
    // updated without the other.
    EXPECT_EQ(DefaultCK, "北仓");
    EXPECT_EQ(sysSet("DefaultCK"), "北仓");
    EXPECT_TRUE(IsDefaultWarehouse(" 北仓"));

    // A failed save leaves the default where it was.
    WarehouseInput dup = validWarehouse();
    dup.makeDefault = true;
    // A different keeper makes an overwrite visible: the stored row must still say 李四 afterwards.
    dup.CKMAN = "别人";
    EXPECT_THROW(SaveNewWarehouse(conn, dup), db::Error);
    WarehouseInput gone = validWarehouse();
    // 西仓 was never stored, so the edit fails for lack of a row, whereas the save above fails on a
    // duplicate key.
    gone.CKNAME = "西仓";
    gone.makeDefault = true;
    EXPECT_THROW(SaveEditWarehouse(conn, gone), InputError);
    // The key is written with a different letter case than above, so this read also relies on key
    // names matching regardless of case.
    EXPECT_EQ(sysSet("DefaultCk"), "北仓");
    EXPECT_EQ(col("ZLCKINFO", "CKNAME", "北仓", "CKMAN").asString(), "李四");

    // Editing with the box clear keeps it the default; a rename leaves the setting on the old name.
    in.makeDefault = false;
    // Even a stopped warehouse stays the default; the edit doesn't clear the setting.
    in.stateText = "停用";
    SaveEditWarehouse(conn, in);
    EXPECT_FALSE(col("ZLCKINFO", "CKNAME", "北仓", "CKSTATE").asBool());
    EXPECT_EQ(DefaultCK, "北仓");
    EXPECT_TRUE(RenameWarehouse(conn, "北仓", "东仓"));
    EXPECT_EQ(DefaultCK, "北仓");
    EXPECT_FALSE(IsDefaultWarehouse("东仓"));
}

TEST_F(RecordSaveTest, WarehouseEditFailureTexts)
{
    // The server's duplicate key is known by its code, not by the words of its message.
    exec("INSERT INTO ZLCKINFO (CKNAME) VALUES ('南仓')");
    // The error has to come from the server, because one built from text alone carries no
    // duplicate-key code.
    try {
        exec("INSERT INTO ZLCKINFO (CKNAME) VALUES ('南仓')");
        ADD_FAILURE() << "a second 南仓 stored";
    } catch (const db::Error &e) {
        EXPECT_EQ(WarehouseEditFailureText(e), kWarehouseDuplicate);
    }
    // The wording is that of a duplicate key but there is no code, so it gets the general prefix
    // and the raw text.
    EXPECT_EQ(WarehouseEditFailureText(db::Error("violation of PRIMARY or UNIQUE KEY constraint \"PK\"")),
              QStringLiteral("错误信息：violation of PRIMARY or UNIQUE KEY constraint \"PK\""));
    EXPECT_EQ(WarehouseEditFailureText(db::Error("lock time-out")), QStringLiteral("错误信息：lock time-out"));
    // An input error already holds text meant for the user and is shown without the prefix.
    EXPECT_EQ(WarehouseEditFailureText(InputError(kRecordGone)), kRecordGone);
}

// ---- Employees -------------------------------------------------------------------------------

namespace {
EmployeeInput validEmployee()
{
    EmployeeInput in;
    in.EMPCODE = "E9";
    in.EMPNAME = "张三";
    in.EMPSEX = "男性";
    in.stateText = "在职";
    in.classText = "4)销售部";
    in.EMPINDATE = QDate(2024, 3, 1);
    return in;
}
} // namespace

TEST_F(RecordSaveTest, EmployeeCheckInputRefusesInItsOrder)
{
    exec("INSERT INTO ZLEMPLOYEE (EMPCODE) VALUES ('E1')");
    struct Case
    {
        const char *what;
        std::function<void(EmployeeInput &)> change;
        bool addMode;
        QString message, control;
    };
    // The double faults fix the order as sex, then department, then state. Leaving (离职) passes
    // without a question, while stopping a partner asks first.
    const std::vector<Case> cases = {
        {"valid", [](EmployeeInput &) {}, true, {}, {}},
        {"blank code", [](EmployeeInput &i) { i.EMPCODE = ""; i.EMPNAME = ""; }, true, kEmployeeCodeEmpty, "edtCode"},
        {"blank name", [](EmployeeInput &i) { i.EMPNAME = " "; }, true, kEmployeeNameEmpty, "edtName"},
        {"no sex", [](EmployeeInput &i) { i.EMPSEX = ""; i.classText = ""; }, true, kEmployeeSexEmpty, "cbbSex"},
        {"no department", [](EmployeeInput &i) { i.classText = ""; i.stateText = ""; }, true,
         kEmployeeClassEmpty, "edtClass"},
        {"no state", [](EmployeeInput &i) { i.stateText = ""; }, true, kEmployeeStateEmpty, "cbbState"},
        {"code taken", [](EmployeeInput &i) { i.EMPCODE = "E1"; }, true, kEmployeeCodeTaken, "edtCode"},
        {"leaving needs no question", [](EmployeeInput &i) { i.stateText = "离职"; }, true, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EmployeeInput in = validEmployee();
        c.change(in);
        const CheckResult r = CheckEmployeeInput(conn, in, c.addMode);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.control, c.control);
        EXPECT_TRUE(r.confirm.isEmpty());
    }
}

TEST_F(RecordSaveTest, EmployeeSavesChangeTheNumberInPlace)
{
    EmployeeInput in = validEmployee();
    in.EMPNAME = " 张三 ";
    in.EMPNOTE = " 备注 ";
    in.makeDefault = true;
    EXPECT_EQ(SaveNewEmployee(conn, in), "E9");
    const auto c = [&](const QString &code, const char *name) {
        return col("ZLEMPLOYEE", "EMPCODE", code, name);
    };
    EXPECT_EQ(c("E9", "EMPINDATE").asDate(), QDate(2024, 3, 1));
    EXPECT_TRUE(c("E9", "EMPSTATE").asBool());
    EXPECT_EQ(c("E9", "IMCODE").asString(), "ZS");
    EXPECT_EQ(c("E9", "EMPNOTE").asString(), "备注");
    EXPECT_EQ(c("E9", "CLASSID").asInt(), 4);
    // The default handler is kept by trimmed name, not by number, so it reads 张三 and not E9.
    EXPECT_EQ(DefaultEmp, "张三");
    EXPECT_EQ(sysSet("DefaultEmp"), "张三");

    exec("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME) VALUES ('E1', '李四')");
    exec("INSERT INTO BUSBILL (BILLCODE, BILLMAN) VALUES ('X1', '张三')");
    in.EMPCODE = "E10";
    in.EMPNAME = "张三丰";
    in.stateText = "离职";
    in.makeDefault = false;
    // The old number is passed separately because the input already holds the new one, E10.
    SaveEditEmployee(conn, "E9", in);
    // Null means no row is left under E9: the number was changed in the row itself, not copied to
    // a second row.
    EXPECT_TRUE(c("E9", "EMPCODE").isNull());
    EXPECT_EQ(c("E10", "EMPNAME").asString(), "张三丰");
    EXPECT_FALSE(c("E10", "EMPSTATE").asBool());
    EXPECT_EQ(DefaultEmp, "张三");   // the box was clear: the old name stays the default
    EXPECT_EQ(scalar("SELECT BILLMAN FROM BUSBILL WHERE BILLCODE='X1'").asString(), "张三");

    // E1 belongs to 李四, so moving E10 onto it must hit the unique key and leave that row alone.
    in.EMPCODE = "E1";
    try {
        SaveEditEmployee(conn, "E10", in);
        ADD_FAILURE() << "took another employee's number";
    } catch (const db::Error &e) {
        EXPECT_EQ(EmployeeEditFailureText(e), kEmployeeDuplicate);
    }
    EXPECT_EQ(c("E1", "EMPNAME").asString(), "李四");
}

// ---- Lookup lists ------------------------------------------------------------------------------

TEST_F(RecordSaveTest, LookupCaptionsByListNumber)
{
    // Numbers 4 and 5 lie inside the range but have no caption, just like 0 and 13 outside it.
    const std::vector<std::pair<int, QString>> cases = {
        {1, "商品颜色管理"}, {2, "商品品牌管理"}, {3, "规格型号管理"}, {4, ""},
        {5, ""}, {6, "计量单位管理"}, {7, "结算方式管理"}, {8, "送货方式管理"},
        {9, "送货车号管理"}, {10, "入库类型管理"}, {11, "出库类型管理"}, {12, "费用类型管理"},
        {0, ""}, {13, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LookupCaption(c.first), c.second) << c.first;
}

TEST_F(RecordSaveTest, LookupValuesAreAddedEditedAndDeletedWithoutTouchingRecords)
{
    // Starts from an empty table, as the list sizes below are exact.
    exec("DELETE FROM ZLTYPE");
    EXPECT_EQ(CheckLookupInput("  ").message, kLookupNameEmpty);
    EXPECT_TRUE(CheckLookupInput("箱").ok());
    EXPECT_THROW(AddLookupValue(conn, 6, " "), InputError);
    // A list number without a caption is a caller's mistake and raises a different exception from
    // a blank value typed by the user.
    EXPECT_THROW(AddLookupValue(conn, 4, "箱"), std::invalid_argument);

    const int box = AddLookupValue(conn, 6, " 箱 ");
    const int box2 = AddLookupValue(conn, 6, "箱");          // values need not be unique
    const int in = AddLookupValue(conn, 10, "O'Brien -- ;%");
    AddLookupValue(conn, 11, "O'Brien -- ;%");               // the same text in another list
    // Both equal values come back, in the order they were added, and are told apart by ID.
    auto list = LoadLookupList(conn, 6);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].ID, box);
    EXPECT_EQ(list[0].TYPENAME, "箱");
    EXPECT_EQ(list[1].ID, box2);
    ASSERT_EQ(LoadLookupList(conn, 10).size(), 1u);
    EXPECT_EQ(LoadLookupList(conn, 10)[0].TYPENAME, "O'Brien -- ;%");

    exec("INSERT INTO BUSBILL (BILLCODE, MONEYTYPE) VALUES ('X1', '现金')");
    const int cash = AddLookupValue(conn, 7, "现金");
    EditLookupValue(conn, cash, " 现金支付 ");
    EXPECT_EQ(LoadLookupList(conn, 7)[0].TYPENAME, "现金支付");
    EXPECT_TRUE(DeleteLookupValue(conn, cash));
    EXPECT_TRUE(LoadLookupList(conn, 7).empty());
    // The bill stores the text itself, so neither the edit nor the deletion of the value reaches
    // it.
    EXPECT_EQ(scalar("SELECT MONEYTYPE FROM BUSBILL").asString(), "现金");

    // With the value gone, an edit throws but a second delete merely returns false.
    EXPECT_THROW(EditLookupValue(conn, cash, "x"), InputError);
    EXPECT_FALSE(DeleteLookupValue(conn, cash));
    EXPECT_THROW(EditLookupValue(conn, in, ""), InputError);
    EXPECT_EQ(LoadLookupList(conn, 10)[0].TYPENAME, "O'Brien -- ;%");
}
