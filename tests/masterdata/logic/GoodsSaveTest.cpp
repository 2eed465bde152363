// The goods editor's input check and its saves: messages in their order, the duplicate settings,
// exact numbers, automatic codes drawn again on a collision, and the edit that carries the
// descriptive columns into the stock rows in the same transaction.
#include "LogicFixture.h"

#include "masterdata/GoodsLogic.h"
#include "platform/db/Error.h"
#include "support/rules/Values.h"

#include <functional>

using namespace masterdata;
using db::Decimal4;

namespace {

// The least input that passes the check. Its code and name match neither seeded row, so a test
// that changes one field sees the effect of that field alone. The numbers are left empty on
// purpose.
GoodsInput validGoods()
{
    GoodsInput in;
    in.SPCODE = QStringLiteral("S9");
    in.SPNAME = QStringLiteral("梨");
    in.classText = QStringLiteral("1)水果");
    in.stateText = QStringLiteral("启用");
    return in;
}

using lztest::D;

} // namespace

class GoodsSaveTest : public LogicTest
{
protected:
    void SetUp() override
    {
        LogicTest::SetUp();
        // S1 supplies a code, a name and a model to collide with. S2 has a blank model, so the
        // case of a blank input model really has an equal row to be compared with.
        exec("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPKG) VALUES ('S1', '苹果', 'A4')");
        exec("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPKG) VALUES ('S2', '香蕉', '')");
    }
    // A column name cannot be a bound parameter and is put into the text; the code is bound. For a
    // code without a row the result is null, which the tests use to show that nothing was stored.
    db::Value col(const QString &code, const QString &column)
    {
        return scalar(QStringLiteral("SELECT %1 FROM ZLSPINFO WHERE SPCODE=:c").arg(column),
                      {{"c", code}});
    }
};

TEST_F(GoodsSaveTest, CheckInputRefusesInItsOrder)
{
    struct Case
    {
        const char *what;
        std::function<void(GoodsInput &)> change;
        bool addMode;
        // The values for the settings SameSpName and SameSpKg, where 1 turns the duplicate check
        // on. They matter only when adding; an edit passes with both set.
        int sameName, sameKg;
        // A refusal has a message and the control it concerns. A question has only the confirm
        // text and still counts as ok, so the caller has to look at confirm as well.
        QString message, control, confirm;
    };
    // The order is blank fields, then the taken code, then equal name or model, then the question
    // about stopping. In the second case both code and name are blank and only the code is
    // reported.
    const std::vector<Case> cases = {
        {"valid", [](GoodsInput &) {}, true, 1, 1, {}, {}, {}},
        {"blank code before blank name", [](GoodsInput &i) { i.SPCODE = "  "; i.SPNAME = ""; },
         true, 0, 0, kGoodsCodeEmpty, "edtCode", {}},
        {"blank name", [](GoodsInput &i) { i.SPNAME = " "; }, true, 0, 0, kGoodsNameEmpty, "edtName", {}},
        {"no category", [](GoodsInput &i) { i.classText = ""; }, false, 0, 0, kGoodsClassEmpty, "cbbCls", {}},
        {"no state", [](GoodsInput &i) { i.stateText = ""; }, false, 0, 0, kGoodsStateEmpty, "cbbState", {}},
        {"code taken", [](GoodsInput &i) { i.SPCODE = " S1 "; }, true, 0, 0, kGoodsCodeTaken, "edtCode", {}},
        {"code taken is no matter when editing", [](GoodsInput &i) { i.SPCODE = "S1"; }, false, 0, 0,
         {}, {}, {}},
        {"same name with SameSpName", [](GoodsInput &i) { i.SPNAME = "苹果 "; }, true, 1, 0,
         kGoodsSameName, "edtName", {}},
        {"same name without SameSpName", [](GoodsInput &i) { i.SPNAME = "苹果"; }, true, 0, 1, {}, {}, {}},
        {"same name when editing", [](GoodsInput &i) { i.SPNAME = "苹果"; }, false, 1, 1, {}, {}, {}},
        {"same model with SameSpKg", [](GoodsInput &i) { i.SPKG = "A4"; }, true, 0, 1,
         kGoodsSameKg, "edtKG", {}},
        {"blank model is never a duplicate", [](GoodsInput &i) { i.SPKG = " "; }, true, 0, 1,
         {}, {}, {}},
        {"same model when editing", [](GoodsInput &i) { i.SPKG = "A4"; }, false, 0, 1, {}, {}, {}},
        {"stopping asks", [](GoodsInput &i) { i.stateText = "停用"; }, true, 0, 0, {}, {}, kGoodsStopAsk},
        {"a refusal comes before the question",
         [](GoodsInput &i) { i.stateText = "停用"; i.SPCODE = "S1"; }, true, 0, 0, kGoodsCodeTaken,
         "edtCode", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both settings are globals, so they are set for every case; otherwise a case would run
        // with the values of the one before.
        SameSpName = c.sameName;
        SameSpKg = c.sameKg;
        // A new copy for each case, because the check writes into its input, as the next test
        // shows.
        GoodsInput in = validGoods();
        c.change(in);
        const CheckResult r = CheckGoodsInput(conn, in, c.addMode);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.control, c.control);
        EXPECT_EQ(r.confirm, c.confirm);
        EXPECT_EQ(r.ok(), c.message.isEmpty());
    }
}

