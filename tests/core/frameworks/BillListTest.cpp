// A tiny other-receipt list on the bill-list frame over RKBILL: the default search, period and
// state filters, searches with quotes, comment marks and wildcards, red rows, rows on demand
// with exact totals, and the commands under rights. The real lists of each kind say their own texts.
#include "support/DmFixture.h"
#include "core/UnitBaseDataManager.h"
#include "core/Unit_ColSet.h"
#include "finance/Unit_JHFK.h"
#include "finance/Unit_SXSK.h"
#include "inventory/Unit_SPRK.h"
#include "production/Unit_BOM.h"
#include "production/Unit_SPZZ.h"
#include "purchasing/Unit_CKJH.h"
#include "purchasing/Unit_CKJHD.h"
#include "purchasing/Unit_CKTH.h"
#include "sales/Unit_SXCH.h"
#include "sales/Unit_SXCHD.h"
#include "sales/Unit_SXTH.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QTreeWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QToolButton>
#include <functional>
#include <memory>

namespace {

// Drives a small list window through its buttons and handlers over inserted bill rows, then checks
// what its grids, footer, messages and tables show. One TBillListSpec configures the list; its
// editor and print callbacks only append to two string lists, so a test can tell which command got
// through and for which bill. The fixture connects and signs in as admin before each test. A test
// typically inserts its bills, builds the list and calls FormShow, then reads rows through codes()
// and footer sums after WaitForTotals(). One test walks the program's own list classes for their
// messages instead.
class TinyRkList : public TfrmBaseDataManager
{
public:
    // Each entry is "mode:code", the mode being the TOpType as a number: viewing RK2 leaves
    // "2:RK2". An empty list proves that no editor was asked for.
    QStringList opened;
    QStringList printed;

    TinyRkList()
    {
        setObjectName("frmSPRK");
        setWindowTitle("其它入库管理");
        TBillListSpec s;
        // A list deletes through its kind's one path (the bill store with the kind's guards).
        s.kind = bills::BillKindId::RK;
        // This points at the data module's query, not one of the list's own, so two lists alive at
        // once refer to the same object. The tests that build a second list no longer use the
        // first one after that.
        s.query = &dm->fdSPRK;
        s.table = "RKBILL";
        s.captionFlag = "SPRK";
        s.rightsKey = "mmSPRK";
        s.billType = "RK";
        s.lineTable = "RKBILL_2";
        s.columns = {{"BILLCODE", "单据编码"}, {"DDATE", "业务日期"}, {"CUSNAME", "单位名称"},
                     {"BILLMONEY", "单据金额"}, {"BILLQTY", "单据数量"}, {"ISSH", "审核状态"}};
        // The footer keeps totals for these fields, and tests read them back with footerSum under
        // the same names.
        s.sumFields = {"BILLMONEY", "BILLQTY"};
        s.moneyFields = {"BILLMONEY"};
        s.countFields = {"BILLQTY"};
        s.searchFields = {{"CUSNAME", "往来单位名称"}, {"BillCode", "单据编号"}};
        s.openEditor = [this](TOpType m, const QString &c) { opened << QString("%1:%2").arg(int(m)).arg(c); };
        s.printBill = [this](const QString &c) { printed << c; };
        // The old state is part of the WHERE clause, so a bill changed meanwhile is not posted
        // twice. Auditing sets to=true and from=false; a row already audited matches nothing, the
        // count is 0 instead of 1, and the throw reports it.
        s.postBill = [](const QString &c, bool audit) {
            if (dm->fdCon.execute("UPDATE RKBILL SET ISSH=:to WHERE BILLCODE=:c AND ISSH=:from",
                                  {{"to", audit}, {"c", c}, {"from", !audit}}) != 1)
                throw std::runtime_error("changed elsewhere");
        };
        SetBillListSpec(s);
    }

