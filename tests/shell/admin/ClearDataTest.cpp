// The clear-data tool: presets, exactly the ticked tables emptied, balances reset with the
// business preset, and all or nothing when a statement fails.
#include "AdminFixture.h"

#include "shell/AdminLogic.h"
#include "shell/Unit_InitSys.h"
#include "support/OperatorText.h"

#include <QRadioButton>

// Runs the clear-data dialog and the clearing logic against a freshly opened account set holding
// one known row per table of interest. The tests tick rows through the presets or by hand, start
// the run, then read the outcome from the table counts, the status text per row and the recorded
// messages.
class ClearDataTest : public AdminTest
{
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        // The balances start away from zero so that a reset shows: 12.5 + 3 must become 0, while
        // an unwanted reset would lose the 12.5.
        exec("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, YSMONEY, YFMONEY) VALUES ('C1', '客户', 12.5, 3)");
        exec("INSERT INTO ZLBANK (BANKCODE, BANKNAME, BANKMONEY) VALUES ('B1', '现金', 99)");
        exec("INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES ('S1', '商品')");
        for (const char *t : {"BUSBILL", "YSYFMONEY", "SKFKBILL", "SZBILL", "SPCX"})
            exec(QStringLiteral("INSERT INTO %1 (BILLCODE) VALUES ('X1')").arg(t));
        exec("INSERT INTO SPCX_2 (BILLCODE, SH) VALUES ('X1', 1)");
    }
    // Turns a table name into the dialog's row number, which is also the index into the tick
    // vector of ClearData. The comparison respects case, so a name has to be spelled as in the
    // list, as with "ZlCustom" below. An unlisted name gives -1, which is no valid index.
    int row(const QString &table)
    {
        const auto &t = admin::ClearTables();
        for (size_t i = 0; i < t.size(); ++i)
            if (t[i].table == table)
                return int(i);
        return -1;
    }
};

TEST_F(ClearDataTest, PresetsTickTheirRows)
{
    TfrmInitSys dlg;
    ASSERT_EQ(dlg.rowCount(), 34);
    EXPECT_EQ(dlg.height(), TfrmInitSys::CompactHeight);
    dlg.rbBusiness->click();
    int ticked = 0;
    for (int i = 0; i < dlg.rowCount(); ++i) {
        // Rows 0 to 9 stay unticked and rows 10 to 33 are ticked, which makes 34 - 10 = 24.
        EXPECT_EQ(dlg.isTicked(i), i >= 10) << dlg.tableName(i).toStdString();
        ticked += dlg.isTicked(i);
    }
    EXPECT_EQ(ticked, 24);
    EXPECT_EQ(dlg.tableName(10), "BUSBILL");
    EXPECT_EQ(dlg.tableName(33), "SPCX_2");
    dlg.rbSystem->click();
    for (int i = 0; i < dlg.rowCount(); ++i)
        EXPECT_TRUE(dlg.isTicked(i));
    dlg.rbNone->click();
    for (int i = 0; i < dlg.rowCount(); ++i)
        EXPECT_FALSE(dlg.isTicked(i));
}

TEST_F(ClearDataTest, NothingTickedOrNotConfirmedClearsNothing)
{
    TfrmInitSys dlg;
    // The queued "no" is used up by the first start, so that run stops at the question even though
    // everything is ticked.
    msgs->queueAnswers({false});
    dlg.rbAll->click();
    dlg.btnStartClick();
    EXPECT_EQ(msgs->texts(), QStringList{"是否真的要执行此操作，数据将不能再恢复，继续吗？"});
    dlg.rbNone->click();
    msgs->clear();
    dlg.btnStartClick();
    // The question comes before the check for an empty selection, so both texts appear, in this
    // order.
    EXPECT_EQ(msgs->texts(), (QStringList{"是否真的要执行此操作，数据将不能再恢复，继续吗？", "至少要选中一个项目。"}));
    EXPECT_EQ(count("BUSBILL"), 1);
    EXPECT_EQ(count("ZLCUSTOM"), 1);
}

TEST_F(ClearDataTest, BusinessPresetClearsBillsAndResetsBalancesKeepingMasterData)
{
    TfrmInitSys dlg;
    dlg.rbBusiness->click();
    dlg.btnStartClick();
    EXPECT_EQ(msgs->count(), 1);   // the question only
    for (const char *t : {"BUSBILL", "YSYFMONEY", "SKFKBILL", "SZBILL", "SPCX", "SPCX_2"}) {
        EXPECT_EQ(count(t), 0) << t;
        EXPECT_EQ(dlg.status(row(t)), "已清除") << t;
    }
    // Only the balances in ZlCustom are reset. Its rows stay, so it must not be reported as
    // cleared.
    EXPECT_EQ(dlg.status(row("ZlCustom")), "");
    EXPECT_EQ(count("ZLSPINFO"), 1);
    EXPECT_EQ(scalar("SELECT YSMONEY + YFMONEY FROM ZLCUSTOM").asDecimal().toString(), "0");
    EXPECT_EQ(scalar("SELECT BANKMONEY FROM ZLBANK").asDecimal().toString(), "0");
}

