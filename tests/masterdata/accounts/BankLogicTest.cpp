// Settlement accounts without a window: the editor's checks and saves, the balance as opening
// balance plus posted movements (the movement total written by postings only), the delete check
// in its order and the code rename across the bill tables.
#include "AccountsFixture.h"

#include "masterdata/BankLogic.h"
#include "platform/db/Error.h"

using namespace masterdata;

namespace {

using BankLogicTest = AccountsTest;

BankInput input(const QString &code, const QString &name, const QString &init = QString(),
                const QString &state = QStringLiteral("启用"))
{
    BankInput in;
    in.BANKCODE = code;
    in.BANKNAME = name;
    in.INITMONEY = init;
    in.stateText = state;
    return in;
}

TEST_F(BankLogicTest, ChecksRunInTheirOrderAndNameTheControl)
{
    addBank("B1", "现金", {}, {});
    struct Case
    {
        BankInput in;
        bool addMode;
        QString message;
        QString control;
    } cases[] = {
        {input(" ", "", "", ""), true, kBankCodeEmpty, "edtCode"},
        {input("B2", "  ", "", ""), true, kBankNameEmpty, "edtName"},
        {input("B2", "工行", "abc", " "), true, kBankStateEmpty, "cbbState"},
        {input(" B1 ", "工行"), true, kBankCodeTaken, "edtCode"},
        {input("B1", "工行"), false, "", ""},   // editing keeps its own code
        {input("B2", "工行", ""), true, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in.BANKCODE.toStdString() + "/" + c.in.BANKNAME.toStdString());
        const CheckResult r = CheckBankInput(dm->fdCon, c.in, c.addMode);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.control, c.control);
    }
}

TEST_F(BankLogicTest, NewAccountStoresTrimmedValuesTheExactOpeningBalanceAndNoMovements)
{
    strUserName = " 会计 ";
    BankInput in = input(" B1 ", " 工商银行 ", " 1234.5678 ", "停用");
    in.BANKNOTE = " 基本户 ";
    SaveNewBank(dm->fdCon, in);

    EXPECT_EQ(text("SELECT BANKNAME FROM ZLBANK WHERE BANKCODE='B1'"), "工商银行");
    EXPECT_EQ(text("SELECT BANKNOTE FROM ZLBANK WHERE BANKCODE='B1'"), "基本户");
    EXPECT_EQ(text("SELECT OPERMAN FROM ZLBANK WHERE BANKCODE='B1'"), "会计");
    EXPECT_FALSE(scalar("SELECT BANKSTATE FROM ZLBANK WHERE BANKCODE='B1'").asBool());
    // The money mask ("0.00") shows the balance; it does not cut what is stored.
    EXPECT_EQ(dec("SELECT INITMONEY FROM ZLBANK WHERE BANKCODE='B1'"), "1234.5678");
    EXPECT_EQ(dec("SELECT BANKMONEY FROM ZLBANK WHERE BANKCODE='B1'"), "0");
    const QString stamp = text("SELECT INPUTDATE FROM ZLBANK WHERE BANKCODE='B1'");
    EXPECT_EQ(text("SELECT LASTDATE FROM ZLBANK WHERE BANKCODE='B1'"), stamp);
    EXPECT_TRUE(QDateTime::fromString(stamp, "yyyy-MM-dd hh:mm:ss").isValid()) << stamp.toStdString();

    // A blank opening balance is 0; text that is no number, or a negative amount, is refused.
    SaveNewBank(dm->fdCon, input("B2", "现金", "  "));
    EXPECT_EQ(dec("SELECT INITMONEY FROM ZLBANK WHERE BANKCODE='B2'"), "0");
    for (const char *bad : {"12a", "-5", "1.2.3"}) {
        try {
            SaveNewBank(dm->fdCon, input("B3", "现金", bad));
            ADD_FAILURE() << bad;
        } catch (const InputError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("'%1' 不是有效的数值。").arg(bad));
        }
    }
    try {
        SaveNewBank(dm->fdCon, input("B3", "现金", "12.34567"));
        ADD_FAILURE() << "a fifth decimal saved";
    } catch (const InputError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("期初金额“12.34567”超过四位小数，不能精确保存，请改为最多四位小数。"));
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZLBANK"), 2);
    // Another workstation's code: the database refuses the second insert.
    EXPECT_THROW(SaveNewBank(dm->fdCon, input("B2", "又一个")), db::Error);
}