    // Opens the drop-down first, as an operator would, and only then looks the caption up among
    // the items. The caption must match one in searchFields: findText gives -1 for an unknown
    // text, which would leave no field chosen.
    void chooseField(const QString &caption)
    {
        cbbFieldDropDown();
        cbbField->setCurrentIndex(cbbField->findText(caption));
    }
    // Returns the bill codes in grid order. It fetches every remaining row first, so a check that
    // rows are still missing has to come before the first call.
    QStringList codes()
    {
        QStringList out;
        db::DataSet *ds = DBGridMain->dataSet();
        ds->fetchAll();
        for (int r = 0; r < ds->recordCount(); ++r)
            out << ds->value(r, "BILLCODE").asString();
        return out;
    }
};

class BillListTest : public DmTest
{
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        connect();
        // The user code is global and one test switches it to "clerk", so it is set again for each
        // test.
        strUserCode = "admin";
        strUserName = "admin";
        today = QDate::currentDate();
        // Bills dated on the first of the month fall into the default period whatever day the test
        // runs.
        first = QDate(today.year(), today.month(), 1);
    }
    // Inserts a bill head with one goods line. The quantity is fixed at 1, so the BILLQTY total
    // equals the number of bills counted. The amount comes as text and goes through Decimal4, so
    // values such as 999999999999.9999 never pass through a floating-point number. A type other
    // than "RK" makes a row in the same table that the list must leave out.
    void bill(const QString &code, const QDate &d, const QString &cus, const char *money, bool audited,
              const QString &type = "RK")
    {
        exec("INSERT INTO RKBILL (BILLCODE, DDATE, CUSNAME, BILLMONEY, BILLQTY, ISSH, BILLTYPE) "
             "VALUES (:c, :d, :n, :m, 1, :s, :t)",
             {{"c", code}, {"d", d}, {"n", cus}, {"m", db::Decimal4::fromString(QString::fromLatin1(money))},
              {"s", audited}, {"t", type}});
        exec("INSERT INTO RKBILL_2 (BILLCODE, SH, SPCODE, SPQTY) VALUES (:c, 1, 'S1', 1)", {{"c", code}});
    }
    QDate today, first;
};

TEST_F(BillListTest, OpensOnThisMonthWithExactTotalsRedRowsAndRowsOnDemand)
{
    // With batches of two rows, five matching bills cannot all arrive in the first fetch, which is
    // what the recordCount check below relies on. It has to be set before the list opens its
    // query.
    tdm->fdCon.setFetchBatch(2);
    bill("RK1", first, "甲", "0.1", true);
    bill("RK2", first, "乙", "0.2", false);
    bill("RK3", first, "丙", "999999999999.9999", false);
    bill("RK4", first, "丁", "-0.0001", true);
    bill("RK5", first, "戊", "3", false);
    // This bill and the next must stay out of both rows and totals: one is a year too old, the
    // other has another bill type. Their 100 and 7 would show up in the sum.
    bill("RK0", first.addYears(-1), "旧", "100", false);
    bill("CK1", first, "出", "7", false, "CK");

    TinyRkList w;
    w.FormShow();
    EXPECT_EQ(w.lsbYear->currentItem()->text(), "今年");
    EXPECT_EQ(w.lsbMonth->currentItem()->text(), QString("%1月份").arg(today.month()));
    EXPECT_LT(w.DBGridMain->dataSet()->recordCount(), 5);          // not everything fetched yet
    // Totals arrive separately from the rows, so the footer may be read only after this wait.
    ASSERT_TRUE(w.WaitForTotals());
    // 0.1 + 0.2 + 999999999999.9999 - 0.0001 + 3 = 1000000000003.2998. The large amount next to
    // the last-place one would expose rounding in the addition.
    EXPECT_EQ(w.DBGridMain->footerSum("BILLMONEY"), db::Decimal4::fromString(QStringLiteral("1000000000003.2998")));
    EXPECT_EQ(w.DBGridMain->footerSum("BILLQTY"), db::Decimal4::fromInt(5));
    EXPECT_EQ(w.codes(), (QStringList{"RK1", "RK2", "RK3", "RK4", "RK5"}));
    // Row 0 is RK1, audited, and keeps the default colour; row 1 is RK2, a draft, and is red.
    EXPECT_FALSE(w.DBGridMain->rowColor(0).isValid());
    EXPECT_EQ(w.DBGridMain->rowColor(1), QColor(Qt::red));
    // The lines of the current bill.
    EXPECT_EQ(w.DBGridDetail->dataSet()->recordCount(), 1);
    EXPECT_EQ(w.DBGridDetail->dataSet()->value(0, "BILLCODE").asString(), "RK1");

    w.btnNotSh->click();
    EXPECT_EQ(w.codes(), (QStringList{"RK2", "RK3", "RK5"}));
    ASSERT_TRUE(w.WaitForTotals());
    // Only the drafts count now: 0.2 + 999999999999.9999 + 3. The wait before it is needed again
    // because the filter started a new count.
    EXPECT_EQ(w.DBGridMain->footerSum("BILLMONEY"), db::Decimal4::fromString(QStringLiteral("1000000000003.1999")));
    w.btnShed->click();
    EXPECT_EQ(w.codes(), (QStringList{"RK1", "RK4"}));
}

