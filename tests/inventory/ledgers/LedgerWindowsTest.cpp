// The movement ledgers and the in/out/stock summary as windows: registered for their menu
// commands, their panels and grids as described, the audit-state choice, the warehouse and
// department filters, and the summary's one row per goods and warehouse with the current names.
#include "support/DmFixture.h"

#include "core/MainForm.h"
#include "core/PickerHooks.h"
#include "inventory/InventoryRegistry.h"
#include "inventory/Unit_InOutDetail.h"
#include "inventory/Unit_InOutSum.h"
#include "support/Screenshot.h"
#include "support/rules/Values.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

namespace {

using lztest::D;

// The fixture writes bills straight into the tables, opens a window by calling FormCreate, and
// reads the result back from its grid as text. A filter test then ticks a box, clicks btnCount to
// run the query again and compares the rows once more. The recorded messages are checked as well,
// because a failed query could otherwise pass for an empty result.
class LedgerWindowsTest : public DmTest
{
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        connectForWindows();
        // The date is taken once, so the bills of a test share one day. They have to fall inside
        // the period a window opens with, as no test sets that period.
        day = QDate::currentDate();
        for (const char *ck : {"甲仓", "乙仓"})
            exec("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES (:c, TRUE)", {{"c", ck}});
        // Department 8 hangs below department 7, which lets the department filter show whether it
        // takes in the children of the chosen one.
        exec("INSERT INTO ZLEMPLOYEECLASS (ID, PARENTID, CLASSNAME) VALUES (7, 0, '车间')");
        exec("INSERT INTO ZLEMPLOYEECLASS (ID, PARENTID, CLASSNAME) VALUES (8, 7, '一组')");
        exec("INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES ('G1', '新名')");
    }
    void TearDown() override
    {
        // The hook is a global and outlives the test object, so it is emptied here to keep one
        // test's hook from reaching the next.
        SelectClassHook = nullptr;
        DmTest::TearDown();
    }

    // The table name goes in through arg because SQL takes no parameter in that place; the values
    // are bound. One :q fills both quantity and money, so a line of "5" is also worth 5.
    void line(const char *table, const QString &code, int sh, const char *sp, const char *name, const char *qty)
    {
        exec(QStringLiteral("INSERT INTO %1 (BILLCODE, SH, SPCODE, SPNAME, SPQTY, SPMONEY) VALUES (:b, :s, :c, :n, :q, :q)")
                 .arg(QString::fromLatin1(table)),
             {{"b", code}, {"s", sh}, {"c", sp}, {"n", name}, {"q", D(qty)}});
    }
    // Writes the head and a single line of goods G1, dated today. ISSH is stored as given and no
    // audit runs, so a test that needs a stock row inserts it itself.
    void rk(const QString &code, const char *type, const char *ck, bool audited, const char *name, const char *qty)
    {
        exec("INSERT INTO RKBILL (BILLCODE, BILLTYPE, DDATE, CKNAME, ISSH) VALUES (:c, :t, :d, :k, :s)",
             {{"c", code}, {"t", type}, {"d", day}, {"k", ck}, {"s", audited}});
        line("RKBILL_2", code, 1, "G1", name, qty);
    }

    // Joins three columns of each row as "a/b/c", the third as a decimal, for example "DB1/甲仓/-5".
    // Sorting makes the comparison independent of the grid's row order, and a closed data set
    // gives an empty list.
    static QStringList rows(TfrmBaseQueryManager &w, const char *a, const char *b, const char *c)
    {
        QStringList out;
        db::DataSet *ds = w.DBGrid->dataSet();
        for (int r = 0; ds->isOpen() && r < ds->recordCount(); ++r)
            out << ds->value(r, a).asString() + "/" + ds->value(r, b).asString() + "/" +
                       ds->value(r, c).asDecimal().toString();
        out.sort();
        return out;
    }
    // Walks the filter boxes until FilterBox returns null, so the boxes must be numbered from 0
    // without gaps. The result is -1 when no box has that name.
    static int filterIndex(TfrmBaseQueryManager &w, const char *box)
    {
        for (int i = 0; w.FilterBox(i); ++i)
            if (w.FilterBox(i)->objectName() == box)
                return i;
        return -1;
    }
    // Only sets the filter; the rows change when btnCount is clicked. A failed ASSERT leaves this
    // helper alone, and the calling test goes on.
    static void tick(TfrmBaseQueryManager &w, const char *box, const QString &text)
    {
        const int i = filterIndex(w, box);
        ASSERT_GE(i, 0) << box;
        w.FilterCheck(i)->setChecked(true);
        w.FilterBox(i)->SetValue(text);
    }

    QDate day;
};

TEST_F(LedgerWindowsTest, MenuCommandsOpenTheWindows)
{
    RegisterInventoryWindows();
    const std::pair<const char *, const char *> windows[] = {{"TfrmInOutDetail", "库存出入明细报表"},
                                                             {"TfrmInOutDetailByUnit", "往来单位出入库明细"},
                                                             {"TfrmInOutDetailByDept", "部门出入明细表"},
                                                             {"TfrmInOutSum", "进出存汇总"}};
    for (const auto &[cls, caption] : windows) {
        ASSERT_TRUE(IsTabWindowRegistered(cls)) << cls;
        EXPECT_EQ(TabWindowCaption(cls), caption);
        // The factory hands over a bare pointer without a parent, so the unique_ptr deletes the
        // window at the end of each round.
        std::unique_ptr<QWidget> w(TabWindowFactory(cls)());
        EXPECT_EQ(w->windowTitle(), caption);
    }
}

