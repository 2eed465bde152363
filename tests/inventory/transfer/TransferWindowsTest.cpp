// The transfer list and editor on a real account set: a new transfer takes no default warehouse
// and picks goods from its source, saves and audits into both warehouses, the checks before a save
// (the transfer rule among them), the shortage question on the source, the list's audit and
// un-audit, a stored bad transfer refused at audit from the list and from the editor, view and
// edit modes, printing through the registry with the ready template, and the registration.
#include "support/BillEditorCase.h"

#include "core/MainForm.h"
#include "core/Rights.h"
#include "core/rules/BillKinds.h"
#include "core/rules/BillStore.h"
#include "inventory/InventoryRegistry.h"
#include "inventory/Unit_CKDB.h"
#include "inventory/Unit_CKDBBill.h"
#include "core/rules/AuditFrame.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "shell/UnitMain.h"
#include "shell/Unit_BillReport.h"
#include "support/Screenshot.h"
#include "support/GoodsPickerStub.h"
#include "support/rules/Values.h"
#include "support/EditorProbe.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QTemporaryDir>
#include <QToolButton>
#include <memory>

using bills::BillKindId;

namespace {

using lztest::kAskAudit;
// The tests compare whole message texts, so a changed character in the editor's wording fails
// them. kIncomplete serves two faults, a line without a price and a bill with no lines. kSame has
// no closing full stop, while the same rule reported at audit has one.
const QString kAudited = QStringLiteral("单据信息已审核入账成功。");
const QString kIncomplete = QStringLiteral("表格中的商品资料填写不完整。如：数量、单价等商品信息");
const QString kSame = QStringLiteral("调出与调入仓库不能相同");

using lztest::D;

// An editor whose modal display only counts.
using Probe = lztest::Probe<TfrmCKDBBill>;

// One row for DBBILL_2 as text. storeBill turns the numbers into decimals with D, and the position
// in the list gives the line number, starting at 1. The pointers own nothing, so they are meant
// for string literals.
struct StoredLine
{
    const char *code;
    const char *qty;
    const char *price;
    // Stored as given and not computed from quantity and price. The audit checks depend on it: 5
    // pieces with an amount of 40 enter the target at 8 each.
    const char *money;
};

// Fixture with two warehouses, two goods and helpers for both ways a transfer comes about:
// storeBill writes rows straight to the tables, while newBill and line fill the editor, which
// stores the bill itself. stock, head and lineCount read the outcome back from the database, so
// the checks do not rely on what a window shows.
class TransferWindowsTest : public lztest::BillEditorCase
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the inserts below need its database.
        BillEditorCase::SetUp();
        // G1 has different in and out prices (5 and 9), so a line at 5 shows that the in-price was
        // taken. It is also the one with a specification, M4, which the picker test looks for in
        // column 3.
        exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPKG, SPSN, SPINPRICE, SPOUTPRICE, SPSTATE) "
                            "VALUES ('G1', '螺丝', 'M4', '6901', 5, 9, TRUE)"));
        exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSN, SPINPRICE, SPOUTPRICE, SPSTATE) "
                            "VALUES ('G2', '螺母', '6902', 3.3, 4.4, TRUE)"));
        for (const QString &w : {src, dst})
            exec(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES (:n, TRUE)"), {{"n", w}});
        // The list opens on the current month, so stored bills need a date inside it whenever the
        // tests run. The first of the month always qualifies, and one month earlier falls outside.
        first = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    }

    void TearDown() override
    {
        // Drops what a test registered, windows and bill editors alike, so that the next test does
        // not inherit it.
        ClearRegistry();
        BillEditorCase::TearDown();
    }

    // Gives one warehouse an opening quantity and unit cost for one item. It is a plain insert, so
    // call it once for each pair of warehouse and goods.
    void setStock(const QString &ck, const QString &code, const char *qty, const char *price)
    {
        exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY, SPPRICE) VALUES (:w, :c, 'x', :q, :p)"),
             {{"w", ck}, {"c", code}, {"q", D(qty)}, {"p", D(price)}});
    }
    // "qty@cost" of the stock row, "none" without one.
    QString stock(const QString &ck, const QString &code)
    {
        db::Query q(tdm->fdCon, QStringLiteral("SELECT SPQTY, SPPRICE FROM STOCKINFO WHERE CKNAME=:w AND SPCODE=:c"));
        q.setParam("w", ck);
        q.setParam("c", code);
        q.open();
        if (q.isEmpty())
            return QStringLiteral("none");
        return q.field("SPQTY").asDecimal().toString(4) + QLatin1Char('@')
               + q.field("SPPRICE").asDecimal().toString(4);
    }
    // Reads one value from the bill's head row. The column text is pasted into the SQL, so it may
    // be an expression, and one test joins seven columns with ||. In SQL a single NULL among them
    // makes the whole result NULL.
    db::Value head(const QString &code, const QString &column)
    {
        return scalar(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM DBBILL WHERE BILLCODE=:c"), {{"c", code}});
    }
    int lineCount(const QString &code)
    {
        return int(scalar(QStringLiteral("SELECT COUNT(*) FROM DBBILL_2 WHERE BILLCODE=:c"), {{"c", code}}).asInt());
    }
    // A transfer stored as another writer would store it.
    void storeBill(const QString &code, const QString &out, const QString &in, bool audited,
                   const std::vector<StoredLine> &lines = {}, const QDate &date = QDate())
    {
        // The head totals are fixed at 10 and 2 whatever the lines hold, so two listed bills give
        // a quantity footer of 4. Setting ISSH here only marks the bill as audited; no stock is
        // moved.
        exec(QStringLiteral("INSERT INTO DBBILL (BILLCODE, DDATE, BILLMAN, OUTCK, INCK, BILLMONEY, BILLQTY, ISSH, "
                            "ISPRINT, SHMAN, OPERMAN) VALUES (:c, :d, '李四', :o, :i, 10, 2, :s, FALSE, '', 'admin')"),
             {{"c", code}, {"d", date.isValid() ? date : first}, {"o", out}, {"i", in}, {"s", audited}});
        int sh = 1;
        for (const StoredLine &l : lines) {
            // The goods exist: a bill that moves stock names no other.
            exec(QStringLiteral("UPDATE OR INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES (:g, '商品') MATCHING (SPCODE)"),
                 {{"g", QString::fromUtf8(l.code)}});
            exec(QStringLiteral("INSERT INTO DBBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPQTY, SPPRICE, SPMONEY) "
                                "VALUES (:c, :sh, :g, '商品', :q, :p, :m)"),
                 {{"c", code}, {"sh", sh++}, {"g", QString::fromUtf8(l.code)}, {"q", D(l.qty)},
                  {"p", D(l.price)}, {"m", D(l.money)}});
        }
    }

    // A new transfer in add mode with handler and both warehouses filled in.
    std::unique_ptr<Probe> newBill(const QString &out, const QString &in)
    {
        // Probe does not block in a modal loop, so AddRecord returns and the fields can be filled.
        // It has to run first, since it sets up the blank bill whose empty warehouses are then
        // chosen here.
        auto e = std::make_unique<Probe>();
        e->AddRecord();
        e->edtEmp->setText(QStringLiteral("李四"));
        e->cbbOutStock->setCurrentText(out);
        e->cbbInStock->setCurrentText(in);
        return e;
    }
    // A line as the operator leaves it: goods, price and quantity; the editor computes the amount.
    void line(TfrmCKDBBill &e, int row, const QString &code, const char *price, const char *qty)
    {
        // Column 1 is the goods code, 2 the name, 8 the price and 9 the quantity. Column 10, the
        // amount, is left to RecalcTotals, so a wrong calculation in the editor shows up in the
        // tests.
        e.strGrid->setCell(1, row, code);
        e.strGrid->setCell(2, row, QStringLiteral("品名") + code);
        e.strGrid->setNumber(8, row, D(price));
        e.strGrid->setNumber(9, row, D(qty));
        e.strGrid->setCurrentCell(9, row);
        e.RecalcTotals();
    }
    // Types into a cell through its in-cell editor, as the operator does.
    void type(TfrmCKDBBill &e, int col, int row, const QString &text)
    {
        e.strGrid->setCurrentCell(col, row);
        QLineEdit *ed = e.strGrid->cellEditor();
        // A failed ASSERT leaves just this helper, not the test that called it. The test goes on
        // with the cell unchanged and may report further failures that follow from this one.
        ASSERT_NE(ed, nullptr);
        ed->setText(text);
        // The text reaches the cell and the amount is worked out only once the in-cell editor is
        // committed.
        e.strGrid->commitEditor();
    }
    QStringList codes(TfrmCKDB &w)
    {
        QStringList out;
        db::DataSet *ds = w.DBGridMain->dataSet();
        // Everything is fetched before counting, so the loop covers the complete result and not
        // just the rows loaded so far.
        ds->fetchAll();
        for (int r = 0; r < ds->recordCount(); ++r)
            out << ds->value(r, "BILLCODE").asString().trimmed();
        return out;
    }
    // Makes a bill current in the list, as a click on its row would. The data set is positioned by
    // code first, then the grid is moved to the same record, because the buttons and the detail
    // grid work on the current bill.
    void select(TfrmCKDB &w, const QString &code)
    {
        db::DataSet *ds = w.DBGridMain->dataSet();
        ASSERT_TRUE(ds->locate("BILLCODE", db::Value(code))) << code.toStdString();
        w.DBGridMain->setCurrentRow(ds->recNo());
    }

    // The two names start with different characters, so the list search can find one warehouse by
    // its first character alone.
    const QString src = QStringLiteral("南仓");
    const QString dst = QStringLiteral("北仓");
    // First day of the current month, set in SetUp and used by storeBill when no date is passed.
    QDate first;
};

} // namespace