TEST_F(ClearDataTest, OnlyTheTickedTablesAndNoResetWithoutThePreset)
{
    TfrmInitSys dlg;
    dlg.setTicked(row("BUSBILL"), true);
    dlg.setTicked(row("YSYFMONEY"), true);
    dlg.btnStartClick();
    EXPECT_EQ(count("BUSBILL"), 0);
    EXPECT_EQ(count("YSYFMONEY"), 0);
    EXPECT_EQ(count("SKFKBILL"), 1);
    EXPECT_EQ(count("SPCX_2"), 1);
    // The hand-ticked run emptied YSYFMONEY, yet the balance stays: the reset hangs on the preset
    // and not on the ticked tables alone.
    EXPECT_EQ(scalar("SELECT YSMONEY FROM ZLCUSTOM").asDecimal().toString(), "12.5");
    // With the preset but SKFKBILL kept, partners' advances are reset and accounts are not.
    exec("INSERT INTO YSYFMONEY (BILLCODE) VALUES ('X2')");
    // Calls the logic directly, because the dialog's preset would tick SKFKBILL as well. The
    // vector has one flag per entry of ClearTables, in the same order, and the final true stands
    // for the business preset.
    const admin::ClearResult r = admin::ClearData(tdm->fdCon, [&] {
        std::vector<bool> v(admin::ClearTables().size());
        v[size_t(row("YSYFMONEY"))] = v[size_t(row("SZBILL"))] = true;
        return v;
    }(), true);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(scalar("SELECT YSMONEY FROM ZLCUSTOM").asDecimal().toString(), "0");
    EXPECT_EQ(scalar("SELECT BANKMONEY FROM ZLBANK").asDecimal().toString(), "99");
}

TEST_F(ClearDataTest, AFailureOnTheLastTableClearsNothing)
{
    // The last statement of the run cannot succeed (the triggers that use the table go with it).
    const QString dependents = scalar("SELECT LIST(DISTINCT TRIM(RDB$DEPENDENT_NAME)) FROM RDB$DEPENDENCIES "
                                      "WHERE RDB$DEPENDED_ON_NAME = 'SPCX_2' AND RDB$DEPENDENT_TYPE = 2")
                                   .asString();
    // Firebird refuses to drop a table that a trigger still depends on, so the triggers go first.
    // Empty parts are skipped, so an empty list runs no DROP.
    for (const QString &trigger : dependents.split(',', Qt::SkipEmptyParts))
        exec("DROP TRIGGER " + trigger);
    // SPCX_2 is the last row of the list, so the other tables have had their turn when the failure
    // comes. Their rows can only survive if the whole run is undone.
    exec("DROP TABLE SPCX_2");
    TfrmInitSys dlg;
    dlg.rbAll->click();
    dlg.btnStartClick();
    for (const char *t : {"ZLCUSTOM", "ZLBANK", "ZLSPINFO", "BUSBILL", "YSYFMONEY", "SPCX"})
        EXPECT_EQ(count(t), 1) << t;
    EXPECT_EQ(dlg.status(row("SPCX_2")), "已失败");
    // Rows whose deletion was undone must not claim to be cleared; only the failing row carries a
    // status.
    for (int i = 0; i < dlg.rowCount() - 1; ++i)
        EXPECT_EQ(dlg.status(i), "") << dlg.tableName(i).toStdString();
    ASSERT_EQ(msgs->count(MsgKind::Err), 1);
    // Which step failed and what to do, in Chinese; the engine's text only as the detail.
    const QString msg = msgs->last().msg;
    EXPECT_TRUE(msg.startsWith("清除失败，所有数据均未清除：清空产品拆卸明细表时出错。请稍后重试")) << msg.toStdString();
    // The section call takes what follows the detail marker, so the table's name has to appear in
    // the detail and not merely in the sentence before it.
    EXPECT_TRUE(msg.contains("\n详细信息：") && msg.section("详细信息：", 1).contains("SPCX_2")) << msg.toStdString();
    EXPECT_TRUE(lztest::EnglishOnlyInDetail(msg)) << msg.toStdString();
}