TEST_F(LedgerWindowsTest, StockLedgerSignsTransfersAndFollowsTheAuditChoice)
{
    // One transfer must come out as two ledger rows: -5 in the warehouse it leaves and +5 in the
    // one it enters.
    exec("INSERT INTO DBBILL (BILLCODE, DDATE, OUTCK, INCK, ISSH) VALUES ('DB1', :d, '甲仓', '乙仓', TRUE)", {{"d", day}});
    line("DBBILL_2", "DB1", 1, "G1", "新名", "5");
    // The only unaudited bill of the test, so its presence or absence tells the three audit
    // choices apart.
    rk("RK1", "RK", "甲仓", false, "新名", "7");
    rk("CK1", "CK", "乙仓", true, "新名", "2");
    rk("CK0", "CK", "乙仓", true, "新名", "9");
    // rk dates its bills today, so this one is moved back two months afterwards. It is audited and
    // still missing from the expected lists, which shows that the opening period leaves it out.
    exec("UPDATE RKBILL SET DDATE=:d WHERE BILLCODE='CK0'", {{"d", day.addMonths(-2)}});

    TfrmInOutDetail w;
    w.FormCreate();
    EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
    EXPECT_TRUE(w.btnView->isHidden());
    EXPECT_FALSE(w.btnPrint->isHidden());
    EXPECT_EQ(w.findChild<QCheckBox *>("btnCK")->text(), "仓库选择");
    EXPECT_FALSE(w.findChild<QCheckBox *>("btnUnit"));
    // No button was clicked yet: FormCreate itself runs the first query, and it starts with
    // audited bills only.
    EXPECT_EQ(rows(w, "BILLCODE", "CKNAME", "SPQTY"), (QStringList{"CK1/乙仓/-2", "DB1/乙仓/5", "DB1/甲仓/-5"}));
    // Both transfer rows share type and code, and "-" sorts before "5", so the outgoing side comes
    // first.
    EXPECT_EQ(rows(w, "STYPE", "BILLCODE", "SPQTY").first(), "仓库调货单/DB1/-5");

    // A click on the audit choice reloads the grid at once, without btnCount.
    w.RadioButton3->click();
    EXPECT_EQ(rows(w, "BILLCODE", "CKNAME", "SPQTY"),
              (QStringList{"CK1/乙仓/-2", "DB1/乙仓/5", "DB1/甲仓/-5", "RK1/甲仓/7"}));
    w.RadioButton2->click();
    EXPECT_EQ(rows(w, "BILLCODE", "CKNAME", "SPQTY"), (QStringList{"RK1/甲仓/7"}));

    // One warehouse keeps its side of the transfer only.
    w.RadioButton1->click();
    tick(w, "cbbCK", "甲仓");
    w.btnCount->click();
    EXPECT_EQ(rows(w, "BILLCODE", "CKNAME", "SPQTY"), (QStringList{"DB1/甲仓/-5"}));
    EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
}

TEST_F(LedgerWindowsTest, DepartmentLedgerListsTheChosenDepartmentOnly)
{
    // The quantities are stored positive for the three bill types. The sign comes from the ledger:
    // LR counts as minus, LT and SC as plus.
    auto lr = [this](const QString &code, const char *type, int dept, const char *qty) {
        exec("INSERT INTO LRBILL (BILLCODE, BILLTYPE, DDATE, CKNAME, DEPTID, ISSH) VALUES (:c, :t, :d, '甲仓', :p, TRUE)",
             {{"c", code}, {"t", type}, {"d", day}, {"p", dept}});
        line("LRBILL_2", code, 1, "G1", "新名", qty);
    };
    lr("LR1", "LR", 7, "3");
    lr("LT1", "LT", 8, "1");
    lr("SC1", "SC", 99, "4");  // its department is gone: listed under the department's code

    TfrmInOutDetailByDept w;
    w.FormCreate();
    EXPECT_EQ(rows(w, "BILLCODE", "CLASSNAME", "SPQTY"), (QStringList{"LR1/车间/-3", "LT1/一组/1", "SC1/99/4"}));
    // The choice carries the department's number in front of its name. LT1 belongs to department 8
    // below it and must disappear, so the filter does not reach down to children.
    tick(w, "cbbDept", "7)车间");
    w.btnCount->click();
    EXPECT_EQ(rows(w, "BILLCODE", "CLASSNAME", "SPQTY"), (QStringList{"LR1/车间/-3"}));
    EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
}