// The check fills empty numbers into the input itself, so it has to run before the save that
// relies on them. A typed number stays as it is: "3" does not become "3.00".
TEST_F(GoodsSaveTest, EmptyNumbersBecomeZeroInTheirMaskAndAreStoredAsZero)
{
    PriceSet = QStringLiteral("0.00");
    CountSet = QStringLiteral("0.");
    GoodsInput in = validGoods();
    in.SPINPRICE = "3";
    ASSERT_TRUE(CheckGoodsInput(conn, in, true).ok());
    EXPECT_EQ(in.SPINPRICE, "3");
    EXPECT_EQ(in.SPOUTPRICE, "0.00");
    EXPECT_EQ(in.SPFIELD1, "0.00");
    EXPECT_EQ(in.SPFIELD2, "0.00");
    // The count mask "0." gives "0" with no decimal point, while the price mask "0.00" gives
    // "0.00".
    EXPECT_EQ(in.SPHI, "0");
    EXPECT_EQ(in.SPLOW, "0");
    EXPECT_EQ(SaveNewGoods(conn, in), "S9");
    EXPECT_EQ(col("S9", "SPOUTPRICE").asDecimal(), Decimal4());
    EXPECT_EQ(col("S9", "SPHI").asDecimal(), Decimal4());
    EXPECT_FALSE(col("S9", "SPLOW").isNull());
    // The two SPFIELD columns hold text, so the format of the mask is stored with them; the price
    // and limit columns hold plain numbers.
    EXPECT_EQ(col("S9", "SPFIELD1").asString(), "0.00");
    EXPECT_EQ(col("S9", "SPFIELD2").asString(), "0.00");
}

TEST_F(GoodsSaveTest, SaveNewStoresTrimmedTextsExactNumbersAndTheSearchCode)
{
    PriceSet = QStringLiteral("0.00");
    CountSet = QStringLiteral("0.");
    GoodsInput in = validGoods();
    in.SPCODE = "  S9 ";
    in.SPNAME = " 红富士苹果 ";
    // Only the number before the bracket is stored: "12)水果" gives CLASSID 12.
    in.classText = "12)水果";
    in.SPDW = " 箱 ";
    in.SPKG = " 大 ";
    in.SPPINPAI = " 牌 ";
    in.SPCOLOR = " 红 ";
    in.SPSN = " 690 ";
    in.SPNOTE = " 注 ";
    in.SPINPRICE = "12.346";
    in.SPOUTPRICE = "20";
    in.SPFIELD1 = "12.5";
    in.SPFIELD2 = "12.346";
    in.SPLOW = "2.5";
    in.SPHI = "100";
    EXPECT_EQ(SaveNewGoods(conn, in), "S9");
    EXPECT_EQ(col("S9", "SPNAME").asString(), "红富士苹果");
    EXPECT_EQ(col("S9", "SPDW").asString(), "箱");
    EXPECT_EQ(col("S9", "SPKG").asString(), "大");
    EXPECT_EQ(col("S9", "SPPINPAI").asString(), "牌");
    EXPECT_EQ(col("S9", "SPCOLOR").asString(), "红");
    EXPECT_EQ(col("S9", "SPSN").asString(), "690");
    EXPECT_EQ(col("S9", "SPNOTE").asString(), "注");
    EXPECT_EQ(col("S9", "CLASSID").asInt(), 12);
    // The search code takes the first letter of each syllable's pinyin: hong fu shi ping guo gives
    // HFSPG.
    EXPECT_EQ(col("S9", "IMCODE").asString(), "HFSPG");
    EXPECT_TRUE(col("S9", "SPSTATE").asBool());
    EXPECT_EQ(col("S9", "OPERMAN").asString(), "操作员甲");
    // Both columns must hold the same moment, even if the clock moves on during the save.
    EXPECT_EQ(col("S9", "INPUTDATE").asString(), col("S9", "LASTDATE").asString());
    // 19 characters is the length of a form such as "2020-01-01 08:00:00".
    EXPECT_EQ(col("S9", "INPUTDATE").asString().size(), 19);
    // Masks format what is shown; they never round what is stored.
    EXPECT_EQ(col("S9", "SPINPRICE").asDecimal(), D("12.346"));
    EXPECT_EQ(col("S9", "SPLOW").asDecimal(), D("2.5"));
    // In the text columns the mask may add digits but not remove them: "12.5" becomes "12.50",
    // while "12.346" keeps its third decimal under a mask with two.
    EXPECT_EQ(col("S9", "SPFIELD1").asString(), "12.50");
    EXPECT_EQ(col("S9", "SPFIELD2").asString(), "12.346");

    in = validGoods();
    in.SPCODE = "S10";
    in.stateText = "停用";
    SaveNewGoods(conn, in);
    EXPECT_FALSE(col("S10", "SPSTATE").asBool());
}