TEST_F(BillListTest, SearchTextsAreBoundAndWildcardsMatchLiterally)
{
    // The names come in pairs that differ only if wildcards are taken literally. As a pattern,
    // "50%" would also find "O'Brien 500", and "a_b" would also find "axb".
    bill("RK1", first, "O'Brien -- x; 50%", "1", false);
    bill("RK2", first, "O'Brien 500", "1", true);
    bill("RK3", first, "a_b", "1", false);
    bill("RK4", first, "axb", "1", false);
    TinyRkList w;
    w.FormShow();
    w.chooseField("往来单位名称");

    // The exact flag goes into cbxLike, where checked means the whole name must match. "O'Brien"
    // therefore finds two bills unchecked and none checked, since both names go on after it.
    const struct { const char *text; bool exact; QStringList codes; } cases[] = {
        {"50%", false, {"RK1"}},
        {"%", false, {"RK1"}},
        {"a_b", false, {"RK3"}},
        {"O'Brien", false, {"RK1", "RK2"}},
        {"O'Brien -- x; 50%", true, {"RK1"}},
        {"O'Brien", true, {}},
        {"'; DELETE FROM RKBILL; --", false, {}},
        {"x' OR '1'='1", true, {}},
    };
    for (const auto &c : cases) {
        w.edtKey->setText(QString::fromUtf8(c.text));
        w.cbxLike->setChecked(c.exact);
        w.btnSearch->click();
        EXPECT_EQ(w.codes(), c.codes) << c.text;
    }
    // The search text containing a DELETE was compared as plain data, so all four bills are still
    // there.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RKBILL").asInt(), 4);

    // The state filter keeps the field filter and the period.
    w.edtKey->setText("O'Brien");
    w.cbxLike->setChecked(false);
    w.btnSearch->click();
    w.btnNotSh->click();
    EXPECT_EQ(w.codes(), QStringList{"RK1"});
    // A field with an empty value is ignored.
    w.edtKey->clear();
    // The state filter is cleared first; otherwise audited RK2 would be missing and the count
    // would be 3.
    w.btnAll->click();
    w.btnSearch->click();
    EXPECT_EQ(w.codes().size(), 4);
    // Refresh returns to this month and all states.
    w.btnNotSh->click();
    // The draft filter is on at this point and would show three bills, so four rows prove that the
    // refresh dropped it.
    w.RefreshRecord();
    EXPECT_EQ(w.FSearchObj.FBs, bsAll);
    EXPECT_EQ(w.codes().size(), 4);
}

TEST_F(BillListTest, YearAndMonthListsChooseThePeriod)
{
    const int y = today.year();
    // Both bills lie in last year but in different halves, so a year, a month and a half-year
    // choice each give a different result.
    bill("RK1", QDate(y - 1, 3, 15), "甲", "1", false);
    bill("RK2", QDate(y - 1, 7, 1), "乙", "1", false);
    TinyRkList w;
    w.FormShow();
    // Selects the entry only; the matching click handler is called separately afterwards. The text
    // must exist in the list, because first() needs a non-empty result.
    auto pick = [](QListWidget *l, const QString &text) {
        l->setCurrentItem(l->findItems(text, Qt::MatchExactly).first());
    };
    pick(w.lsbYear, "去年");
    w.lsbYearClick();
    EXPECT_EQ(w.codes(), (QStringList{"RK1", "RK2"}));
    pick(w.lsbMonth, "3月份");
    w.lsbMonthClick();
    EXPECT_EQ(w.FSearchObj.FBeginDate, QString("%1-03-01").arg(y - 1));
    EXPECT_EQ(w.FSearchObj.FEndDate, QString("%1-03-31").arg(y - 1));
    EXPECT_EQ(w.codes(), QStringList{"RK1"});
    pick(w.lsbMonth, "下半年");
    w.lsbMonthClick();
    EXPECT_EQ(w.codes(), QStringList{"RK2"});
    EXPECT_EQ(w.dt1->date(), QDate(y - 1, 7, 1));
    // The step is relative to the period already chosen, not to today: from last year (y - 1)
    // "next year" leads to y.
    pick(w.lsbYear, "下一年");
    w.lsbYearClick();
    EXPECT_EQ(w.FSearchObj.FBeginDate, QString("%1-01-01").arg(y));
    // February of a leap year ends on the 29th.
    w.FSearchObj.FBeginDate = "2024-01-01";
    pick(w.lsbMonth, "2月份");
    w.lsbMonthClick();
    EXPECT_EQ(w.FSearchObj.FEndDate, "2024-02-29");
}

