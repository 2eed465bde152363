// The other-receipt and other-issue lists on a real account set: what they show, searches with
// hostile texts, audit and un-audit posting stock through the one audit path, bills changed by
// another workstation after the list was loaded, delete, the editor and print hooks, rights and
// the registration with the main window.
#include "support/DmFixture.h"

#include "core/MainForm.h"
#include "core/Rights.h"
#include "core/rules/AuditFrame.h"
#include "core/rules/BillKinds.h"
#include "inventory/InventoryRegistry.h"
#include "inventory/Unit_SPCK.h"
#include "inventory/Unit_SPRK.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "support/rules/Values.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <ibase.h>
#include <memory>

namespace {

using lztest::D;

// One bill line for the bill helper. The numbers are kept as text and turned into exact decimals
// with D, so no binary rounding gets into the stock figures the tests compare.
struct Line
{
    const char *code;
    const char *qty;
    const char *price;
    const char *money;
};

// Returns the list through its base class so that one loop can check both kinds. A kind other than
// CK gives the receipt list.
std::unique_ptr<TfrmRkBillList> makeList(bills::BillKindId kind)
{
    if (kind == bills::BillKindId::CK)
        return std::make_unique<TfrmSPCK>();
    return std::make_unique<TfrmSPRK>();
}

// The text stored in BILLTYPE, which the tests also use as the prefix of their bill codes.
const char *typeOf(bills::BillKindId kind)
{
    return kind == bills::BillKindId::CK ? "CK" : "RK";
}

// Fixture for both lists. bill and setStock write the starting rows directly, a test then drives
// the window's own buttons, and stock, codes and scalar read back what the database and the grid
// hold. Audits need wireAudits to have run, and the operator's name has to be set because the
// audit stores it in the bill.
class RkListTest : public DmTest
{
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        connect();
        strUserCode = "admin";
        strUserName = "张三";
        // The lists open on the current month. Its first day lies in that month whatever day the
        // tests run, and one month earlier is certainly outside it.
        first = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1);
        wireAudits();
    }
    void TearDown() override
    {
        // Registered editors and printers are kept outside the test object, and those of a test
        // capture its local variables by reference, so they must not survive into the next test.
        bills::ClearBillRegistries();
        DmTest::TearDown();
    }

    // The head always has money 10 and quantity 2, whatever the lines add up to; tests on totals
    // count heads, tests on stock count lines. Passing audited as true only stores the flag and
    // posts no stock. Without a valid date the bill gets the first of the month.
    void bill(const QString &code, bills::BillKindId kind, bool audited, const std::vector<Line> &lines = {},
              const QDate &date = QDate(), const QString &cus = "客户", const QString &inout = "类型")
    {
        exec("INSERT INTO RKBILL (BILLCODE, DDATE, CUSNAME, INOUTTYPE, CKNAME, BILLMONEY, BILLQTY, ISSH, "
             "ISPRINT, SHMAN, BILLTYPE) VALUES (:c, :d, :n, :t, :w, 10, 2, :s, FALSE, '', :k)",
             {{"c", code},
              {"d", date.isValid() ? date : first},
              {"n", cus},
              {"t", inout},
              {"w", ck},
              {"s", audited},
              {"k", QString::fromLatin1(typeOf(kind))}});
        int sh = 1;
        for (const Line &l : lines) {
            // The goods exist: a bill that moves stock names no other.
            exec("UPDATE OR INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES (:g, '商品') MATCHING (SPCODE)",
                 {{"g", QString::fromUtf8(l.code)}});
            // Lines are numbered from 1 in the order given.
            exec("INSERT INTO RKBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPQTY, SPPRICE, SPMONEY) "
                 "VALUES (:c, :sh, :g, '商品', :q, :p, :m)",
                 {{"c", code}, {"sh", sh++}, {"g", QString::fromUtf8(l.code)}, {"q", D(l.qty)},
                  {"p", D(l.price)}, {"m", D(l.money)}});
        }
    }
    // A plain insert, so a test calls it for goods that have no stock row in the warehouse yet.
    void setStock(const QString &code, const char *qty, const char *price)
    {
        exec("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY, SPPRICE) VALUES (:w, :c, '商品', :q, :p)",
             {{"w", ck}, {"c", code}, {"q", D(qty)}, {"p", D(price)}});
    }
    // "qty@price" of the stock row, "none" without one.
    QString stock(const QString &code)
    {
        db::Query q(tdm->fdCon, "SELECT SPQTY, SPPRICE FROM STOCKINFO WHERE CKNAME=:w AND SPCODE=:c");
        q.setParam("w", ck);
        q.setParam("c", code);
        q.open();
        if (q.isEmpty())
            return "none";
        return q.field("SPQTY").asDecimal().toString(4) + "@" + q.field("SPPRICE").asDecimal().toString(4);
    }
    // Loads the remaining rows before counting, as recordCount is used as the loop's end. The
    // order of the grid is kept, so callers check the sorting too.
    QStringList codes(TfrmRkBillList &w)
    {
        QStringList out;
        db::DataSet *ds = w.DBGridMain->dataSet();
        ds->fetchAll();
        for (int r = 0; r < ds->recordCount(); ++r)
            out << ds->value(r, "BILLCODE").asString().trimmed();
        return out;
    }
    // Moves the data set to the bill first and then sets the grid's row to match, because the
    // commands act on the current row. A bill that is not in the list fails the assertion, which
    // ends this helper but not the test.
    void select(TfrmRkBillList &w, const QString &code)
    {
        db::DataSet *ds = w.DBGridMain->dataSet();
        ASSERT_TRUE(ds->locate("BILLCODE", db::Value(code))) << code.toStdString();
        w.DBGridMain->setCurrentRow(ds->recNo());
    }
    // A second workstation on the same account set.
    std::unique_ptr<db::Connection> otherWorkstation()
    {
        auto c = std::make_unique<db::Connection>();
        db::ConnectParams p = tdm->fdCon.params();
        // With a short lock timeout, a conflict between the two connections ends in an error after
        // two seconds and does not hang the test run.
        p.lockTimeoutSeconds = 2;
        c->open(p);
        return c;
    }

    QDate first;
    const QString ck = "主仓库";
};