TEST_F(TransferWindowsTest, ANewTransferTakesNoDefaultWarehouseAndPicksGoodsFromItsSource)
{
    // A default warehouse is set on purpose. Without it, the empty boxes checked below would prove
    // nothing.
    DefaultCK = src;
    // The two warehouses hold G1 at different costs, 5.5 and 9, so the price in the grid tells
    // which one was read.
    setStock(src, QStringLiteral("G1"), "10", "5.5");
    setStock(dst, QStringLiteral("G1"), "10", "9");
    Probe e;
    e.AddRecord();
    EXPECT_EQ(e.shown, 1);
    EXPECT_EQ(e.objectName(), QStringLiteral("frmCKDBBill"));
    EXPECT_EQ(e.windowTitle(), QStringLiteral("新建调货单"));
    EXPECT_EQ(e.lbTitle->text(), QStringLiteral("仓库调货单"));
    EXPECT_EQ(e.Label6->text(), QStringLiteral("调出仓库"));
    EXPECT_EQ(e.Label1->text(), QStringLiteral("调入仓库"));
    EXPECT_TRUE(e.edtCode->text().startsWith(QStringLiteral("DB.")));
    EXPECT_EQ(e.cbbOutStock->currentText(), QString());
    EXPECT_EQ(e.cbbInStock->currentText(), QString());
    EXPECT_EQ(e.Head().edtSumMoney->text(), QStringLiteral("0.00"));
    EXPECT_EQ(e.Head().edtSumQty->text(), QStringLiteral("0"));
    EXPECT_EQ(e.strGrid->colCount(), 12);
    EXPECT_EQ(e.strGrid->cell(10, 0), QStringLiteral("金额"));
    e.FormShow();
    // The form opens on the source box, the first thing the operator has to choose.
    EXPECT_EQ(e.focusWidget(), e.cbbOutStock);

    // Every way in asks for the source first, then the target.
    wanted = {QStringLiteral("G1")};
    // The three ways in are the pick button, the barcode box and a code typed in the grid. The
    // first runs with no warehouse chosen and asks for the source; the other two run with the
    // source set and ask for the target.
    e.edtEmp->setText(QStringLiteral("李四"));
    e.Goods().btnSelectSPClick();
    e.cbbOutStock->setCurrentText(src);
    e.edtSN->setText(QStringLiteral("6901"));
    e.Goods().edtSNKeyPress();
    e.strGrid->setCell(1, 1, QStringLiteral("螺"));
    e.Goods().strGridEnter(1, 1);
    EXPECT_EQ(msgs->texts(), (QStringList{QStringLiteral("请选择调出仓库。"), QStringLiteral("请选择调入仓库。"),
                                          QStringLiteral("请选择调入仓库。")}));
    EXPECT_EQ(msgs->last().title, QStringLiteral("友情提示"));
    // The warehouse check comes before the picker, so no pick may be recorded up to here.
    EXPECT_TRUE(picks.isEmpty());

    // Both chosen: the goods come at the preset in-price, or at the source's cost.
    e.cbbInStock->setCurrentText(dst);
    // Removes the text typed into row 1 above, so that the picked goods land in the first row.
    e.strGrid->clearLines();
    e.Goods().btnSelectSPClick();
    // The picker is given the bill kind and the source warehouse, not the target.
    EXPECT_EQ(picks, QStringList{QStringLiteral("DB|南仓")});
    EXPECT_EQ(e.strGrid->cell(1, 1), QStringLiteral("G1"));
    EXPECT_EQ(e.strGrid->cell(3, 1), QStringLiteral("M4"));
    // With the cost option not yet set, the price is the goods card's in-price, 5, although the
    // source holds G1 at 5.5.
    EXPECT_EQ(*e.strGrid->number(8, 1), D("5"));
    EXPECT_EQ(*e.strGrid->number(9, 1), D("1"));
    EXPECT_EQ(e.strGrid->col(), 9);   // the quantity is next
    // Switches the price of new lines from the goods card to the cost in the warehouse.
    iInPriceInCos = 1;
    e.strGrid->clearLines();
    // The blanks around the barcode must be ignored when the goods are looked up.
    e.edtSN->setText(QStringLiteral(" 6901 "));
    e.Goods().edtSNKeyPress();
    EXPECT_EQ(*e.strGrid->number(8, 1), D("5.5"));   // the source's, not the target's 9
    e.Goods().edtSNKeyPress();                       // scanned again: one more
    // A repeated scan raises the quantity of the existing line instead of adding a new one: 2 at
    // 5.5 makes the total of 11.
    EXPECT_EQ(*e.strGrid->number(9, 1), D("2"));
    EXPECT_EQ(e.SumMoney(), D("11"));
    EXPECT_EQ(e.Head().edtSumMoney->text(), QStringLiteral("11.00"));
}