TEST_F(BillListTest, CommandsFollowTheBillStateAndTheRights)
{
    bill("RK1", first, "甲", "1", false);
    bill("RK2", first, "乙", "1", true);
    TinyRkList w;
    w.FormShow();

    // Edit and delete refuse the audited bill; double-click views.
    w.DBGridMain->setCurrentRow(1);
    w.btnMod->click();
    EXPECT_EQ(msgs->last().msg, "已审核的单据不能修改，请点击去审后再修改。");
    w.btnDel->click();
    EXPECT_EQ(msgs->last().msg, "单据已审核不能删除，请点击去审后再删除。");
    w.DBGridMainDblClick();
    EXPECT_EQ(w.opened, QStringList{"2:RK2"});
    w.N8->trigger();
    EXPECT_EQ(w.printed, QStringList{"RK2"});

    // Audit, then delete after another workstation audited it meanwhile: nothing is deleted.
    w.DBGridMain->setCurrentRow(0);
    w.btnSh->click();
    EXPECT_EQ(msgs->last().msg, "审核成功");
    EXPECT_TRUE(scalar("SELECT ISSH FROM RKBILL WHERE BILLCODE='RK1'").asBool());
    EXPECT_TRUE(w.CurrentBillAudited());        // the row shows the new state
    w.btnNoSh->click();
    EXPECT_EQ(msgs->last().msg, "去审成功。");
    // Written straight to the table, so the grid row still says draft. The list's own state check
    // lets the delete through to the question, and only the delete itself can notice the change.
    exec("UPDATE RKBILL SET ISSH=TRUE WHERE BILLCODE='RK1'");
    // The answer must be queued before the click, because the question is asked while the click is
    // being handled.
    msgs->queueAnswer(true);
    w.btnDel->click();
    EXPECT_TRUE(msgs->last().msg.startsWith("单据删除失败。错误信息："));
    // The goods line must survive too: a refused delete may not remove the lines and leave the
    // head.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RKBILL_2 WHERE BILLCODE='RK1'").asInt(), 1);
    exec("UPDATE RKBILL SET ISSH=FALSE WHERE BILLCODE='RK1'");
    msgs->queueAnswer(true);
    w.btnDel->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RKBILL WHERE BILLCODE='RK1'").asInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RKBILL_2 WHERE BILLCODE='RK1'").asInt(), 0);
    EXPECT_EQ(w.codes(), QStringList{"RK2"});

    // An operator whose rights cannot be read: buttons off, menu entries and double-click silent.
    strUserCode = "clerk";
    TinyRkList limited;
    limited.FormShow();
    EXPECT_FALSE(limited.btnMod->isEnabled());
    EXPECT_FALSE(limited.btnView->isEnabled());
    EXPECT_TRUE(limited.btnClose->isEnabled());
    limited.N2->trigger();
    limited.N4->trigger();
    limited.DBGridMainDblClick();
    EXPECT_TRUE(limited.opened.isEmpty());
}

TEST_F(BillListTest, EmptyListWarnsInsteadOfActing)
{
    TinyRkList w;
    w.FormShow();
    // No bill was inserted, so each command has to stop at its own warning; posting, printing and
    // exporting word it differently from editing.
    const struct { QToolButton *button; const char *msg; } cases[] = {
        {w.btnMod, "当前没有记录。"}, {w.btnView, "当前没有记录。"}, {w.btnDel, "当前没有记录。"},
        {w.btnSh, "当前没有单据。"}, {w.btnNoSh, "当前没有单据。"}, {w.btnPrint, "没有数据可打印。"},
        {w.btnExcel, "没有数据可导出。"},
    };
    for (const auto &c : cases) {
        c.button->click();
        EXPECT_EQ(msgs->last().msg, QString::fromUtf8(c.msg)) << c.msg;
    }
    EXPECT_TRUE(w.opened.isEmpty());
}