TEST_F(RkListTest, EachListShowsItsKindThisMonthWithItsCaptionsAndLines)
{
    const struct
    {
        bills::BillKindId kind;
        const char *form, *caption, *codeCaption, *typeCaption, *ckCaption;
    } cases[] = {
        {bills::BillKindId::RK, "frmSPRK", "其它入库管理", "单据编码", "入库类型", "仓库名称"},
        {bills::BillKindId::CK, "frmSPCK", "其它出库管理", "单据编号", "出库类型", "出货仓库"},
    };
    // Each kind gets one audited and one unaudited bill in the opposite order, so the colour check
    // below cannot pass by row position alone. Code A is used in both kinds, which would reveal
    // lines mixed up between bills.
    bill("RK.1", bills::BillKindId::RK, true, {{"A", "1", "2", "2"}, {"B", "3", "1", "3"}});
    bill("RK.2", bills::BillKindId::RK, false);
    bill("RK.0", bills::BillKindId::RK, false, {}, first.addMonths(-1));
    bill("CK.1", bills::BillKindId::CK, false, {{"A", "1", "0", "0"}});
    bill("CK.2", bills::BillKindId::CK, true);

    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        auto w = makeList(c.kind);
        w->FormShow();
        EXPECT_EQ(w->objectName(), c.form);
        EXPECT_EQ(w->windowTitle(), c.caption);
        EXPECT_EQ(w->DBGridMain->visibleFields().size(), 20);
        EXPECT_EQ(w->DBGridMain->columnTitle("BILLCODE"), c.codeCaption);
        EXPECT_EQ(w->DBGridMain->columnTitle("INOUTTYPE"), c.typeCaption);
        EXPECT_EQ(w->DBGridMain->columnTitle("CKNAME"), c.ckCaption);
        EXPECT_EQ(w->DBGridMain->visibleFields().last(), "CKNAME");

        const QString t = typeOf(c.kind);
        EXPECT_EQ(codes(*w), (QStringList{t + ".1", t + ".2"}));   // not last month's, not the twin's
        // Audited rows have no colour of their own and unaudited ones are red. The audited bill is
        // row 0 in the receipt list and row 1 in the issue list.
        EXPECT_FALSE(w->DBGridMain->rowColor(c.kind == bills::BillKindId::RK ? 0 : 1).isValid());
        EXPECT_EQ(w->DBGridMain->rowColor(c.kind == bills::BillKindId::RK ? 1 : 0), QColor(Qt::red));
        // The totals are not ready as soon as the list is shown, so the footer may be read only
        // after this wait. Two listed heads of 10 give 20; last month's bill would make it 30.
        ASSERT_TRUE(w->WaitForTotals());
        EXPECT_EQ(w->DBGridMain->footerSum("BILLMONEY"), db::Decimal4::fromInt(20));

        // The searchable fields, in their order.
        w->cbbFieldDropDown();
        QStringList items;
        for (int i = 0; i < w->cbbField->count(); ++i)
            items << w->cbbField->itemText(i);
        EXPECT_EQ(items, (QStringList{"仓库名称", "单据编号", "经手人", "往来单位编码", "往来单位名称", "联系电话",
                                      "联系地址", "联系人", c.typeCaption, "自定义单号", "摘要说明"}));

        // The lines of the current bill follow the head grid.
        EXPECT_EQ(w->DBGridDetail->visibleFields(),
                  (QStringList{"SH", "SPCODE", "SPNAME", "SPDW", "SPKG", "SPSN", "SPCOLOR", "SPPINPAI", "SPQTY",
                               "SPPRICE", "SPMONEY", "SPNOTE"}));
        EXPECT_EQ(w->DBGridDetail->columnTitle("SPPINPAI"), "品牌名称");
        select(*w, t + ".1");
        EXPECT_EQ(w->DBGridDetail->dataSet()->recordCount(), c.kind == bills::BillKindId::RK ? 2 : 1);
        select(*w, t + ".2");
        // The second bill has no lines, so the detail grid must become empty and not keep those of
        // the bill selected before.
        EXPECT_EQ(w->DBGridDetail->dataSet()->recordCount(), 0);
    }
}