TEST_F(TransferWindowsTest, SavedAndAuditedFromTheEditorTheGoodsMoveBetweenTheWarehouses)
{
    setStock(src, QStringLiteral("G1"), "20", "3");
    setStock(dst, QStringLiteral("G1"), "10", "5");
    auto e = newBill(src, dst);
    e->edtMyCode->setText(QStringLiteral("MY-9"));
    // The note is typed with blanks around it, and the head row checked below holds it trimmed.
    e->edtNote->setText(QStringLiteral(" 补货 "));
    line(*e, 1, QStringLiteral("G1"), "8", "5");
    line(*e, 3, QStringLiteral("G2"), "3.3", "2.5");   // row 2 stays empty
    // 5 at 8 is 40 and 2.5 at 3.3 is 8.25, together 48.25.
    EXPECT_EQ(e->Head().edtSumMoney->text(), QStringLiteral("48.25"));

    // Answers the question whether to audit right after the save. With yes, saving and auditing
    // run in one flow, and the success message follows the question.
    msgs->queueAnswer(true);
    ASSERT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved);
    EXPECT_EQ(msgs->texts(), (QStringList{kAskAudit, kAudited}));
    const QString code = e->edtCode->text();
    EXPECT_TRUE(code.startsWith(QStringLiteral("DB.")));
    EXPECT_EQ(head(code, QStringLiteral("OUTCK || '|' || INCK || '|' || BILLMAN || '|' || MYBILLCODE || '|' || BILLNOTE"
                                         " || '|' || OPERMAN || '|' || SHMAN"))
                  .asString(),
              QStringLiteral("南仓|北仓|李四|MY-9|补货|张三|张三"));
    EXPECT_EQ(head(code, QStringLiteral("BILLQTY")).asDecimal(), D("7.5"));
    EXPECT_EQ(head(code, QStringLiteral("BILLMONEY")).asDecimal(), D("48.25"));
    EXPECT_TRUE(head(code, QStringLiteral("ISSH")).asBool());
    EXPECT_FALSE(head(code, QStringLiteral("ISPRINT")).asBool());
    EXPECT_FALSE(head(code, QStringLiteral("INPUTDATE")).asString().isEmpty());
    // The stored line number is the grid row, so the empty row 2 leaves a gap and is not closed
    // up.
    EXPECT_EQ(scalar(QStringLiteral("SELECT LIST(SH, ',') FROM (SELECT SH FROM DBBILL_2 WHERE BILLCODE=:c ORDER BY SH)"),
                     {{"c", code}})
                  .asString(),
              QStringLiteral("1,3"));
    // In at the target by the line amounts, out of the source at its own cost.
    EXPECT_EQ(stock(dst, QStringLiteral("G1")), QStringLiteral("15.0000@6.0000"));
    // The target had 10 at 5, worth 50, and takes in 5 for 40, which makes 15 worth 90, or 6 each.
    // The source gives up 5 of its 20 and keeps its cost of 3, whatever price the bill carries.
    EXPECT_EQ(stock(src, QStringLiteral("G1")), QStringLiteral("15.0000@3.0000"));
    EXPECT_EQ(stock(dst, QStringLiteral("G2")), QStringLiteral("2.5000@3.3000"));
    // The source had no row for G2. The audit creates one and lets it go below zero, at cost 0.
    EXPECT_EQ(stock(src, QStringLiteral("G2")), QStringLiteral("-2.5000@0.0000"));
    // Once audited, the open editor can neither audit nor save the bill again, and it shows the
    // audited mark.
    EXPECT_FALSE(e->btnSH->isEnabled());
    EXPECT_FALSE(e->btnSave->isEnabled());
    EXPECT_TRUE(e->imgYes->isVisibleTo(e.get()));
}