TEST_F(BankLogicTest, BalanceIsOpeningPlusMovementsAndAnEditMovesItByTheDifference)
{
    exec("INSERT INTO ZLBANK (BANKCODE, BANKNAME, INITMONEY, BANKMONEY, INPUTDATE) "
         "VALUES ('B1', '现金', 100, 50.25, '2020-01-01 08:00:00')");
    addBank("B2", "空", {}, {});   // both NULL
    EXPECT_EQ(BankBalance(dm->fdCon, "B1")->toString(), "150.25");
    EXPECT_EQ(BankBalance(dm->fdCon, " B2 ")->toString(), "0");
    EXPECT_FALSE(BankBalance(dm->fdCon, "B9").has_value());

    // Postings move the movement total only.
    PostBankMovement(dm->fdCon, "B2", d("-20.5"));
    PostBankMovement(dm->fdCon, "B1", d("9.75"));
    EXPECT_EQ(dec("SELECT BANKMONEY FROM ZLBANK WHERE BANKCODE='B2'"), "-20.5");
    EXPECT_EQ(dec("SELECT INITMONEY FROM ZLBANK WHERE BANKCODE='B2'"), "NULL");
    EXPECT_EQ(BankBalance(dm->fdCon, "B1")->toString(), "160");
    EXPECT_THROW(PostBankMovement(dm->fdCon, "B9", db::Decimal4::fromInt(1)), InputError);

    // Editing the opening balance of an account with movements changes the balance by the
    // difference; the movements and the entry time stay.
    BankInput in = input("B1", "现金柜", "130");
    SaveEditBank(dm->fdCon, in);
    EXPECT_EQ(BankBalance(dm->fdCon, "B1")->toString(), "190");
    EXPECT_EQ(dec("SELECT BANKMONEY FROM ZLBANK WHERE BANKCODE='B1'"), "60");
    EXPECT_EQ(text("SELECT INPUTDATE FROM ZLBANK WHERE BANKCODE='B1'"), "2020-01-01 08:00:00");
    EXPECT_EQ(text("SELECT BANKNAME FROM ZLBANK WHERE BANKCODE='B1'"), "现金柜");

    // An account deleted meanwhile is reported, not silently skipped.
    try {
        SaveEditBank(dm->fdCon, input("B9", "无"));
        ADD_FAILURE();
    } catch (const InputError &e) {
        EXPECT_EQ(BankEditFailureText(e), kRecordGone);
    }
    try {
        exec("INSERT INTO ZLBANK (BANKCODE, BANKNAME) VALUES ('B1', '重复')");
        ADD_FAILURE() << "a second B1 stored";
    } catch (const db::Error &e) {
        EXPECT_EQ(BankEditFailureText(e), kBankDuplicate);
    }
    EXPECT_EQ(BankEditFailureText(db::Error("lost")), "错误信息：lost");
    // An opening balance that is no number fails the edit as any other error does, named as such.
    for (const char *bad : {"12a", "1,2x"}) {
        try {
            SaveEditBank(dm->fdCon, input("B1", "现金柜", bad));
            ADD_FAILURE() << bad;
        } catch (const std::exception &e) {
            EXPECT_EQ(BankEditFailureText(e), QStringLiteral("错误信息：'%1' 不是有效的数值。").arg(bad));
        }
    }
}