TEST_F(RkListTest, SearchTextsWithQuotesCommentsAndWildcardsAreTakenLiterally)
{
    // The names are picked so that a wildcard would give itself away. If the percent sign in "50%"
    // were a pattern, "O'Brien 500" would match as well, and a bare "_" would find all three bills
    // and not just "a_b".
    bill("RK.1", bills::BillKindId::RK, false, {}, QDate(), "O'Brien -- x; 50%", "退'货");
    bill("RK.2", bills::BillKindId::RK, true, {}, QDate(), "O'Brien 500", "赠品");
    bill("RK.3", bills::BillKindId::RK, false, {}, QDate(), "a_b", "赠品");
    TfrmSPRK w;
    w.FormShow();
    auto choose = [&](const QString &caption) {
        // The drop-down handler fills the box, so it has to run before the caption is looked up.
        // An unknown caption gives index -1, which the assertion catches.
        w.cbbFieldDropDown();
        w.cbbField->setCurrentIndex(w.cbbField->findText(caption));
        ASSERT_GE(w.cbbField->currentIndex(), 0);
    };

    const struct
    {
        const char *field, *text;
        bool exact;
        QStringList codes;
    } cases[] = {
        {"往来单位名称", "50%", false, {"RK.1"}},
        {"往来单位名称", "%", false, {"RK.1"}},
        {"往来单位名称", "_", false, {"RK.3"}},
        {"往来单位名称", "O'Brien", false, {"RK.1", "RK.2"}},
        {"往来单位名称", "O'Brien -- x; 50%", true, {"RK.1"}},
        {"往来单位名称", "O'Brien", true, {}},
        {"往来单位名称", "'; DELETE FROM RKBILL; --", false, {}},
        {"入库类型", "x' OR '1'='1", true, {}},
        {"入库类型", "退'货", true, {"RK.1"}},
        {"入库类型", "赠", false, {"RK.2", "RK.3"}},
        {"入库类型", "  ", false, {"RK.1", "RK.2", "RK.3"}},   // an empty value ignores the field
    };
    for (const auto &c : cases) {
        choose(c.field);
        w.edtKey->setText(QString::fromUtf8(c.text));
        // A ticked cbxLike asks for the whole text, an empty one for a part of it: "O'Brien" finds
        // two bills as a part and none as a whole.
        w.cbxLike->setChecked(c.exact);
        w.btnSearch->click();
        EXPECT_EQ(codes(w), c.codes) << c.text;
    }
    // The search text with the DELETE statement was only compared, so the three bills are still
    // there.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RKBILL").asInt(), 3);

    // The state filter keeps the field filter.
    choose("入库类型");
    w.edtKey->setText("赠");
    w.cbxLike->setChecked(false);
    w.btnSearch->click();
    w.btnNotSh->click();
    // The text "赠" matches RK.2 and RK.3, and only RK.3 is unaudited. RK.1 is unaudited too and
    // would appear if the state button dropped the text filter.
    EXPECT_EQ(codes(w), QStringList{"RK.3"});
}