TEST_F(TransferWindowsTest, ASaveChecksInOrderAndStoresNothingOnAFault)
{
    // Each case starts from a valid bill with two lines and damages it through spoil. Some cases
    // break two things at once, and the one message expected shows which check runs first.
    struct Case
    {
        const char *what;
        std::function<void(TfrmCKDBBill &)> spoil;
        QString msg;
    };
    // The order that follows is handler, target, source, equal warehouses, then the lines. The
    // first case also clears the target, and the fourth also empties the grid, yet each reports
    // just the earlier fault.
    const Case cases[] = {
        {"handler", [](TfrmCKDBBill &b) { b.edtEmp->clear(); b.cbbInStock->setCurrentText(QString()); },
         QStringLiteral("请选择经手人。")},
        {"target before source", [](TfrmCKDBBill &b) {
             b.cbbInStock->setCurrentText(QString());
             b.cbbOutStock->setCurrentText(QString());
         },
         QStringLiteral("请选择调入仓库")},
        {"source", [](TfrmCKDBBill &b) { b.cbbOutStock->setCurrentText(QString()); }, QStringLiteral("请选择调出仓库")},
        {"same warehouse, before any line check",
         [](TfrmCKDBBill &b) {
             b.cbbInStock->setCurrentText(QStringLiteral("南仓"));
             b.strGrid->clearLines();
         },
         kSame},
        {"a negative line", [](TfrmCKDBBill &b) { b.strGrid->setNumber(9, 2, D("-1")); },
         QStringLiteral("第2行商品【G2】的调货数量不能为负数。")},
        {"no price", [](TfrmCKDBBill &b) { b.strGrid->clearCell(8, 1); b.strGrid->clearCell(10, 1); }, kIncomplete},
        {"no lines", [](TfrmCKDBBill &b) { b.strGrid->clearLines(); }, kIncomplete},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        msgs->clear();
        auto e = newBill(src, dst);
        line(*e, 1, QStringLiteral("G1"), "1", "1");
        line(*e, 2, QStringLiteral("G2"), "1", "1");
        c.spoil(*e);
        // Every case must stop with a single message. A second one would mean that the checks went
        // on after the first fault.
        EXPECT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Invalid);
        EXPECT_EQ(msgs->texts(), QStringList{c.msg});
        EXPECT_EQ(msgs->last().title, QStringLiteral("系统警告"));
        if (c.msg.startsWith(QStringLiteral("第2行"))) {
            EXPECT_EQ(e->strGrid->row(), 2);   // the operator lands on the line at fault
            EXPECT_EQ(e->strGrid->col(), 9);
        }
    }
    // Counted after all the cases, so a head row left behind by any one of them is caught here.
    EXPECT_EQ(int(scalar(QStringLiteral("SELECT COUNT(*) FROM DBBILL")).asInt()), 0);

    // A quantity of 0 is no fault.
    msgs->clear();
    auto e = newBill(src, dst);
    line(*e, 1, QStringLiteral("G1"), "1", "0");
    // The save gives back a bill code, and the audit question is the sole message, so a line with
    // quantity 0 passes both the negative and the completeness check.
    EXPECT_EQ(save(*e, false).isEmpty(), false);
    EXPECT_EQ(msgs->texts(), QStringList{kAskAudit});
}