// The save is called without the check before it, so these refusals are its own. A number with too
// many decimals is refused and not rounded, since the column keeps four: "20.12345" would lose its
// last digit.
TEST_F(GoodsSaveTest, BadNumbersOrCategoryStoreNothing)
{
    struct Case
    {
        const char *what;
        std::function<void(GoodsInput &)> change;
        QString message;
    };
    const std::vector<Case> cases = {
        {"letters", [](GoodsInput &i) { i.SPINPRICE = "abc"; }, "'abc' 不是有效的数值。"},
        {"negative limit", [](GoodsInput &i) { i.SPHI = "-1"; }, "'-1' 不是有效的数值。"},
        {"two points", [](GoodsInput &i) { i.SPFIELD2 = "1.2.3"; }, "'1.2.3' 不是有效的数值。"},
        {"a fifth decimal", [](GoodsInput &i) { i.SPOUTPRICE = "20.12345"; },
         "预设出库价“20.12345”超过四位小数，不能精确保存，请改为最多四位小数。"},
        {"category without its ID", [](GoodsInput &i) { i.classText = "水果"; }, kGoodsClassEmpty},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GoodsInput in = validGoods();
        c.change(in);
        try {
            SaveNewGoods(conn, in);
            ADD_FAILURE() << "saved";
        } catch (const InputError &e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_TRUE(col("S9", "SPCODE").isNull());
    }
}

TEST_F(GoodsSaveTest, AutomaticCodeIsDrawnAgainWhenTakenMeanwhile)
{
    exec("INSERT INTO ZLSPINFO (SPCODE) VALUES ('S00001')");
    QStringList draws{"S00001", "S00002"};
    int drawn = 0;
    // The input holds the code S9, but with a draw function the drawn code is used. S00001 is
    // taken, so the save draws once more and returns the code it really stored, S00002.
    const QString code = SaveNewGoods(conn, validGoods(), [&] { return draws.at(drawn++); });
    EXPECT_EQ(code, "S00002");
    EXPECT_EQ(drawn, 2);
    EXPECT_EQ(col("S00002", "SPNAME").asString(), "梨");

    // An empty drawn code (numbering failed) stores nothing.
    EXPECT_THROW(SaveNewGoods(conn, validGoods(), [] { return QString(); }), InputError);
    // A typed code is not replaced: its duplicate is the database's error.
    GoodsInput typed = validGoods();
    typed.SPCODE = "S1";
    try {
        SaveNewGoods(conn, typed);
        ADD_FAILURE() << "saved over an existing code";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.isDuplicateKey());
    }
    EXPECT_EQ(col("S1", "SPNAME").asString(), "苹果");
}