// The audit's commit went through and its answer was lost with the connection: the list does not
// call it failed, and says it may be done and to look before auditing again.
TEST_F(RkListTest, AnAuditWhoseAnswerWasLostIsNotCalledFailed)
{
    setStock("A", "10", "5");
    bill("RK.1", bills::BillKindId::RK, false, {{"A", "5", "8", "40"}});
    TfrmSPRK rk;
    rk.FormShow();
    select(rk, "RK.1");
    // The hook throws after the commit has taken effect, so the list gets a network error although
    // the audit is stored. The exception carries the engine's network codes, which set it apart
    // from an ordinary database error.
    dm->fdCon.setAfterCommitHook([] {
        throw db::Error::fromEngine(QStringLiteral("Error reading data from the connection."), QStringLiteral("08006"),
                                    {isc_network_error, isc_net_read_err});
    });
    msgs->clear();
    rk.btnSh->click();
    // Taken out again before the checks below, since the hook would go on throwing at later
    // commits of this connection.
    dm->fdCon.setAfterCommitHook(nullptr);
    ASSERT_FALSE(msgs->texts().isEmpty());
    const QString said = msgs->texts().join('|');
    EXPECT_FALSE(said.contains("失败")) << said.toStdString();
    EXPECT_TRUE(said.startsWith("与数据库的连接在提交时中断，没有收到数据库的答复，本次操作可能已经完成。")) << said.toStdString();
    // The bill is in fact audited, so a message that called the audit failed would invite the
    // operator to post it again.
    EXPECT_TRUE(scalar("SELECT ISSH FROM RKBILL WHERE BILLCODE='RK.1'").asBool());
}