TEST_F(TransferWindowsTest, TheShortageQuestionLooksAtTheSource)
{
    // The target holds plenty of both goods, so a check that looked at the wrong warehouse would
    // never ask.
    setStock(src, QStringLiteral("G1"), "2", "5");
    setStock(dst, QStringLiteral("G1"), "100", "5");
    setStock(dst, QStringLiteral("G2"), "100", "5");   // none in the source: it holds 0
    auto ask = [](const char *code) {
        return QStringLiteral("商品【%1】的当前出库数量大于该商品的库存数量，是否继续保存该单据？")
            .arg(QString::fromLatin1(code));
    };
    // The answers are queued in the order the questions appear. In the second case yes accepts the
    // shortage and no declines the audit. Refusing the shortage gives Invalid, the same result as
    // a failed check.
    const struct
    {
        int tip;
        const char *code;
        const char *qty;
        std::vector<bool> answers;
        TfrmBaseBillForm::SaveResult result;
        QStringList texts;
    } cases[] = {
        {1, "G1", "3", {false}, TfrmBaseBillForm::SaveResult::Invalid, {ask("G1")}},
        {1, "G1", "3", {true, false}, TfrmBaseBillForm::SaveResult::Saved, {ask("G1"), kAskAudit}},
        {1, "G1", "2", {false}, TfrmBaseBillForm::SaveResult::Saved, {kAskAudit}},
        {1, "G2", "1", {false}, TfrmBaseBillForm::SaveResult::Invalid, {ask("G2")}},
        {0, "G1", "3", {false}, TfrmBaseBillForm::SaveResult::Saved, {kAskAudit}},
    };
    // No case audits its bill, so the source still holds 2 of G1 each time. A quantity of 3 is
    // more than 2 and asks, while exactly 2 does not. G2 has no row in the source and asks from
    // the first piece.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.code) + " x " + c.qty);
        iStockTip = c.tip;
        msgs->clear();
        auto e = newBill(src, dst);
        line(*e, 1, QString::fromLatin1(c.code), "5", c.qty);
        for (bool a : c.answers)
            msgs->queueAnswer(a);
        EXPECT_EQ(e->RunSaveFlow(), c.result);
        EXPECT_EQ(msgs->texts(), c.texts);
    }
}

TEST_F(TransferWindowsTest, TheListShowsTransfersAndItsAuditAndUnauditMoveAndRestoreStock)
{
    setStock(src, QStringLiteral("A"), "30", "4");
    setStock(dst, QStringLiteral("A"), "10", "5");
    storeBill(QStringLiteral("DB.1"), src, dst, false, {{"A", "5", "8", "40"}, {"B", "2", "3", "6"}});
    storeBill(QStringLiteral("DB.2"), dst, src, true);
    // Dated last month, so the list must leave it out when it opens.
    storeBill(QStringLiteral("DB.0"), src, dst, false, {}, first.addMonths(-1));
    TfrmCKDB w;
    w.FormShow();
    EXPECT_EQ(w.objectName(), QStringLiteral("frmCKDB"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("仓库调货管理"));
    EXPECT_EQ(codes(w), (QStringList{QStringLiteral("DB.1"), QStringLiteral("DB.2")}));   // this month
    EXPECT_EQ(w.DBGridMain->visibleFields().size(), 15);
    EXPECT_EQ(w.DBGridMain->columnTitle("OUTCK"), QStringLiteral("调出仓库"));
    EXPECT_EQ(w.DBGridMain->columnTitle("INCK"), QStringLiteral("调入仓库"));
    // The footer totals may arrive after the rows, so they are waited for before being read.
    ASSERT_TRUE(w.WaitForTotals());
    EXPECT_EQ(w.DBGridMain->footerSum("BILLQTY"), db::Decimal4::fromInt(4));
    // Row 0 is DB.1, still a draft and drawn red. Row 1 is the audited DB.2 and has no colour of
    // its own.
    EXPECT_EQ(w.DBGridMain->rowColor(0), QColor(Qt::red));
    EXPECT_FALSE(w.DBGridMain->rowColor(1).isValid());
    EXPECT_EQ(w.DBGridDetail->columnTitle("SPDW"), QStringLiteral("计量单位"));
    w.cbbFieldDropDown();
    QStringList items;
    for (int i = 0; i < w.cbbField->count(); ++i)
        items << w.cbbField->itemText(i);
    EXPECT_EQ(items, (QStringList{"调入仓库", "调出仓库", "单据编号", "经手人", "自定义单号", "摘要说明"}));
    // A search by the source warehouse.
    w.cbbField->setCurrentIndex(1);
    w.edtKey->setText(QStringLiteral("北"));
    w.btnSearch->click();
    EXPECT_EQ(codes(w), QStringList{QStringLiteral("DB.2")});
    // Ends the search, so that DB.1 is in the list again for the steps below.
    w.RefreshRecord();

    select(w, QStringLiteral("DB.1"));
    EXPECT_EQ(w.DBGridDetail->dataSet()->recordCount(), 2);
    msgs->clear();
    w.btnSh->click();
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("审核成功")});
    // 10 at 5 plus 5 for 40 gives 15 worth 90, or 6 each. The source drops from 30 to 25 and stays
    // at 4.
    EXPECT_EQ(stock(dst, QStringLiteral("A")), QStringLiteral("15.0000@6.0000"));
    EXPECT_EQ(stock(src, QStringLiteral("A")), QStringLiteral("25.0000@4.0000"));
    EXPECT_EQ(stock(dst, QStringLiteral("B")), QStringLiteral("2.0000@3.0000"));
    EXPECT_TRUE(w.CurrentBillAudited());
    // With the bill audited, a second audit, an edit and a deletion are each turned down with
    // their own message.
    w.btnSh->click();
    EXPECT_EQ(msgs->last().msg, QStringLiteral("单据已经处于审核状态，不需执行此操作。"));
    w.btnMod->click();
    EXPECT_EQ(msgs->last().msg, QStringLiteral("已审核的单据不能修改，请点击去审后再修改。"));
    w.btnDel->click();
    EXPECT_EQ(msgs->last().msg, QStringLiteral("单据已审核不能删除，请点击去审后再删除。"));

    msgs->clear();
    w.btnNoSh->click();
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("去审成功。")});
    // Undoing takes the 40 out again: 90 less 40 leaves 50 for 10 pieces, which is the old cost of
    // 5.
    EXPECT_EQ(stock(dst, QStringLiteral("A")), QStringLiteral("10.0000@5.0000"));
    EXPECT_EQ(stock(src, QStringLiteral("A")), QStringLiteral("30.0000@4.0000"));
    // The rows made by the audit stay behind at quantity 0. The target keeps its last cost of 3,
    // and the source, which had gone to -2 at cost 0, returns to 0.
    EXPECT_EQ(stock(dst, QStringLiteral("B")), QStringLiteral("0.0000@3.0000"));
    EXPECT_EQ(stock(src, QStringLiteral("B")), QStringLiteral("0.0000@0.0000"));
    EXPECT_FALSE(w.CurrentBillAudited());
    w.btnNoSh->click();
    EXPECT_EQ(msgs->last().msg, QStringLiteral("单据已经处于未审核状态，不需执行此操作。"));

    // A draft goes with its lines.
    msgs->queueAnswer(true);
    w.btnDel->click();
    EXPECT_EQ(int(scalar(QStringLiteral("SELECT COUNT(*) FROM DBBILL WHERE BILLCODE='DB.1'")).asInt()), 0);
    EXPECT_EQ(lineCount(QStringLiteral("DB.1")), 0);
}