TEST_F(GoodsSaveTest, EditRewritesTheStockCopiesButNotBillLines)
{
    // An old, fixed input date lets the test tell the two dates apart after the edit: INPUTDATE
    // must keep it and LASTDATE must move on.
    exec("UPDATE ZLSPINFO SET INPUTDATE='2020-01-01 08:00:00', IMCODE='PG' WHERE SPCODE='S1'");
    // The same goods lie in two warehouses with different quantities, so the edit has to reach
    // both rows by the goods code and leave the quantities alone.
    exec("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY, SPPRICE) VALUES ('甲', 'S1', '苹果', 5, 2)");
    exec("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY, SPPRICE) VALUES ('乙', 'S1', '苹果', 7, 3)");
    exec("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME) VALUES ('甲', 'S2', '香蕉')");
    // A bill line records the name as it was when the bill was written, so the edit must not
    // change it.
    exec("INSERT INTO RKBILL_2 (BILLCODE, SH, SPCODE, SPNAME) VALUES ('RK1', 1, 'S1', '苹果')");

    GoodsInput in = validGoods();
    in.SPCODE = "S1";
    in.SPNAME = " 青苹果 ";
    in.SPKG = "B5";
    in.SPDW = "斤";
    in.SPSN = "123";
    in.SPPINPAI = "牌";
    in.SPCOLOR = "青";
    SaveEditGoods(conn, in);

    EXPECT_EQ(col("S1", "SPNAME").asString(), "青苹果");
    // The search code follows the new name: 青苹果 gives QPG in place of PG.
    EXPECT_EQ(col("S1", "IMCODE").asString(), "QPG");
    EXPECT_EQ(col("S1", "INPUTDATE").asString(), "2020-01-01 08:00:00");
    EXPECT_NE(col("S1", "LASTDATE").asString(), "2020-01-01 08:00:00");
    for (const char *ck : {"甲", "乙"}) {
        SCOPED_TRACE(ck);
        const auto stock = [&](const char *c) {
            return scalar(QStringLiteral("SELECT %1 FROM STOCKINFO WHERE CKNAME=:k AND SPCODE='S1'")
                              .arg(QLatin1String(c)),
                          {{"k", ck}})
                .asString();
        };
        EXPECT_EQ(stock("SPNAME"), "青苹果");
        EXPECT_EQ(stock("SPKG"), "B5");
        EXPECT_EQ(stock("SPDW"), "斤");
        EXPECT_EQ(stock("SPSN"), "123");
        EXPECT_EQ(stock("SPPINPAI"), "牌");
        EXPECT_EQ(stock("SPCOLOR"), "青");
    }
    EXPECT_EQ(scalar("SELECT SPQTY FROM STOCKINFO WHERE CKNAME='乙' AND SPCODE='S1'").asDecimal(), D("7"));
    EXPECT_EQ(scalar("SELECT SPNAME FROM STOCKINFO WHERE SPCODE='S2'").asString(), "香蕉");
    EXPECT_EQ(scalar("SELECT SPNAME FROM RKBILL_2 WHERE BILLCODE='RK1'").asString(), "苹果");
}

TEST_F(GoodsSaveTest, EditIsOneTransactionWithItsStockCopies)
{
    exec("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME) VALUES ('甲', 'S1', '苹果')");
    GoodsInput in = validGoods();
    in.SPCODE = "S1";
    in.SPNAME = QString(600, QChar(u'长'));   // fits the goods table, not its stock copy
    EXPECT_THROW(SaveEditGoods(conn, in), db::Error);
    // The old name is still there, so the goods row was rolled back together with the failed stock
    // copy.
    EXPECT_EQ(col("S1", "SPNAME").asString(), "苹果");

    // The name is made short again, so that this failure can come only from the missing record. An
    // edit never adds a row.
    in.SPCODE = "GONE";
    in.SPNAME = "梨";
    try {
        SaveEditGoods(conn, in);
        ADD_FAILURE() << "saved a record that is gone";
    } catch (const InputError &e) {
        EXPECT_EQ(e.message(), kRecordGone);
    }
}

TEST_F(GoodsSaveTest, QuotesAndWildcardsInCodesAndNamesAreOrdinaryText)
{
    // Turns on the name comparison, without which the wildcard in the name would not be put to the
    // test.
    SameSpName = 1;
    GoodsInput in = validGoods();
    in.SPCODE = "O'Brien; --";
    in.SPNAME = "苹%";   // a wildcard would match "苹果"
    ASSERT_TRUE(CheckGoodsInput(conn, in, true).ok());
    EXPECT_EQ(SaveNewGoods(conn, in), "O'Brien; --");
    EXPECT_EQ(col("O'Brien; --", "SPNAME").asString(), "苹%");
    EXPECT_EQ(CheckGoodsInput(conn, in, true).message, kGoodsCodeTaken);
    // As a pattern, "S%" would match S1 and S2 and be reported as a taken code. The message
    // concerns the name instead, because "苹%" is now stored and equals the input exactly.
    in.SPCODE = "S%";
    EXPECT_EQ(CheckGoodsInput(conn, in, true).message, kGoodsSameName);
    EXPECT_TRUE(DeleteGoods(conn, "O'Brien; --"));
    // The two rows from the set-up remain, so the quoted code removed its own row and no other.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZLSPINFO").asInt(), 2);
}