TEST_F(RkListTest, AuditAndUnauditFromTheListPostAndRestoreStock)
{
    // Receipt: A goes from 10 @ 5 to 15 @ 6, B (no row) appears at its line price.
    setStock("A", "10", "5");
    // The new cost is the old value plus the line's money over the new quantity: (10 × 5 + 40) ÷
    // (10 + 5) = 6. B has no stock row, so one is created with 2 at 3.
    bill("RK.1", bills::BillKindId::RK, false, {{"A", "5", "8", "40"}, {"B", "2", "3", "6"}});
    TfrmSPRK rk;
    rk.FormShow();
    select(rk, "RK.1");
    rk.btnSh->click();
    EXPECT_EQ(msgs->last().msg, "审核成功");
    EXPECT_EQ(stock("A"), "15.0000@6.0000");
    EXPECT_EQ(stock("B"), "2.0000@3.0000");
    EXPECT_EQ(scalar("SELECT SHMAN FROM RKBILL WHERE BILLCODE='RK.1'").asString(), "张三");
    EXPECT_TRUE(rk.CurrentBillAudited());                 // the row shows the new state
    EXPECT_EQ(rk.CurrentBillCode(), "RK.1");
    EXPECT_FALSE(rk.DBGridMain->rowColor(rk.DBGridMain->currentRow()).isValid());
    // The second audit is refused from the state shown in the row, and the stock must not move
    // again.
    rk.btnSh->click();
    EXPECT_EQ(msgs->last().msg, "单据已经处于审核状态，不需执行此操作。");
    EXPECT_EQ(stock("A"), "15.0000@6.0000");

    // Issue of 12 A: the cost stays; un-auditing the receipt afterwards leaves A negative, silently.
    bill("CK.1", bills::BillKindId::CK, false, {{"A", "12", "0", "0"}});
    // This list is opened after the bill was inserted, so its first load already contains CK.1.
    TfrmSPCK ckList;
    ckList.FormShow();
    select(ckList, "CK.1");
    // The menu entry takes the same path as btnSh. An issue lowers the quantity, 15 - 12 = 3, and
    // leaves the cost at 6.
    ckList.N15->trigger();
    EXPECT_EQ(msgs->last().msg, "审核成功");
    EXPECT_EQ(stock("A"), "3.0000@6.0000");

    msgs->clear();
    rk.btnNoSh->click();
    // Comparing the whole message list shows that no question or warning about negative stock came
    // before the success message.
    EXPECT_EQ(msgs->texts(), QStringList{"去审成功。"});
    EXPECT_EQ(stock("A"), "-2.0000@11.0000");             // (3 × 6 − 40) ÷ (3 − 5)
    // B goes back to 2 - 2 = 0. No average can be worked out over a quantity of zero, so the row
    // stays with its last cost of 3.
    EXPECT_EQ(stock("B"), "0.0000@3.0000");
    EXPECT_FALSE(scalar("SELECT ISSH FROM RKBILL WHERE BILLCODE='RK.1'").asBool());
    EXPECT_FALSE(rk.CurrentBillAudited());
    rk.btnNoSh->click();
    EXPECT_EQ(msgs->last().msg, "单据已经处于未审核状态，不需执行此操作。");

    // Un-auditing the issue puts its quantity back, cost untouched.
    select(ckList, "CK.1");
    ckList.btnNoSh->click();
    EXPECT_EQ(msgs->last().msg, "去审成功。");
    // The quantity is -2 + 12 = 10. The cost remains 11 and does not return to the starting 5,
    // because an issue never recalculates it here.
    EXPECT_EQ(stock("A"), "10.0000@11.0000");
}