TEST_F(TransferWindowsTest, AStoredBadTransferIsRefusedAtAuditFromTheListAndTheEditor)
{
    setStock(src, QStringLiteral("A"), "10", "5");
    // Written straight to the tables, since the editor would refuse to save either bill. The audit
    // has to check the stored rows itself.
    storeBill(QStringLiteral("DB.SAME"), src, src, false, {{"A", "2", "8", "16"}});
    storeBill(QStringLiteral("DB.NEG"), src, dst, false, {{"A", "2", "8", "16"}, {"A", "-1", "8", "-8"}});
    TfrmCKDB w;
    w.FormShow();
    const struct
    {
        const char *code, *why;
    } cases[] = {{"DB.SAME", "调出与调入仓库不能相同。"}, {"DB.NEG", "第2行商品【A】的调货数量不能为负数。"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        select(w, QString::fromLatin1(c.code));
        msgs->clear();
        w.btnSh->click();
        // The list puts the failure and its reason into one message, whereas the editor below
        // shows two.
        EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("单据审核失败。调货单【%1】不能审核：%2")
                                                 .arg(QString::fromLatin1(c.code), QString::fromUtf8(c.why))});
        EXPECT_FALSE(head(QString::fromLatin1(c.code), QStringLiteral("ISSH")).asBool());
        EXPECT_FALSE(w.CurrentBillAudited());
    }

    // Saved from the editor, then changed by another writer before its audit.
    auto e = newBill(src, dst);
    line(*e, 1, QStringLiteral("A"), "8", "2");
    const QString code = save(*e, false);
    // The grid still shows 2 while the stored line now says -2. The refusal that follows proves
    // that the audit reads the database and not the screen.
    exec(QStringLiteral("UPDATE DBBILL_2 SET SPQTY=-2 WHERE BILLCODE=:c"), {{"c", code}});
    msgs->clear();
    e->btnSHClick();
    ASSERT_EQ(msgs->count(), 2);
    EXPECT_EQ(msgs->messages()[0].msg, QStringLiteral("提示：调货单【%1】不能审核：第1行商品【A】的调货数量不能为负数。").arg(code));
    EXPECT_EQ(msgs->messages()[1].msg, QStringLiteral("审核失败，请关闭窗口重新打开再试。"));
    EXPECT_FALSE(head(code, QStringLiteral("ISSH")).asBool());
    EXPECT_FALSE(e->imgYes->isVisibleTo(e.get()));
    // None of the three refused audits touched the stock: the source is as it was set up, and the
    // target never got a row.
    EXPECT_EQ(stock(src, QStringLiteral("A")), QStringLiteral("10.0000@5.0000"));
    EXPECT_EQ(stock(dst, QStringLiteral("A")), QStringLiteral("none"));
}