// Each kind's list says its own texts: "查看" of a row without a code, the delete's question and
// "去审" of a draft.
TEST_F(BillListTest, EachKindsListSaysItsOwnTexts)
{
    connectForWindows();
    const char *const usualDelete = "是否真的要删除当前选中的单据？";
    const char *const usualDraft = "单据已经处于未审核状态，不需执行此操作。";
    const struct
    {
        const char *kind;
        // A factory rather than a finished window, so each list is created only after its
        // blank-code row is in the table.
        std::function<std::unique_ptr<TfrmBaseDataManager>()> make;
        // The only parameter is the date, bound to today so the row falls into the default period.
        // Purchase bills and purchase orders both use type 'JH' and differ by table, BUSBILL or
        // DBILL; sales bills and orders do the same with 'XS'.
        const char *insert;
        const char *view, *del, *draft;
    } cases[] = {
        {"RK", [] { return std::make_unique<TfrmSPRK>(); }, "INSERT INTO RKBILL (BILLCODE, DDATE, BILLTYPE, ISSH) VALUES (' ', :d, 'RK', FALSE)",
         "请选择一张单后点查看。", usualDelete, usualDraft},
        {"JH", [] { return std::make_unique<TfrmCKJH>(); }, "INSERT INTO BUSBILL (BILLCODE, DDATE, BILLTYPE, ISSH) VALUES (' ', :d, 'JH', FALSE)",
         "请选择一单后点查看。", usualDelete, usualDraft},
        {"TH", [] { return std::make_unique<TfrmCKTH>(); }, "INSERT INTO BUSBILL (BILLCODE, DDATE, BILLTYPE, ISSH) VALUES (' ', :d, 'TH', FALSE)",
         "请选择一张退货单后点查看。", usualDelete, usualDraft},
        {"JD", [] { return std::make_unique<TfrmCKJHD>(); }, "INSERT INTO DBILL (BILLCODE, DDATE, BILLTYPE, ISSH) VALUES (' ', :d, 'JH', FALSE)",
         "请选择一张订单后点查看。", usualDelete, usualDraft},
        {"XS", [] { return std::make_unique<TfrmSXCH>(); }, "INSERT INTO BUSBILL (BILLCODE, DDATE, BILLTYPE, ISSH) VALUES (' ', :d, 'XS', FALSE)",
         "请选择一张销售送货单后点查看。", usualDelete, usualDraft},
        {"XT", [] { return std::make_unique<TfrmSXTH>(); }, "INSERT INTO BUSBILL (BILLCODE, DDATE, BILLTYPE, ISSH) VALUES (' ', :d, 'XT', FALSE)",
         "请选择一张退货单后点查看。", usualDelete, usualDraft},
        {"XD", [] { return std::make_unique<TfrmSXCHD>(); }, "INSERT INTO DBILL (BILLCODE, DDATE, BILLTYPE, ISSH) VALUES (' ', :d, 'XS', FALSE)",
         "请选择一张订单后点查看。", usualDelete, usualDraft},
        {"BOM", [] { return std::make_unique<TfrmBOM>(); }, "INSERT INTO BOM (BILLCODE, DDATE, BILLSTATE, ISSH) VALUES (' ', :d, TRUE, FALSE)",
         "请选择一张订单后点查看。", "是否要删除当前选中的单据？", usualDraft},
        {"ZZ", [] { return std::make_unique<TfrmSPZZ>(); }, "INSERT INTO SPZZ (BILLCODE, DDATE, ISSH) VALUES (' ', :d, FALSE)",
         "请选择一张单后点查看。", "是否要删除当前选中的单据？", "单据已经处于去审核状态，不需执行此操作。"},
        {"SK", [] { return std::make_unique<TfrmSXSK>(); }, "INSERT INTO SKFKBILL (BILLCODE, DDATE, BILLTYPE, ISSH) VALUES (' ', :d, 1, FALSE)",
         "请选择一张单后点查看。", "是否要删除当前选中的单据？", "单据已经处于去审核状态，不需执行此操作。"},
        {"FK", [] { return std::make_unique<TfrmJHFK>(); }, "INSERT INTO SKFKBILL (BILLCODE, DDATE, BILLTYPE, ISSH) VALUES (' ', :d, 2, FALSE)",
         "请选择一张单后点查看。", "是否要删除当前选中的单据？", "单据已经处于去审核状态，不需执行此操作。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        // A draft whose code is blank: nothing to view, delete or un-audit by its code.
        exec(QString::fromLatin1(c.insert), {{"d", today}});
        const std::unique_ptr<TfrmBaseDataManager> w = c.make();
        w->FormShow();
        // The blank-code row must count as a current bill, or the commands would give the
        // empty-list warnings instead of the texts checked here.
        ASSERT_TRUE(w->HasCurrentBill());
        msgs->clear();
        w->ViewRecord();
        // Answering no keeps the row, so CancelRecord still has a draft to complain about.
        msgs->queueAnswer(false);
        w->DelRecord();
        w->CancelRecord();
        EXPECT_EQ(msgs->texts(), (QStringList{QString::fromUtf8(c.view), QString::fromUtf8(c.del), QString::fromUtf8(c.draft)}));
        // Kinds share their tables: the next case gets its own blank code.
        for (const char *table : {"RKBILL", "BUSBILL", "DBILL", "BOM", "SPZZ", "SKFKBILL"})
            exec(QStringLiteral("DELETE FROM %1 WHERE BILLCODE=' '").arg(QLatin1String(table)));
    }
}

TEST_F(BillListTest, ColumnDialogStoresCaptionsForTheListKey)
{
    bill("RK1", first, "甲", "1", false);
    // Fills the in-memory field table before any list or dialog is made. It is not reloaded later,
    // so the second list must pick up the new caption from what the save itself updated.
    db::Query cache(tdm->fdCon, "SELECT * FROM SYSFIELDINFO");
    cache.open();
    tdm->fdMemField.copyFrom(cache);
    TinyRkList w;
    w.FormShow();
    TfrmSetCol dlg;
    dlg.Fill(w.DBGridMain, "RKBILL", true, w.objectName());
    EXPECT_EQ(dlg.FFlag, "SPRK");
    // Rename the bill code column and hide the customer column in one save.
    for (int i = 0; i < dlg.lView->topLevelItemCount(); ++i) {
        // In each item, column 0 carries the visibility check box, column 1 the editable caption
        // and column 2 the field name used to find the row.
        QTreeWidgetItem *it = dlg.lView->topLevelItem(i);
        if (it->text(2) == "BILLCODE")
            it->setText(1, "入库单号");
        if (it->text(2) == "CUSNAME")
            it->setCheckState(0, Qt::Unchecked);
    }
    msgs->queueAnswer(true);
    dlg.btnSaveClick();
    EXPECT_EQ(msgs->last().msg, "设置成功,下次进入该窗口后生效。");
    // Hiding a column acts on the open grid at once, while a new caption waits for the next list.
    EXPECT_FALSE(w.DBGridMain->isColumnVisible("CUSNAME"));
    EXPECT_EQ(w.DBGridMain->columnTitle("BILLCODE"), "单据编码");   // shows the next time
    EXPECT_EQ(scalar("SELECT SHOWNAME FROM SYSFIELDINFO WHERE FTABLENAME='RKBILL' AND FFIELDNAME='BILLCODE' "
                     "AND FLAG='SPRK'").asString(), "入库单号");

    TinyRkList again;
    again.FormShow();
    EXPECT_EQ(again.DBGridMain->columnTitle("BILLCODE"), "入库单号");
}

} // namespace