TEST_F(RkListTest, BillChangedOnAnotherWorkstationAfterLoadingPostsNothing)
{
    setStock("A", "10", "5");
    bill("RK.1", bills::BillKindId::RK, false, {{"A", "5", "8", "40"}});
    // Stored as audited without posting, so the stock still starts at 10 @ 5 although this bill's
    // line is not contained in it.
    bill("RK.2", bills::BillKindId::RK, true, {{"A", "1", "5", "5"}});
    TfrmSPRK w;
    w.FormShow();
    auto other = otherWorkstation();

    // Audited elsewhere while this list still shows it unaudited: posted once only.
    bills::AuditStoredBill(*other, bills::BillKindId::RK, "RK.1", true, bills::AuditOrigin::List, "李四");
    EXPECT_EQ(stock("A"), "15.0000@6.0000");
    select(w, "RK.1");
    // The row must still be out of date here. Otherwise the list would refuse by itself, and the
    // check against the stored bill would not be reached.
    ASSERT_FALSE(w.CurrentBillAudited());
    w.btnSh->click();
    EXPECT_EQ(msgs->last().kind, MsgKind::Err);
    // The expected text is built from the same error class the audit uses, so the test checks the
    // reason and not a copy of its wording.
    EXPECT_EQ(msgs->last().msg,
              "单据审核失败。" + bills::BillStateError(bills::BillStateError::Reason::AlreadyAudited, "RK.1").message());
    EXPECT_EQ(stock("A"), "15.0000@6.0000");
    // The refused audit must not replace the name of the operator who really audited the bill.
    EXPECT_EQ(scalar("SELECT SHMAN FROM RKBILL WHERE BILLCODE='RK.1'").asString(), "李四");
    EXPECT_TRUE(w.CurrentBillAudited());                  // the list now shows the stored state

    // Un-audited elsewhere: this list's un-audit reverses nothing a second time.
    bills::AuditStoredBill(*other, bills::BillKindId::RK, "RK.2", false, bills::AuditOrigin::List, "李四");
    // Taking RK.2's line out gives (15 × 6 - 5) ÷ (15 - 1) = 85 ÷ 14, which is 6.0714 at four
    // decimals.
    EXPECT_EQ(stock("A"), "14.0000@6.0714");
    select(w, "RK.2");
    ASSERT_TRUE(w.CurrentBillAudited());
    w.btnNoSh->click();
    EXPECT_EQ(msgs->last().msg,
              "单据去审失败。" + bills::BillStateError(bills::BillStateError::Reason::NotAudited, "RK.2").message());
    EXPECT_EQ(stock("A"), "14.0000@6.0714");

    // Deleted elsewhere: the audit finds no bill and posts nothing.
    bill("RK.3", bills::BillKindId::RK, false, {{"A", "1", "1", "1"}});
    // RK.3 was inserted after the list was loaded, so the list is refreshed to show it before the
    // other connection deletes it.
    w.RefreshRecord();
    select(w, "RK.3");
    other->execute("DELETE FROM RKBILL WHERE BILLCODE='RK.3'");
    w.btnSh->click();
    EXPECT_TRUE(msgs->last().msg.startsWith("单据审核失败。")) << msgs->last().msg.toStdString();
    EXPECT_EQ(stock("A"), "14.0000@6.0714");
}