TEST_F(TransferWindowsTest, EditAndViewShowTheStoredTransfer)
{
    storeBill(QStringLiteral("DB.1"), src, dst, false,
              {{"G1", "2.5", "2", "5"}, {"G2", "1", "1", "1"}, {"G1", "1", "3", "3"}});
    // Gives the bill a print mark and an old entry time, to show further down that an edit keeps
    // both.
    exec(QStringLiteral("UPDATE DBBILL SET ISPRINT=TRUE, INPUTDATE='2020-01-01 08:00:00' WHERE BILLCODE='DB.1'"));
    {
        Probe e;
        e.EditRecord(QStringLiteral("DB.1"));
        ASSERT_EQ(e.shown, 1);
        EXPECT_EQ(e.windowTitle(), QStringLiteral("编辑调货单"));
        EXPECT_EQ(e.cbbOutStock->currentText(), src);
        EXPECT_EQ(e.cbbInStock->currentText(), dst);
        EXPECT_EQ(*e.strGrid->number(9, 1), D("2.5"));
        e.strGrid->setCurrentCell(9, 2);
        // Confirms the deletion of the line. The answer queued before the save declines the audit,
        // so the bill stays a draft.
        msgs->queueAnswer(true);
        e.Goods().mmDelClick();
        type(e, 9, 2, QStringLiteral("4"));   // the former line 3
        msgs->queueAnswer(false);
        ASSERT_EQ(e.RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved);
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT LIST(SH || ':' || SPQTY || ':' || SPMONEY, ',') FROM "
                                    "(SELECT * FROM DBBILL_2 WHERE BILLCODE='DB.1' ORDER BY SH)"))
                  .asString(),
              QStringLiteral("1:2.5000:5.0000,3:4.0000:12.0000"));
    // 2.5 and 4 make 6.5, replacing the fixed total that storeBill had written.
    EXPECT_EQ(head(QStringLiteral("DB.1"), QStringLiteral("BILLQTY")).asDecimal(), D("6.5"));
    EXPECT_EQ(head(QStringLiteral("DB.1"), QStringLiteral("INPUTDATE")).asString(), QStringLiteral("2020-01-01 08:00:00"));
    EXPECT_TRUE(head(QStringLiteral("DB.1"), QStringLiteral("ISPRINT")).asBool());

    // Audited without a window, so that the viewer opens a bill with the audited mark.
    bills::AuditStoredBill(tdm->fdCon, BillKindId::DB, QStringLiteral("DB.1"), true, bills::AuditOrigin::List,
                           strUserName);
    int picked = 0;
    // Replaces the picker with a counter, so any attempt to pick goods in view mode is noticed.
    BillHooks().selectGoods = [&](const QString &, const QString &, bool) { ++picked; return QList<int>(); };
    Probe v;
    v.ViewRecord(QStringLiteral("DB.1"));
    ASSERT_EQ(v.shown, 1);
    EXPECT_EQ(v.windowTitle(), QStringLiteral("查看调货单"));
    EXPECT_FALSE(lztest::SaveScreenshot(&v, QStringLiteral("transfer-view")).isEmpty());
    EXPECT_TRUE(v.imgYes->isVisibleTo(&v));
    EXPECT_EQ(v.cbbOutStock->currentText(), src);
    EXPECT_FALSE(v.cbbOutStock->isEnabled());
    EXPECT_FALSE(v.cbbInStock->isEnabled());
    for (QToolButton *b : {v.btnSave, v.btnSH, v.btnAdd})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(v.btnPrint->isEnabled());
    EXPECT_FALSE(v.strGrid->editingEnabled());
    // The handlers are called directly, past the state of the buttons, so view mode has to be
    // respected inside them too.
    v.Goods().btnSelectSPClick();
    v.edtSN->setText(QStringLiteral("6901"));
    v.Goods().edtSNKeyPress();
    EXPECT_EQ(picked, 0);
    // 5 and 12 from the edit above. An item added by the pick or the scan would have changed the
    // sum.
    EXPECT_EQ(v.Head().edtSumMoney->text(), QStringLiteral("17.00"));
    // The captions are the editor's own while the list is closed.
    v.FormShow();
    EXPECT_EQ(v.Label6->text(), QStringLiteral("调出仓库"));

    msgs->clear();
    Probe missing;
    missing.ViewRecord(QStringLiteral("DB.NONE"));
    // An unknown code gives one message, and the window is not displayed at all.
    EXPECT_EQ(missing.shown, 0);
    EXPECT_EQ(msgs->texts(), QStringList{bills::BillNotFoundText(QStringLiteral("DB.NONE"))});
}

TEST_F(TransferWindowsTest, PrintingGoesThroughTheRegistryWithTheReadyTemplate)
{
    // A printer as the program wires it, whose print step records the pages and prints to a file.
    QTemporaryDir out;
    QStringList printed;
    // Loads the template for transfers and runs its print button with the device steps replaced:
    // no preview, no printer list, and output to a PDF in the temporary folder. The texts of the
    // prepared pages go into printed, where the checks can read them.
    auto print = [&](db::DataSet &headSet, db::DataSet &lines) {
        TfrmBillReport r;
        r.ShowPreview = [](report::Report &) {};
        r.InstalledPrinters = [] { return QStringList(); };
        r.PrintReport = [&](report::Report &rep, const QString &, bool) {
            for (const auto &pg : rep.prepared().pages)
                for (const auto &it : pg.items)
                    printed << it.text;
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out.filePath(QStringLiteral("p.pdf")));
            rep.printTo(printer);
            return true;
        };
        ASSERT_TRUE(r.LoadReport(btCKDB, headSet, lines)) << msgs->texts().join('\n').toStdString();
        r.RunTemplate(QStringLiteral("btnPrint"));
    };
    // There are two ways to the same print step. This one gets the kind and the code and loads
    // head and lines itself; the hook below is handed both data sets. Neither writes ISPRINT, so
    // the mark checked later is set by the calling side.
    bills::RegisterBillPrinter([&](const bills::BillKind &k, const QString &code) {
        EXPECT_EQ(k.printKind, int(btCKDB));
        db::Query h(tdm->fdCon, QStringLiteral("SELECT * FROM DBBILL WHERE BILLCODE=:c"));
        h.setParam("c", code);
        h.open();
        db::Query l(tdm->fdCon, QStringLiteral("SELECT * FROM DBBILL_2 WHERE BILLCODE=:c ORDER BY SH"));
        l.setParam("c", code);
        l.open();
        print(h, l);
    });
    BillHooks().printBill = [&](int kind, db::DataSet &h, db::DataSet &l) {
        EXPECT_EQ(kind, int(btCKDB));
        print(h, l);
    };

    storeBill(QStringLiteral("DB.1"), src, dst, true, {{"G1", "2", "3", "6"}});
    storeBill(QStringLiteral("DB.2"), dst, src, false, {{"G2", "1", "1", "1"}});
    TfrmCKDB w;
    w.FormShow();
    select(w, QStringLiteral("DB.1"));
    msgs->clear();
    w.btnPrint->click();
    EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("调出仓库：南仓"))) << printed.join('|').toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("G1"))) << printed.join('|').toStdString();
    // The mark goes to the printed bill alone; DB.2 in the same list stays unmarked.
    EXPECT_TRUE(head(QStringLiteral("DB.1"), QStringLiteral("ISPRINT")).asBool());
    EXPECT_FALSE(head(QStringLiteral("DB.2"), QStringLiteral("ISPRINT")).asBool());

    // From the editor: the bill on screen once stored, refused before its first save.
    printed.clear();
    Probe v;
    v.ViewRecord(QStringLiteral("DB.2"));
    v.PrintBill();
    EXPECT_TRUE(printed.contains(QStringLiteral("调出仓库：北仓"))) << printed.join('|').toStdString();
    EXPECT_TRUE(head(QStringLiteral("DB.2"), QStringLiteral("ISPRINT")).asBool());
    printed.clear();
    auto e = newBill(src, dst);
    msgs->clear();
    e->PrintBill();
    // A new bill has no stored row yet, so printing ends with a message and no page is produced.
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("单据不存在，原因：没保存或已被删除。")});
    EXPECT_TRUE(printed.isEmpty());
}