TEST_F(BankLogicTest, DeleteIsRefusedByTheFirstBillKindUsingTheAccount)
{
    // The list names the tables in this order, each with its own message.
    const std::vector<std::pair<const char *, QString>> uses = {
        {"YSYFMONEY", kBankUsedByAdvance}, {"SZBILL", kBankUsedByIncome}, {"SKFKBILL", kBankUsedBySettlement}};
    ASSERT_EQ(BankCodeColumns().size(), uses.size());
    for (size_t i = 0; i < uses.size(); ++i)
        EXPECT_STREQ(BankCodeColumns()[i].table, uses[i].first);

    addBank("B1", "现金", 100, 0);
    // Used by the last kind only, then by every kind: the message names the first one found.
    for (size_t i = uses.size(); i-- > 0;) {
        exec(QStringLiteral("INSERT INTO %1 (BILLCODE, BANKCODE) VALUES (:b, 'B1')").arg(uses[i].first),
             {{"b", QStringLiteral("X%1").arg(i)}});
        EXPECT_EQ(FindBankUse(dm->fdCon, " B1 "), uses[i].second);
        try {
            DeleteBank(dm->fdCon, "B1");
            ADD_FAILURE() << "deleted an account in use";
        } catch (const InputError &e) {
            EXPECT_EQ(e.message(), uses[i].second);
        }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZLBANK"), 1);

    // An opening balance alone does not keep an account.
    addBank("B2", "备用金", 500, 0);
    EXPECT_EQ(FindBankUse(dm->fdCon, "B2"), "");
    EXPECT_TRUE(DeleteBank(dm->fdCon, "B2"));
    EXPECT_FALSE(DeleteBank(dm->fdCon, "B2"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZLBANK"), 1);
}

TEST_F(BankLogicTest, RenameRewritesEveryAccountCodeButKeepsTheCopiedNames)
{
    // Every column of the schema named BANKCODE is rewritten (or is the account's own).
    db::Query cols(dm->fdCon, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATION_FIELDS rf WHERE "
                              "TRIM(RDB$FIELD_NAME)='BANKCODE' AND NOT EXISTS (SELECT 1 FROM RDB$RELATIONS r "
                              "WHERE r.RDB$RELATION_NAME=rf.RDB$RELATION_NAME AND r.RDB$VIEW_BLR IS NOT NULL)");
    cols.open();
    QStringList schema, listed{"ZLBANK"};
    for (int r = 0; r < cols.recordCount(); ++r)
        schema << cols.value(r, 0).asString();
    for (const KeyColumn &k : BankRenameColumns())
        listed << k.table;
    schema.sort();
    listed.sort();
    EXPECT_EQ(schema, listed);

    addBank("B1", "现金", 10, 5);
    addBank("B2", "银行", 0, 0);
    for (const char *t : {"YSYFMONEY", "SZBILL", "SKFKBILL"})
        exec(QStringLiteral("INSERT INTO %1 (BILLCODE, BANKCODE, BANKNAME) VALUES ('%1-1', 'B1', '现金')").arg(t));
    exec("INSERT INTO SZBILL (BILLCODE, BANKCODE, BANKNAME) VALUES ('SZ-2', 'B2', '银行')");

    // A code in use is refused before anything changes.
    try {
        RenameBankCode(dm->fdCon, "B1", " B2 ");
        ADD_FAILURE();
    } catch (const InputError &e) {
        EXPECT_EQ(e.message(), kBankRenameTaken);
    }
    EXPECT_FALSE(RenameBankCode(dm->fdCon, "B1", "   "));
    EXPECT_EQ(count("SELECT COUNT(*) FROM SZBILL WHERE BANKCODE='B1'"), 1);

    exec("UPDATE ZLBANK SET BANKNAME='库存现金' WHERE BANKCODE='B1'");
    EXPECT_TRUE(RenameBankCode(dm->fdCon, "B1", "  C1 "));
    for (const char *t : {"YSYFMONEY", "SZBILL", "SKFKBILL"}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(text(QStringLiteral("SELECT BANKCODE FROM %1 WHERE BILLCODE='%1-1'").arg(t)), "C1");
        EXPECT_EQ(text(QStringLiteral("SELECT BANKNAME FROM %1 WHERE BILLCODE='%1-1'").arg(t)), "现金");
    }
    EXPECT_EQ(text("SELECT BANKCODE FROM SZBILL WHERE BILLCODE='SZ-2'"), "B2");
    EXPECT_EQ(dec("SELECT COALESCE(INITMONEY,0)+COALESCE(BANKMONEY,0) FROM ZLBANK WHERE BANKCODE='C1'"), "15");
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZLBANK WHERE BANKCODE='B1'"), 0);

    // The account gone meanwhile: the bills' codes are put back too.
    exec("INSERT INTO SKFKBILL (BILLCODE, BANKCODE) VALUES ('SK-9', 'GONE')");
    EXPECT_THROW(RenameBankCode(dm->fdCon, "GONE", "NEW"), InputError);
    EXPECT_EQ(text("SELECT BANKCODE FROM SKFKBILL WHERE BILLCODE='SK-9'"), "GONE");
}

TEST_F(BankLogicTest, FinanceBillsAreOfferedTheAccountsInUse)
{
    addBank("B1", " 现金 ", 0, 0, true);
    addBank("B2", "停用户", 0, 0, false);
    addBank("B3", "银行", 0, 0, true);
    const auto banks = BanksInUse(dm->fdCon);
    QStringList got;
    for (const BankChoice &b : banks)
        got << b.code + "=" + b.name;
    got.sort();
    EXPECT_EQ(got, QStringList({"B1=现金", "B3=银行"}));
}

} // namespace