TEST_F(RkListTest, DeleteRemovesHeadAndLinesOnlyOfAnUnauditedBill)
{
    bill("CK.1", bills::BillKindId::CK, false, {{"A", "1", "0", "0"}, {"B", "1", "0", "0"}});
    bill("CK.2", bills::BillKindId::CK, true, {{"A", "1", "0", "0"}});
    bill("CK.3", bills::BillKindId::CK, false, {{"A", "1", "0", "0"}});
    TfrmSPCK w;
    w.FormShow();
    // Counts the stored lines of a bill, so that a delete that leaves lines behind, or removes
    // them after a refusal, is noticed.
    auto lines = [&](const char *code) {
        return scalar("SELECT COUNT(*) FROM RKBILL_2 WHERE BILLCODE=:c", {{"c", QString::fromLatin1(code)}}).asInt();
    };

    select(w, "CK.2");
    // The row itself shows the bill as audited, so the refusal comes without the question, and no
    // answer is queued.
    w.btnDel->click();
    EXPECT_EQ(msgs->last().msg, "单据已审核不能删除，请点击去审后再删除。");
    EXPECT_EQ(lines("CK.2"), 1);

    // "否" keeps the bill.
    select(w, "CK.1");
    // The answer has to be queued before the click, because the question is asked and answered
    // while the click is being handled.
    msgs->queueAnswer(false);
    w.btnDel->click();
    EXPECT_EQ(msgs->last().msg, "是否真的要删除当前选中的单据？");
    EXPECT_EQ(lines("CK.1"), 2);

    // Audited on another workstation after this list was loaded: refused from the stored state.
    select(w, "CK.3");
    // The temporary connection lives until the end of this statement. The list still shows the
    // bill as unaudited, so the question is asked and the refusal comes only from the delete
    // itself.
    otherWorkstation()->execute("UPDATE RKBILL SET ISSH=TRUE WHERE BILLCODE='CK.3'");
    msgs->queueAnswer(true);
    w.btnDel->click();
    EXPECT_TRUE(msgs->last().msg.startsWith("单据删除失败。错误信息：")) << msgs->last().msg.toStdString();
    EXPECT_EQ(lines("CK.3"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RKBILL WHERE BILLCODE='CK.3'").asInt(), 1);

    select(w, "CK.1");
    msgs->queueAnswer(true);
    // Deletes through the menu entry, which must do the same as btnDel, and the list then reloads
    // without the bill.
    w.N3->trigger();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RKBILL WHERE BILLCODE='CK.1'").asInt(), 0);
    EXPECT_EQ(lines("CK.1"), 0);
    EXPECT_EQ(codes(w), (QStringList{"CK.2", "CK.3"}));
}

TEST_F(RkListTest, AnEmptyListWarnsForEveryCommand)
{
    TfrmSPRK w;
    w.FormShow();
    // The wording depends on the command: edit, view and delete speak of records, audit and
    // un-audit of bills, and print has its own text.
    const struct
    {
        QToolButton *button;
        const char *msg;
    } cases[] = {
        {w.btnMod, "当前没有记录。"},  {w.btnView, "当前没有记录。"}, {w.btnDel, "当前没有记录。"},
        {w.btnSh, "当前没有单据。"},   {w.btnNoSh, "当前没有单据。"}, {w.btnPrint, "没有数据可打印。"},
    };
    for (const auto &c : cases) {
        // Cleared for each button, so the comparison below proves exactly one message and no
        // question after it.
        msgs->clear();
        c.button->click();
        EXPECT_EQ(msgs->texts(), QStringList{c.msg}) << c.button->objectName().toStdString();
    }
}

TEST_F(RkListTest, EditorAndPrintGoThroughTheirHooksWithTheKindAndTheBill)
{
    bill("CK.1", bills::BillKindId::CK, false);
    bill("CK.2", bills::BillKindId::CK, true);
    TfrmSPCK w;
    w.FormShow();

    // No editor installed yet: the operator is told so.
    w.btnAdd->click();
    EXPECT_EQ(msgs->last().msg, "打开窗体失败。其它出库单的编辑窗口暂不可用。");
    select(w, "CK.1");
    w.btnPrint->click();
    // Without a registered printer the click ends in an error message and nothing is printed.
    EXPECT_EQ(msgs->last().kind, MsgKind::Err);

    QStringList calls;
    // Records the mode as a number: 0 when adding, 1 when changing, 2 when viewing. Adding passes
    // an empty code, which is why the first expected entry ends in a blank.
    bills::RegisterBillEditor(bills::BillKindId::CK, [&](TOpType mode, const QString &code) {
        calls << QString("%1 %2 %3").arg(typeOf(bills::BillKindId::CK)).arg(int(mode)).arg(code);
    });
    bills::RegisterBillPrinter([&](const bills::BillKind &k, const QString &code) {
        // The list's current row is the printed bill.
        calls << QString("print %1 %2 %3").arg(k.code, code, w.CurrentBillCode());
    });
    w.btnAdd->click();
    select(w, "CK.1");
    w.btnMod->click();
    select(w, "CK.2");
    msgs->clear();
    // The audited bill is refused before the editor hook is called, so this click leaves no entry
    // in calls.
    w.btnMod->click();
    EXPECT_EQ(msgs->texts(), QStringList{"已审核的单据不能修改，请点击去审后再修改。"});
    // A double click opens the audited bill for viewing, recorded as mode 2.
    w.DBGridMainDblClick();
    w.btnPrint->click();
    EXPECT_EQ(calls, (QStringList{"CK 0 ", "CK 1 CK.1", "CK 2 CK.2", "print CK CK.2 CK.2"}));

    // An editor that fails is reported, and the list stays usable.
    bills::RegisterBillEditor(bills::BillKindId::CK, [](TOpType, const QString &) { throw std::runtime_error("坏了"); });
    // The later registration has replaced the first editor. Its exception is caught by the list,
    // and the text is added to the message.
    w.btnView->click();
    EXPECT_EQ(msgs->last().msg, "打开窗体失败。坏了");
}

TEST_F(RkListTest, RightsDisableTheCommandsTheOperatorMayNotUse)
{
    bill("RK.1", bills::BillKindId::RK, false, {{"A", "1", "1", "1"}});
    // Gives the clerk a copy of the whole function tree with each entry allowed, so that only the
    // two rights taken away next can make a difference.
    exec("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM, CANPOP)"
         " SELECT 'clerk', MAINKEY, UPKEY, TRIM(MODULEENNAME), TRIM(MODULECHNAME), IFFORM, 1 FROM ZLFUNMODULE");
    // The button names occur under more than one window. The UPKEY condition limits the change to
    // the buttons below mmSPRK.
    exec("UPDATE ZLUSERMODULE SET CANPOP=0 WHERE USERCODE='clerk' AND MODULEENNAME IN ('btnSh', 'btnDel')"
         " AND UPKEY=(SELECT MAINKEY FROM ZLFUNMODULE WHERE MODULEENNAME='mmSPRK')");
    strUserCode = "clerk";
    // The rights must be loaded before the windows are opened, since the buttons are checked right
    // after FormShow.
    ASSERT_TRUE(LoadUserRights(*tdm, strUserCode));   // as the login does

    TfrmSPRK w;
    w.FormShow();
    EXPECT_FALSE(w.btnSh->isEnabled());
    EXPECT_FALSE(w.btnDel->isEnabled());
    EXPECT_TRUE(w.btnNoSh->isEnabled());
    EXPECT_TRUE(w.btnMod->isEnabled());
    msgs->clear();
    w.N15->trigger();       // the menu entry and its shortcut follow the button
    w.N3->trigger();
    EXPECT_TRUE(msgs->texts().isEmpty());
    EXPECT_FALSE(scalar("SELECT ISSH FROM RKBILL WHERE BILLCODE='RK.1'").asBool());
    // No stock row exists for A, so even a receipt posted in silence would show here.
    EXPECT_EQ(stock("A"), "none");

    // The issue list has its own rights: nothing refused there.
    TfrmSPCK ckList;
    ckList.FormShow();
    EXPECT_TRUE(ckList.btnSh->isEnabled());
    EXPECT_TRUE(ckList.btnDel->isEnabled());
}

TEST_F(RkListTest, RegistrationOpensBothListsFromTheMainMenusClassNames)
{
    // Emptied first, so the entries found below can only come from the registration call that
    // follows.
    ClearRegistry();
    RegisterInventoryWindows();
    const struct
    {
        const char *cls, *caption;
    } cases[] = {{"TfrmSPRK", "其它入库管理"}, {"TfrmSPCK", "其它出库管理"}};
    for (const auto &c : cases) {
        ASSERT_TRUE(IsTabWindowRegistered(c.cls)) << c.cls;
        EXPECT_EQ(TabWindowCaption(c.cls), c.caption);
        std::unique_ptr<QWidget> form(TabWindowFactory(c.cls)());
        EXPECT_EQ(form->windowTitle(), c.caption);
        // The meta-object names the real class only if that class declares Q_OBJECT; otherwise the
        // name of its base would be returned.
        EXPECT_EQ(QString(form->metaObject()->className()), c.cls);
    }
    // The registry is shared by the whole process, so it is left empty for the tests that run
    // after this one.
    ClearRegistry();
}

} // namespace