namespace {

TEST_F(BillListTest, TheFirstRowsShowWhileTheTotalsAreCountedAndANewSearchReplacesThem)
{
    bill("RK1", first, "甲", "1", true);
    bill("RK2", first, "乙", "2", false);
    bill("RK3", first.addYears(-1), "旧", "40", true);
    TinyRkList w;
    w.FormShow();
    // The rows are there at once; the footer says the totals are still being counted until they come.
    EXPECT_EQ(w.codes(), (QStringList{"RK1", "RK2"}));
    // The count may already have finished, so the pending text is checked only if the footer is
    // still in that state.
    if (w.DBGridMain->footerState() == ui::DataGrid::FooterState::Pending) {
        EXPECT_EQ(w.DBGridMain->footerText("BILLMONEY"), "统计中…");
    }
    ASSERT_TRUE(w.WaitForTotals());
    EXPECT_EQ(w.DBGridMain->footerState(), ui::DataGrid::FooterState::Ready);
    EXPECT_EQ(w.DBGridMain->footerSum("BILLMONEY"), db::Decimal4::fromInt(3));

    // Three searches in a row: only the last one's totals are shown.
    w.btnShed->click();
    w.lsbYear->setCurrentRow(3);   // "去年"
    w.lsbYearClick();
    w.btnNotSh->click();
    ASSERT_TRUE(w.WaitForTotals());
    EXPECT_TRUE(w.codes().isEmpty());
    EXPECT_EQ(w.DBGridMain->footerSum("BILLMONEY"), db::Decimal4());
    // Still in last year, the audited filter finds RK3 alone, hence 40.
    w.btnShed->click();
    ASSERT_TRUE(w.WaitForTotals());
    EXPECT_EQ(w.DBGridMain->footerSum("BILLMONEY"), db::Decimal4::fromInt(40));
}

} // namespace