TEST_F(TransferWindowsTest, RegistrationOpensTheListAndTheEditorByTheKind)
{
    storeBill(QStringLiteral("DB.A"), src, dst, true);
    // Starts from an empty registry, so the window and editor found afterwards can come only from
    // RegisterInventory.
    ClearRegistry();
    ASSERT_FALSE(bills::HasBillEditor(BillKindId::DB));
    RegisterInventory();
    ASSERT_TRUE(IsTabWindowRegistered(QStringLiteral("TfrmCKDB")));
    EXPECT_EQ(TabWindowCaption(QStringLiteral("TfrmCKDB")), QStringLiteral("仓库调货管理"));
    {
        // The main menu's command opens the list as a tab, showing this month's transfers.
        TfrmMain frm;
        frm.show();
        QAction *item = frm.MenuItem(QStringLiteral("mmCKDB"));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), QStringLiteral("仓库调货管理"));
        msgs->clear();
        item->trigger();
        EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
        auto *list = qobject_cast<TfrmCKDB *>(TabWindow(QStringLiteral("TfrmCKDB")));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(frm.ActiveForm(), list);
        QElapsedTimer t;
        t.start();
        // The list opens its data after the window is up, so events are processed until the data
        // set is open. The limit of 60 seconds ends the loop if that does not happen, and the
        // assertion after it then fails.
        while (!list->DBGridMain->dataSet()->isOpen() && t.elapsed() < 60000)  // a hang guard
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(list->DBGridMain->dataSet()->isOpen());
        EXPECT_EQ(codes(*list), QStringList{QStringLiteral("DB.A")});
    }
    ASSERT_TRUE(bills::HasBillEditor(BillKindId::DB));
    msgs->clear();
    // The bill is audited, so opening it for editing ends in the refusal. That message also shows
    // that the kind alone was enough to reach the transfer editor.
    bills::OpenBillEditor(BillKindId::DB, otEdit, QStringLiteral("DB.A"));
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("已审核的单据不能修改，请点击去审后再修改。")});
}

TEST_F(TransferWindowsTest, AnOpenListLendsItsCaptionsAndRightsFollowTheTransferMenuItem)
{
    TfrmCKDB list;
    // Registers the local list as the open tab, which is where the editor looks for captions. The
    // head columns go to the two warehouse labels and the detail column to the grid's header row.
    SetTabWindow(QStringLiteral("TfrmCKDB"), &list);
    list.DBGridMain->setColumnTitle(QStringLiteral("OUTCK"), QStringLiteral("发货库"));
    list.DBGridMain->setColumnTitle(QStringLiteral("INCK"), QStringLiteral("收货库"));
    list.DBGridDetail->setColumnTitle(QStringLiteral("SPQTY"), QStringLiteral("调拨数"));
    {
        Probe e;
        e.FormShow();
        EXPECT_EQ(e.Label6->text(), QStringLiteral("发货库"));
        EXPECT_EQ(e.Label1->text(), QStringLiteral("收货库"));
        EXPECT_EQ(e.strGrid->cell(9, 0), QStringLiteral("调拨数"));
    }
    // The registry holds a plain pointer to a local object, so it is cleared here. The editor
    // opened further down then uses its own captions as well.
    SetTabWindow(QStringLiteral("TfrmCKDB"), nullptr);

    // The clerk first receives every module and button with the right granted, so what is
    // withdrawn next is the only difference.
    exec("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM, CANPOP)"
         " SELECT 'clerk', MAINKEY, UPKEY, TRIM(MODULEENNAME), TRIM(MODULECHNAME), IFFORM, 1 FROM ZLFUNMODULE");
    // The audit button is btnSh in the list and btnSH in the editor, so both spellings are
    // withdrawn. The parent key limits this to the entries under the transfer menu item.
    exec("UPDATE ZLUSERMODULE SET CANPOP=0 WHERE USERCODE='clerk' AND MODULEENNAME IN ('btnSh', 'btnSH')"
         " AND UPKEY=(SELECT MAINKEY FROM ZLFUNMODULE WHERE MODULEENNAME='mmCKDB')");
    strUserCode = "clerk";
    ASSERT_TRUE(LoadUserRights(*tdm, strUserCode));
    TfrmCKDB w;
    w.FormShow();
    EXPECT_FALSE(w.btnSh->isEnabled());
    // Auditing and un-auditing are separate rights, so the second button stays usable.
    EXPECT_TRUE(w.btnNoSh->isEnabled());
    Probe e;
    e.AddRecord();
    e.FormShow();
    // The editor follows the rights of the same menu item: the audit button is off, while saving
    // is still allowed.
    EXPECT_FALSE(e.btnSH->isEnabled());
    EXPECT_TRUE(e.btnSave->isEnabled());
}