TEST_F(LedgerWindowsTest, SummaryGivesOneRowPerGoodsWithItsCurrentName)
{
    // The same goods code under two names must still give one row. Received is 10 + 5 = 15, issued
    // 3, and the difference 15 - 3 = 12; the 100 of RK3 stays out because that bill is unaudited.
    rk("RK1", "RK", "甲仓", true, "旧名", "10");
    rk("RK2", "RK", "甲仓", true, "新名", "5");
    rk("CK1", "CK", "甲仓", true, "新名", "3");
    rk("RK3", "RK", "甲仓", false, "新名", "100");
    exec("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY) VALUES ('甲仓', 'G1', '新名', 12)");

    TfrmInOutSum w;
    w.FormCreate();
    EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
    EXPECT_TRUE(w.btnView->isHidden());
    EXPECT_TRUE(w.btnPrint->isHidden());
    // The window is not shown yet, so isVisible would be false for any child. isVisibleTo asks
    // whether the group would appear once the window does.
    EXPECT_FALSE(w.RadioGroup1 && w.RadioGroup1->isVisibleTo(&w));
    bool noted = false;
    for (QLabel *l : w.findChildren<QLabel *>())
        noted = noted || l->text() == "未审核单据不在汇总范围";
    EXPECT_TRUE(noted);

    // The pointer is kept and read again after later runs, so the window has to refill this data
    // set and not replace it.
    db::DataSet *ds = w.DBGrid->dataSet();
    ASSERT_EQ(ds->recordCount(), 1);
    EXPECT_EQ(ds->value(0, "SPNAME").asString(), "新名");
    EXPECT_EQ(ds->value(0, "SPRKQTY").asDecimal(), D("15"));
    EXPECT_EQ(ds->value(0, "SPCKQTY").asDecimal(), D("3"));
    EXPECT_EQ(ds->value(0, "THISQTY").asDecimal(), D("12"));
    EXPECT_EQ(ds->value(0, "NOWQTY").asDecimal(), D("12"));
    w.resize(1100, 650);
    w.show();
    // Lets the pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    EXPECT_FALSE(lztest::SaveScreenshot(&w, QStringLiteral("inout-summary")).isEmpty());

    // The name filter compares the name shown; a ticked empty box filters nothing.
    tick(w, "cbbSpName", "旧名");
    w.btnCount->click();
    // RK1's line still carries the old name, yet nothing is found, since the row shows the name
    // from the goods record.
    EXPECT_EQ(ds->recordCount(), 0);
    tick(w, "cbbSpName", "新名");
    tick(w, "cbbSpKg", "  ");
    w.btnCount->click();
    EXPECT_EQ(ds->recordCount(), 1);
    EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
}

TEST_F(LedgerWindowsTest, SummaryFilterBoxesTakeNoMoreThanTheColumnTheyCompare)
{
    // Reads a column's length from the Firebird system tables, by way of the field definition the
    // column refers to. The length is in characters, not bytes, which is what a line edit's limit
    // can be compared with.
    const auto declared = [&](const char *table, const char *column) {
        return int(scalar("SELECT f.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f "
                          "ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE WHERE rf.RDB$RELATION_NAME = :t "
                          "AND rf.RDB$FIELD_NAME = :c",
                          {{"t", table}, {"c", column}})
                       .asInt());
    };
    TfrmInOutSum w;
    w.FormCreate();
    EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
    // The code compares the stock row's, the texts the goods record's.
    const struct { const char *box, *table, *column; } boxes[] = {
        {"cbbSpCode", "STOCKINFO", "SPCODE"}, {"cbbSpName", "ZLSPINFO", "SPNAME"},
        {"cbbSpKg", "ZLSPINFO", "SPKG"},      {"cbbPinPai", "ZLSPINFO", "SPPINPAI"},
        {"cbbColor", "ZLSPINFO", "SPCOLOR"},  {"cbbSn", "ZLSPINFO", "SPSN"},
    };
    for (const auto &b : boxes) {
        const int i = filterIndex(w, b.box);
        ASSERT_GE(i, 0) << b.box;
        ASSERT_NE(w.FilterBox(i)->lineEdit(), nullptr) << b.box;
        EXPECT_EQ(w.FilterBox(i)->lineEdit()->maxLength(), declared(b.table, b.column)) << b.box;
    }
    // The warehouse is chosen from its list, not typed.
    const int ck = filterIndex(w, "cbbCK");
    ASSERT_GE(ck, 0);
    // A box without a line edit passes, and so does one that still has Qt's default limit, taken
    // from a fresh QLineEdit.
    EXPECT_TRUE(!w.FilterBox(ck)->lineEdit() || w.FilterBox(ck)->lineEdit()->maxLength() == QLineEdit().maxLength());

    // A typed name stops at the column's length, and the run filters by it.
    tick(w, "cbbSpName", QString());
    // setText cuts the text at maxLength, so 1200 characters must shrink to the declared length of
    // SPNAME.
    w.FilterBox(filterIndex(w, "cbbSpName"))->lineEdit()->setText(QString(1200, QChar(0x540D)));
    EXPECT_EQ(w.FilterBox(filterIndex(w, "cbbSpName"))->currentText().size(), declared("ZLSPINFO", "SPNAME"));
    w.btnCount->click();
    EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
    EXPECT_EQ(w.DBGrid->dataSet()->recordCount(), 0);
}

} // namespace
