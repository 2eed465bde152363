// The other-receipt and other-issue editors on a real account set: picking, saving and auditing
// into stock, both audit paths agreeing, edit-saves that drop a removed line, the shortage
// question, audited bills refused, view mode, what differs between the twins, the copy from an
// other receipt, the captions of an open list and the hook the lists open the editors through.
#include "support/BillEditorCase.h"

#include "core/MainForm.h"
#include "core/PickerHooks.h"
#include "core/rules/AuditFrame.h"
#include "core/rules/BillKinds.h"
#include "inventory/InventoryRegistry.h"
#include "core/rules/BillStore.h"
#include "inventory/Unit_CKDBBill.h"
#include "inventory/Unit_KCPDBill.h"
#include "inventory/Unit_SPCKBill.h"
#include "inventory/Unit_SPRK.h"
#include "inventory/Unit_SPRKBill.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "shell/PrintLogic.h"
#include "support/GoodsPickerStub.h"
#include "support/Screenshot.h"
#include "support/rules/Values.h"
#include "support/EditorProbe.h"
#include "support/EditorCells.h"

#include <QCoreApplication>

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <memory>

namespace {

using lztest::kAskAudit;
// Compared whole with the recorded message texts, so every character counts; it follows kAskAudit
// when that question is answered with yes.
const QString kAudited = QStringLiteral("单据信息已审核入账成功。");
// Both an empty grid and a line without a price lead to this one message, so the validation test
// expects it twice.
const QString kIncomplete = QStringLiteral("表格中的商品资料填写不完整。如：数量、单价等商品信息");

using lztest::D;
using lztest::EnterLine;
using lztest::TypeCell;

// The whole question for one goods code. The save asks it once per short line, in line order, so
// tests list one such text for each question they expect.
QString shortage(const QString &code)
{
    return QStringLiteral("商品【") + code + QStringLiteral("】的当前出库数量大于该商品的库存数量，是否继续保存该单据？");
}

using lztest::Probe;

// The counter `shown` belongs to the Probe wrapper and can't be reached through the returned base
// pointer, so its address is handed out before the conversion. That address points into the editor
// and is valid only while the editor lives. Any kind other than CK gives the receipt editor.
std::unique_ptr<TfrmRkBillEditor> makeEditor(bills::BillKindId kind, int **shown)
{
    if (kind == bills::BillKindId::CK) {
        auto e = std::make_unique<Probe<TfrmSPCKBill>>();
        *shown = &e->shown;
        return e;
    }
    auto e = std::make_unique<Probe<TfrmSPRKBill>>();
    *shown = &e->shown;
    return e;
}

// Every test starts with two goods and one warehouse but no stock. In-price and out-price differ
// for both goods (G1 5 and 9, G2 3.3 and 4.4), so a price found in the grid tells which of the two
// was taken.
class RkBillEditorTest : public lztest::BillEditorCase
{
protected:
    void SetUp() override
    {
        BillEditorCase::SetUp();
        exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSN, SPINPRICE, SPOUTPRICE, SPSTATE) "
                            "VALUES ('G1', '螺丝', '6901', 5, 9, TRUE)"));
        exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSN, SPINPRICE, SPOUTPRICE, SPSTATE) "
                            "VALUES ('G2', '螺母', '6902', 3.3, 4.4, TRUE)"));
        addWarehouse(QStringLiteral("主仓"));
    }

    void TearDown() override
    {
        ClearRegistry();
        BillEditorCase::TearDown();
    }

    void addWarehouse(const QString &name)
    {
        exec(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES (:n, TRUE)"), {{"n", name}});
    }
    // Plain insert, not an update: call it once per warehouse and goods. Quantity and price come
    // as decimal text so that no binary rounding enters the expected averages.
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
    // The column text is pasted into the SQL, which lets callers pass an expression such as
    // IIF(ISSH, 'Y', 'N'); pass only literals written in the test. The bill code is bound as a
    // parameter.
    QString headText(const QString &code, const QString &column)
    {
        return scalar(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM RKBILL WHERE BILLCODE=:c"),
                      {{"c", code}})
            .asString();
    }
    // Gives 0 for a code that was never stored, which is how a refused save is recognised.
    int lineCount(const QString &code)
    {
        return int(scalar(QStringLiteral("SELECT COUNT(*) FROM RKBILL_2 WHERE BILLCODE=:c"), {{"c", code}}).asInt());
    }

    // A new bill in add mode with handler, type and warehouse filled in.
    std::unique_ptr<TfrmRkBillEditor> newBill(bills::BillKindId kind, const QString &ck = QStringLiteral("主仓"))
    {
        // Redirects the fixture's `shown` to this newest editor. A test that holds two editors can
        // no longer read the first one's counter through it.
        auto e = makeEditor(kind, &shown);
        e->AddRecord();
        e->edtEmp->setText(QStringLiteral("李四"));
        e->edtInOutType->setText(QStringLiteral("其它"));
        e->cbbStock->setCurrentText(ck);
        return e;
    }
};

} // namespace

TEST_F(RkBillEditorTest, ReceiptFromPickedGoodsIsSavedAndAuditedAtMovingAverageCost)
{
    // Existing stock at another cost than the receipt's price, so that the audit has something to
    // average.
    setStock(QStringLiteral("主仓"), QStringLiteral("G1"), "10", "5");
    // Must be set before the editor opens: the new bill is expected to come up with this warehouse
    // already chosen.
    DefaultCK = QStringLiteral("主仓");
    auto e = makeEditor(bills::BillKindId::RK, &shown);
    e->AddRecord();
    EXPECT_EQ(*shown, 1);
    EXPECT_EQ(e->windowTitle(), QStringLiteral("新建其它入库单"));
    EXPECT_TRUE(e->edtCode->text().startsWith(QStringLiteral("RK.")));
    EXPECT_EQ(e->cbbStock->currentText(), QStringLiteral("主仓"));
    EXPECT_EQ(e->Head().edtSumMoney->text(), QStringLiteral("0.00"));

    QList<int> lists;
    // Stands in for the type picker and records which list was asked for: 10 for receipts, while
    // the issue editor asks for 11. The blanks around the answer check that the editor trims it.
    ShowGroupHook = [&](int type) { lists << type; return QStringLiteral(" 赠品入库 "); };
    e->edtInOutType->actions().first()->trigger();   // the box's picker button
    EXPECT_EQ(lists, QList<int>{10});
    EXPECT_EQ(e->edtInOutType->text(), QStringLiteral("赠品入库"));
    // Code and name are padded on purpose. The editor must show them trimmed as "C1)客户一", keep the
    // bare code apart, and later store code, name, address, phone and contact in separate columns.
    BillHooks().selectPartner = [] {
        return std::optional<PartnerChoice>(
            PartnerChoice{QStringLiteral(" C1 "), QStringLiteral(" 客户一 "), QStringLiteral("江边路1号"),
                          QStringLiteral("5551234"), QStringLiteral("王经理")});
    };
    e->Head().edtCustomRightButtonClick();
    EXPECT_EQ(e->Head().edtCustom->text(), QStringLiteral("C1)客户一"));
    EXPECT_EQ(e->FstrCusCode, QStringLiteral("C1"));
    e->edtEmp->setText(QStringLiteral("李四"));
    e->edtMyCode->setText(QStringLiteral("MY-7"));

    // What the goods picker stub will return. Each call of the stub is recorded in `picks` as kind
    // and warehouse.
    wanted = {QStringLiteral("G1"), QStringLiteral("G2")};
    e->Goods().btnSelectSPClick();
    EXPECT_EQ(picks, QStringList{QStringLiteral("RK|主仓")});
    // Cells are addressed column first, then row, and row 0 holds the captions. The columns used
    // in these tests are 1 code, 2 name, 4 unit, 7 colour, 8 price, 9 quantity, 10 amount and 11
    // note.
    EXPECT_EQ(e->strGrid->cell(1, 1), QStringLiteral("G1"));
    EXPECT_EQ(*e->strGrid->number(8, 1), D("5"));   // the preset in-price
    EXPECT_EQ(*e->strGrid->number(10, 2), D("3.3"));   // amount of quantity 1

    // The operator changes prices and quantities; amounts and totals follow exactly.
    e->strGrid->setNumber(8, 1, D("8"));
    // With G2 left at its preset 3.3 the amounts become 8 x 5 = 40 and 3.3 x 2.5 = 8.25, so the
    // head must show quantity 7.5 and money 48.25.
    e->strGrid->setNumber(9, 1, D("5"));
    e->strGrid->setNumber(9, 2, D("2.5"));
    e->RecalcTotals();
    EXPECT_EQ(*e->strGrid->number(10, 1), D("40"));
    EXPECT_EQ(*e->strGrid->number(10, 2), D("8.25"));
    EXPECT_EQ(e->Head().edtSumQty->text(), QStringLiteral("7.5"));   // the mask "0." hides no digit
    EXPECT_EQ(e->Head().edtSumMoney->text(), QStringLiteral("48.25"));

    // The audit question comes up inside RunSaveFlow, so its answer has to be queued beforehand.
    // Yes makes the same call save the bill and then audit it.
    msgs->queueAnswer(true);
    ASSERT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved);
    EXPECT_EQ(msgs->texts(), (QStringList{kAskAudit, kAudited}));
    const QString code = e->edtCode->text();
    // Joined into one text so that a single comparison covers the whole head. In standard SQL a
    // NULL in any part makes the joined text NULL, so an unfilled column fails it too. Handler 李四
    // and auditor 张三 differ, so swapped columns would show.
    EXPECT_EQ(scalar(QStringLiteral("SELECT BILLTYPE || '|' || INOUTTYPE || '|' || CKNAME || '|' || CUSCODE || '|' ||"
                                    " CUSNAME || '|' || CUSADDR || '|' || CUSPHONE || '|' || CUSMAN || '|' || BILLMAN"
                                    " || '|' || MYBILLCODE || '|' || SHMAN FROM RKBILL WHERE BILLCODE=:c"),
                     {{"c", code}})
                  .asString(),
              QStringLiteral("RK|赠品入库|主仓|C1|客户一|江边路1号|5551234|王经理|李四|MY-7|张三"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT BILLQTY FROM RKBILL WHERE BILLCODE=:c"), {{"c", code}}).asDecimal(), D("7.5"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT BILLMONEY FROM RKBILL WHERE BILLCODE=:c"), {{"c", code}}).asDecimal(),
              D("48.25"));
    EXPECT_TRUE(scalar(QStringLiteral("SELECT ISSH FROM RKBILL WHERE BILLCODE=:c"), {{"c", code}}).asBool());
    // 10 at 5 plus 5 at 8 (40): 15 at 6; a first receipt takes the line price.
    EXPECT_EQ(stock(QStringLiteral("主仓"), QStringLiteral("G1")), QStringLiteral("15.0000@6.0000"));
    EXPECT_EQ(stock(QStringLiteral("主仓"), QStringLiteral("G2")), QStringLiteral("2.5000@3.3000"));
    EXPECT_FALSE(e->btnSH->isEnabled());
    EXPECT_FALSE(e->btnSave->isEnabled());
    // isVisibleTo asks whether the mark would be visible if the editor were, so the check doesn't
    // depend on a window being on the screen.
    EXPECT_TRUE(e->imgYes->isVisibleTo(e.get()));
}

TEST_F(RkBillEditorTest, BothAuditPathsPostTheSameStock)
{
    // Expected stock of G1 and G2 after the audit. The receipt gives (10 x 5 + 5 x 8) / 15 = 6.
    // The issue takes 5 of 10 and leaves the cost at 5, ignoring the line price of 8; G2, never in
    // stock, goes to -2.5 at cost 0.
    struct Case { bills::BillKindId kind; QString g1, g2; };
    const Case cases[] = {
        {bills::BillKindId::RK, QStringLiteral("15.0000@6.0000"), QStringLiteral("2.5000@3.3000")},
        {bills::BillKindId::CK, QStringLiteral("5.0000@5.0000"), QStringLiteral("-2.5000@0.0000")},
    };
    int n = 0;
    for (const Case &c : cases) {
        QStringList results;
        // True audits within the editor's own save flow; false saves a draft and then audits the
        // stored bill directly, as a list does.
        for (bool fromEditor : {true, false}) {
            SCOPED_TRACE(n);
            // Each pass gets a warehouse of its own, 仓0 to 仓3, so it starts from the same 10 at 5
            // and is not affected by what the previous pass posted.
            const QString ck = QStringLiteral("仓") + QString::number(n++);
            addWarehouse(ck);
            setStock(ck, QStringLiteral("G1"), "10", "5");
            auto e = newBill(c.kind, ck);
            EnterLine(*e, 1, QStringLiteral("G1"), "8", "5");
            // G9 has no goods record. A save that still held this line would be refused, so the
            // removal below is needed for the test to get through.
            EnterLine(*e, 2, QStringLiteral("G9"), "1", "1");
            EnterLine(*e, 3, QStringLiteral("G2"), "3.3", "2.5");
            // The delete command works on the row of the current cell, here row 2.
            e->strGrid->setCurrentCell(9, 2);
            // Answers the question the delete command asks, and so must be queued before the
            // click.
            msgs->queueAnswer(true);
            e->Goods().mmDelClick();   // the G9 line leaves before the save
            const QString code = save(*e, fromEditor);
            if (!fromEditor)
                bills::AuditStoredBill(tdm->fdCon, c.kind, code, true, bills::AuditOrigin::List, strUserName);
            EXPECT_TRUE(headText(code, QStringLiteral("IIF(ISSH, 'Y', 'N')")) == QStringLiteral("Y"));
            EXPECT_EQ(stock(ck, QStringLiteral("G9")), QStringLiteral("none"));
            results << stock(ck, QStringLiteral("G1")) + QLatin1Char(' ') + stock(ck, QStringLiteral("G2"));
        }
        // Both results are compared with the same expected text, which proves that the two paths
        // agree with each other and that their common result is right.
        EXPECT_EQ(results, QStringList(2, c.g1 + QLatin1Char(' ') + c.g2));
    }
}

// A goods deleted while the editor held it: neither the save nor the editor's audit passes it,
// and each says which line and which code.
TEST_F(RkBillEditorTest, AGoodsDeletedWhileTheEditorHeldItIsNeitherSavedNorAudited)
{
    // The start shared by the save's and the audit's message; only the ending tells which of the
    // two was stopped.
    const QString missing = QStringLiteral("提示：第2行的商品【G2】没有商品资料（已被删除或从未建立），");
    auto e = newBill(bills::BillKindId::RK);
    EnterLine(*e, 1, QStringLiteral("G1"), "8", "5");
    EnterLine(*e, 2, QStringLiteral("G2"), "3.3", "2");
    // Deleted only after the line was entered, so the editor still holds a code that the database
    // no longer knows.
    exec(QStringLiteral("DELETE FROM ZLSPINFO WHERE SPCODE='G2'"));
    msgs->clear();
    // Failed, not Invalid: the input is complete and the refusal comes from the save itself. Two
    // messages follow, first the precise reason and then the general one.
    EXPECT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Failed);
    EXPECT_EQ(msgs->texts(), (QStringList{missing + QStringLiteral("单据未保存。请重新选择商品后再保存。"),
                                          QStringLiteral("保存失败")}));
    // No bill head may stay behind from the refused save.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM RKBILL")).asInt(), 0);

    // Saved while it was there, deleted before the audit.
    exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES ('G2', '螺母')"));
    // The same editor is used again: after the failed save its lines are still there and can be
    // saved once the goods exists.
    const QString code = save(*e, false);
    exec(QStringLiteral("DELETE FROM ZLSPINFO WHERE SPCODE='G2'"));
    msgs->clear();
    // The audit button asks no question here; the refusal texts are the only messages expected.
    e->btnSH->click();
    EXPECT_EQ(msgs->texts(), (QStringList{missing + QStringLiteral("整张单据未审核。"),
                                          QStringLiteral("审核失败，请关闭窗口重新打开再试。")}));
    EXPECT_EQ(headText(code, QStringLiteral("IIF(ISSH, 'Y', 'N')")), QStringLiteral("N"));
    EXPECT_EQ(stock(QStringLiteral("主仓"), QStringLiteral("G1")), QStringLiteral("none"));
    EXPECT_FALSE(e->imgYes->isVisibleTo(e.get()));
}

TEST_F(RkBillEditorTest, EditSaveOfADraftRewritesItAndDropsTheRemovedLine)
{
    // The block destroys the first editor, so the edit below can draw only on what was stored.
    QString code;
    {
        auto e = newBill(bills::BillKindId::RK);
        e->Head().edtCustom->setText(QStringLiteral("C1)客户一"));
        EnterLine(*e, 1, QStringLiteral("G1"), "2", "2.5");
        EnterLine(*e, 2, QStringLiteral("G2"), "1", "1");
        EnterLine(*e, 3, QStringLiteral("G1"), "3", "1");
        code = save(*e, false);
    }
    // Values set behind the editor's back. The edit-save must keep the print mark and the original
    // entry time, while the operator's name changes to the current user.
    exec(QStringLiteral("UPDATE RKBILL SET ISPRINT=TRUE, INPUTDATE='2020-01-01 08:00:00' WHERE BILLCODE=:c"),
         {{"c", code}});
    strUserName = QStringLiteral("王五");
    msgs->clear();

    Probe<TfrmSPRKBill> e;
    e.EditRecord(code);
    ASSERT_EQ(e.shown, 1);
    EXPECT_EQ(e.windowTitle(), QStringLiteral("编辑其它入库单"));
    EXPECT_EQ(e.Head().edtCustom->text(), QStringLiteral("C1)客户一"));
    EXPECT_EQ(e.cbbStock->currentText(), QStringLiteral("主仓"));
    EXPECT_EQ(e.edtInOutType->text(), QStringLiteral("其它"));
    EXPECT_EQ(e.Head().edtSumQty->text(), QStringLiteral("4.5"));   // stored exactly, shown with its digits
    EXPECT_EQ(*e.strGrid->number(9, 1), D("2.5"));

    e.strGrid->setCurrentCell(9, 2);
    msgs->queueAnswer(true);
    e.Goods().mmDelClick();
    // Price 3 with the new quantity 4 gives the amount 12 checked below, and 2.5 + 4 gives the
    // head's 6.5.
    TypeCell(e, 9, 2, QStringLiteral("4"));   // the former line 3, now on row 2
    msgs->queueAnswer(false);   // no audit after the save
    ASSERT_EQ(e.RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved);

    db::Query q(tdm->fdCon, QStringLiteral("SELECT SH, SPCODE, SPQTY, SPMONEY FROM RKBILL_2 WHERE BILLCODE=:c ORDER BY SH"));
    q.setParam("c", code);
    q.open();
    q.fetchAll();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.value(0, 0).asInt(), 1);
    EXPECT_EQ(q.value(0, 2).asDecimal(), D("2.5"));
    EXPECT_EQ(q.value(1, 0).asInt(), 3);
    EXPECT_EQ(q.value(1, 2).asDecimal(), D("4"));
    EXPECT_EQ(q.value(1, 3).asDecimal(), D("12"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT BILLQTY FROM RKBILL WHERE BILLCODE=:c"), {{"c", code}}).asDecimal(), D("6.5"));
    EXPECT_EQ(headText(code, QStringLiteral("INPUTDATE")), QStringLiteral("2020-01-01 08:00:00"));
    EXPECT_EQ(headText(code, QStringLiteral("IIF(ISPRINT, 'Y', 'N')")), QStringLiteral("Y"));
    EXPECT_EQ(headText(code, QStringLiteral("OPERMAN")), QStringLiteral("王五"));
}

TEST_F(RkBillEditorTest, IssueAsksTheShortageQuestionAndNoStopsTheSave)
{
    // Less than the 5 that each bill below asks for.
    setStock(QStringLiteral("主仓"), QStringLiteral("G1"), "2", "5");
    struct Case
    {
        bills::BillKindId kind;
        int tip;
        // Answers in the order the questions come up, with the audit question last if the save
        // gets that far.
        std::vector<bool> answers;
        TfrmBaseBillForm::SaveResult result;
        QStringList texts;
    };
    const auto invalid = TfrmBaseBillForm::SaveResult::Invalid;
    const auto saved = TfrmBaseBillForm::SaveResult::Saved;
    // A no to a shortage ends the save at once, so in the first case G2 is never asked about. In
    // the third the two yes answers let the save pass and the final no declines the audit. With
    // the tip switched off, or on a receipt, no shortage is asked about.
    const Case cases[] = {
        // G1 exceeds its stock of 2; G2 has no stock row in the warehouse, which holds none of it.
        {bills::BillKindId::CK, 1, {false}, invalid, {shortage("G1")}},
        {bills::BillKindId::CK, 1, {true, false}, invalid, {shortage("G1"), shortage("G2")}},
        {bills::BillKindId::CK, 1, {true, true, false}, saved, {shortage("G1"), shortage("G2"), kAskAudit}},
        {bills::BillKindId::CK, 0, {false}, saved, {kAskAudit}},
        {bills::BillKindId::RK, 1, {false}, saved, {kAskAudit}},
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(i++);
        iStockTip = c.tip;
        msgs->clear();
        auto e = newBill(c.kind);
        EnterLine(*e, 1, QStringLiteral("G1"), "5", "3");
        EnterLine(*e, 2, QStringLiteral("G2"), "5", "1");
        for (bool a : c.answers)
            msgs->queueAnswer(a);
        EXPECT_EQ(e->RunSaveFlow(), c.result);
        EXPECT_EQ(msgs->texts(), c.texts);
        // Save stays available only after a refusal, so the operator can correct the bill and try
        // again.
        EXPECT_EQ(e->btnSave->isEnabled(), c.result == invalid);
        // A refused bill leaves no lines at all; a saved one has both.
        EXPECT_EQ(lineCount(e->edtCode->text()), c.result == invalid ? 0 : 2);
    }
    // Every case that saves declines the audit, so a draft issue must not have touched the stock.
    EXPECT_EQ(stock(QStringLiteral("主仓"), QStringLiteral("G1")), QStringLiteral("2.0000@5.0000"));
}

TEST_F(RkBillEditorTest, ValidationNamesTheFirstMissingInput)
{
    struct Case
    {
        const char *what;
        // Damages an otherwise complete issue just before it is saved.
        std::function<void(TfrmRkBillEditor &)> spoil;
        QString msg;
    };
    // The first two cases take away two inputs at once and expect only one message. This fixes the
    // order of the checks: handler before type, and type before warehouse.
    const Case cases[] = {
        {"handler", [](TfrmRkBillEditor &b) { b.edtEmp->clear(); b.edtInOutType->clear(); },
         QStringLiteral("请选择经手人。")},
        {"type", [](TfrmRkBillEditor &b) { b.edtInOutType->clear(); b.cbbStock->setCurrentText(QString()); },
         QStringLiteral("请选择出库类型。")},
        {"warehouse", [](TfrmRkBillEditor &b) { b.cbbStock->setCurrentText(QString()); }, QStringLiteral("请选择仓库")},
        {"no lines", [](TfrmRkBillEditor &b) { b.strGrid->clearLines(); }, kIncomplete},
        {"no price", [](TfrmRkBillEditor &b) { b.strGrid->clearCell(8, 1); b.strGrid->clearCell(10, 1); }, kIncomplete},
    };
    // The picker returns nothing, so the type stays empty; what matters is how often it opens. The
    // handler case lacks a type as well but stops earlier, hence a single entry over all five
    // cases.
    QList<int> lists;
    ShowGroupHook = [&](int type) { lists << type; return QString(); };
    for (const Case &c : cases) {
        msgs->clear();
        auto e = newBill(bills::BillKindId::CK);
        EnterLine(*e, 1, QStringLiteral("G1"), "1", "1");
        c.spoil(*e);
        EXPECT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Invalid) << c.what;
        EXPECT_EQ(msgs->texts(), QStringList{c.msg}) << c.what;
        EXPECT_EQ(msgs->last().title, QStringLiteral("系统警告")) << c.what;
    }
    EXPECT_EQ(lists, QList<int>{11});   // the type picker opened after its message
    // None of the refused saves may have written a bill head.
    EXPECT_EQ(int(scalar(QStringLiteral("SELECT COUNT(*) FROM RKBILL")).asInt()), 0);
}

// Covers two moments: opening a bill that is already audited, and saving one that was audited
// after it had been opened.
TEST_F(RkBillEditorTest, AnAuditedBillIsNeverEditedOrSavedOver)
{
    auto e = newBill(bills::BillKindId::RK);
    EnterLine(*e, 1, QStringLiteral("G1"), "5", "2");
    // Audited, so 2 at 5 are in stock; the draft that follows adds nothing yet.
    const QString audited = save(*e, true);
    auto d = newBill(bills::BillKindId::RK);
    EnterLine(*d, 1, QStringLiteral("G1"), "5", "1");
    const QString draft = save(*d, false);
    ASSERT_EQ(stock(QStringLiteral("主仓"), QStringLiteral("G1")), QStringLiteral("2.0000@5.0000"));

    // Opening an audited bill for editing is refused, whatever the list believed.
    msgs->clear();
    Probe<TfrmSPRKBill> refused;
    refused.EditRecord(audited);
    // The refusal comes before the form appears, so its counter stays at 0.
    EXPECT_EQ(refused.shown, 0);
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("已审核的单据不能修改，请点击去审后再修改。")});

    // A draft audited on another workstation while open here cannot be saved over.
    Probe<TfrmSPRKBill> open;
    open.EditRecord(draft);
    ASSERT_EQ(open.shown, 1);
    // Audits straight in the database, so the open editor still believes that it holds a draft.
    // This posts the stored quantity 1 and brings the stock to 3.
    bills::AuditStoredBill(tdm->fdCon, bills::BillKindId::RK, draft, true, bills::AuditOrigin::List, QStringLiteral("别人"));
    open.strGrid->setNumber(9, 1, D("9"));
    open.RecalcTotals();
    msgs->clear();
    EXPECT_EQ(open.RunSaveFlow(), TfrmBaseBillForm::SaveResult::Failed);
    ASSERT_EQ(msgs->count(), 2);
    // Only the start of the reason is checked, leaving its exact wording open; the general message
    // after it must match in full.
    EXPECT_TRUE(msgs->messages()[0].msg.startsWith(QStringLiteral("提示："))) << msgs->messages()[0].msg.toStdString();
    EXPECT_EQ(msgs->messages()[1].msg, QStringLiteral("保存失败"));
    // The quantity 9 typed into the open editor must reach neither the stored line nor the stock,
    // which stays at 2 + 1 = 3.
    EXPECT_EQ(scalar(QStringLiteral("SELECT SPQTY FROM RKBILL_2 WHERE BILLCODE=:c"), {{"c", draft}}).asDecimal(), D("1"));
    EXPECT_EQ(stock(QStringLiteral("主仓"), QStringLiteral("G1")), QStringLiteral("3.0000@5.0000"));
}

TEST_F(RkBillEditorTest, ViewModeShowsTheStoredBillReadOnly)
{
    // Written by SQL because the stored figures must not fit together: 3 x 3.3333 is 9.9999, not
    // 10, so any recalculation in view mode would show. Line number 4 likewise shows whether
    // stored numbers are kept.
    exec(QStringLiteral("INSERT INTO RKBILL (BILLCODE, DDATE, BILLTYPE, ISSH, CKNAME, INOUTTYPE, BILLMAN, BILLQTY, BILLMONEY)"
                        " VALUES ('CK.X', '2024-03-05', 'CK', TRUE, '主仓', '报损', '李四', 3, 10)"));
    // An amount typed by the operator, its price derived: shown as stored, not recomputed.
    exec(QStringLiteral("INSERT INTO RKBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPPRICE, SPQTY, SPMONEY) "
                        "VALUES ('CK.X', 4, 'G1', '螺丝', 3.3333, 3, 10)"));
    int selected = 0, partners = 0;
    // Both hooks only count. A count above 0 means that a picker could still be opened in view
    // mode.
    BillHooks().selectGoods = [&](const QString &, const QString &, bool) { ++selected; return QList<int>(); };
    BillHooks().selectPartner = [&] { ++partners; return std::optional<PartnerChoice>(); };

    Probe<TfrmSPCKBill> e;
    e.ViewRecord(QStringLiteral("CK.X"));
    ASSERT_EQ(e.shown, 1);
    EXPECT_EQ(e.windowTitle(), QStringLiteral("查看其它出库单"));
    EXPECT_TRUE(e.imgYes->isVisibleTo(&e));
    EXPECT_FALSE(e.imgNo->isVisibleTo(&e));
    EXPECT_EQ(e.dDate->date(), QDate(2024, 3, 5));
    EXPECT_EQ(e.strGrid->lineNo(1), 4);
    EXPECT_EQ(*e.strGrid->number(10, 1), D("10"));
    EXPECT_EQ(e.Head().edtSumMoney->text(), QStringLiteral("10.00"));
    for (QToolButton *b : {e.btnSave, e.btnSH, e.btnAdd})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(e.strGrid->editingEnabled());
    EXPECT_TRUE(e.edtNote->isReadOnly());
    EXPECT_FALSE(e.cbbStock->isEnabled());
    // These handlers are called directly, past the disabled controls, so each must refuse by
    // itself when the bill is only being viewed.
    e.Goods().btnSelectSPClick();
    e.Goods().strGridDblClick(1, 1);
    e.Head().edtCustomRightButtonClick();
    e.N4Click();
    // Moving the cursor and recalculating are what would normally rewrite an amount; the stored 10
    // and 3.3333 must survive both.
    e.strGrid->setCurrentCell(11, 1);
    e.RecalcTotals();
    EXPECT_EQ(selected + partners, 0);
    EXPECT_EQ(*e.strGrid->number(10, 1), D("10"));
    EXPECT_EQ(*e.strGrid->number(8, 1), D("3.3333"));

    Probe<TfrmSPCKBill> missing;
    missing.ViewRecord(QStringLiteral("CK.NONE"));
    // A code that isn't stored must not bring up an empty form.
    EXPECT_EQ(missing.shown, 0);
}

TEST_F(RkBillEditorTest, TheTwinsDifferOnlyInTheirData)
{
    // The cost of 5.5 differs from G1's in-price 5 and out-price 9, so each of the three possible
    // sources of a preset price can be told apart.
    setStock(QStringLiteral("主仓"), QStringLiteral("G1"), "10", "5.5");
    struct Case
    {
        bills::BillKindId kind;
        QString window, title, caption, warehouse, type, codeHead, kindPicked;
        bool n4;
        int printKind;
        // Expected preset price with the cost switches off and on: 5 and 5.5 for a receipt, 9 and
        // 5.5 for an issue.
        const char *price, *priceAtCost;
    };
    const Case cases[] = {
        {bills::BillKindId::RK, "frmSPRKBill", "其它入库单", "新建其它入库单", "收货仓库", "入库类型", "RK.", "RK|主仓", false,
         btSPRK, "5", "5.5"},
        {bills::BillKindId::CK, "frmSPCKBill", "其它出库单", "新建其它出库单", "出货仓库", "出库类型", "CK.", "CK|主仓", true,
         btSPCK, "9", "5.5"},
    };
    QList<int> printed;
    // Records the print kind and demands a head row, so a print without a stored bill behind it
    // would fail here.
    BillHooks().printBill = [&](int kind, db::DataSet &head, db::DataSet &) {
        printed << kind;
        EXPECT_FALSE(head.isEmpty());
    };
    wanted = {QStringLiteral("G1")};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window.toStdString());
        picks.clear();
        printed.clear();
        for (int atCost : {0, 1}) {
            // Set before the editor is made, since the preset price is taken when goods are
            // picked.
            iInPriceInCos = iOutPriceInCos = atCost;
            auto e = newBill(c.kind);
            EXPECT_EQ(e->objectName(), c.window);
            EXPECT_EQ(e->lbTitle->text(), c.title);
            EXPECT_EQ(e->windowTitle(), c.caption);
            EXPECT_EQ(e->lbStock->text(), c.warehouse);
            EXPECT_EQ(e->lbInOutType->text(), c.type);
            EXPECT_TRUE(e->edtCode->text().startsWith(c.codeHead));
            EXPECT_EQ(e->N4->isVisible(), c.n4);
            EXPECT_EQ(e->strGrid->colCount(), 12);
            EXPECT_EQ(e->strGrid->cell(11, 0), QStringLiteral("备注"));
            e->Goods().btnSelectSPClick();
            EXPECT_EQ(*e->strGrid->number(8, 1), D(atCost ? c.priceAtCost : c.price));
            // Saving and printing are done once per kind, while goods are picked in both passes.
            // That is why two picks but only one print are expected afterwards.
            if (atCost == 0) {
                save(*e, false);
                e->PrintBill();
            }
        }
        EXPECT_EQ(picks, QStringList(2, c.kindPicked));
        EXPECT_EQ(printed, QList<int>{c.printKind});
    }
}

TEST_F(RkBillEditorTest, IssueCopiesTheLinesOfAnOtherReceipt)
{
    Probe<TfrmSPCKBill> e;
    e.AddRecord();
    msgs->clear();
    // No selection hook is installed yet, so the command must answer with a message and leave it
    // at that.
    e.N4Click();
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("单据选择窗口暂不可用。")});

    // Three filler lines, one more than will be copied, so the test can see whether old lines are
    // replaced or left standing below the new ones.
    EnterLine(e, 1, QStringLiteral("G2"), "1", "1");
    EnterLine(e, 2, QStringLiteral("G2"), "1", "1");
    EnterLine(e, 3, QStringLiteral("G2"), "1", "1");
    QStringList kinds;
    // Records the kind asked for, which must be RK although the editor is an issue, and returns
    // two lines as a confirmed choice.
    BillHooks().selectOtherBillLines = [&](const QString &kind) {
        kinds << kind;
        auto line = [](const char *code, const char *name, const char *kg, const char *dw, const char *sn,
                       const char *pinpai, const char *color, const char *price, const char *qty, const char *money,
                       const char *note) {
            return goods::LineValues{{"SPCODE", code},   {"SPNAME", name},    {"SPKG", kg},     {"SPDW", dw},
                                     {"SPSN", sn},       {"SPPINPAI", pinpai}, {"SPCOLOR", color},
                                     {"SPPRICE", D(price)}, {"SPQTY", D(qty)}, {"SPMONEY", D(money)},
                                     {"SPNOTE", note}};
        };
        return std::optional<std::vector<goods::LineValues>>(
            {line(" G1 ", "螺丝", "M4", "个", "6901", "牌", "黑", "2", "2.5", "5", "备注"),
             line("G2", "螺母", "", "", "", "", "", "1.5", "4", "6", "")});
    };
    e.N4Click();
    EXPECT_EQ(kinds, QStringList{QStringLiteral("RK")});
    EXPECT_EQ(e.strGrid->cell(1, 1), QStringLiteral("G1"));
    EXPECT_EQ(e.strGrid->cell(7, 1), QStringLiteral("黑"));
    EXPECT_EQ(*e.strGrid->number(9, 1), D("2.5"));
    EXPECT_EQ(e.strGrid->cell(11, 1), QStringLiteral("备注"));
    EXPECT_EQ(e.strGrid->cell(1, 2), QStringLiteral("G2"));
    // The third filler line is gone: the copy replaces the grid's lines instead of adding to them.
    // The emptied row still carries its line number 3.
    EXPECT_TRUE(e.strGrid->isBlank(1, 3));
    EXPECT_EQ(e.strGrid->lineNo(3), 3);
    // The totals follow the copied lines without a separate recalculation by the test: 2.5 + 4 =
    // 6.5 and 5 + 6 = 11.
    EXPECT_EQ(e.SumQty(), D("6.5"));
    EXPECT_EQ(e.SumMoney(), D("11"));

    // A confirmed choice of nothing leaves the grid alone.
    BillHooks().selectOtherBillLines = [](const QString &) { return std::optional<std::vector<goods::LineValues>>(); };
    e.N4Click();
    EXPECT_EQ(e.strGrid->cell(1, 2), QStringLiteral("G2"));
}

TEST_F(RkBillEditorTest, AnAmountTypedInItsColumnGivesThePrice)
{
    Probe<TfrmSPRKBill> e;
    e.AddRecord();
    e.strGrid->setCell(1, 1, QStringLiteral("G1"));
    e.strGrid->setCell(2, 1, QStringLiteral("螺丝"));
    e.strGrid->setNumber(8, 1, D("5"));
    // A zero quantity leaves nothing to divide the typed amount by. It becomes 1, so the amount 12
    // gives a price of 12.
    e.strGrid->setNumber(9, 1, D("0"));
    TypeCell(e, 10, 1, QStringLiteral("12"));
    EXPECT_EQ(*e.strGrid->number(9, 1), D("1"));   // a zero quantity becomes 1 first
    EXPECT_EQ(*e.strGrid->number(8, 1), D("12"));
    e.strGrid->setNumber(9, 1, D("8"));
    // 10 over 8 is exactly 1.25, a case where rounding plays no part.
    TypeCell(e, 10, 1, QStringLiteral("10"));
    EXPECT_EQ(*e.strGrid->number(8, 1), D("1.25"));
    EXPECT_EQ(e.Head().edtSumMoney->text(), QStringLiteral("10.00"));
    // The amount typed stays when the cursor moves on: 10 over 3 is 3.33 a piece and still 10.
    TypeCell(e, 9, 1, QStringLiteral("3"));
    TypeCell(e, 10, 1, QStringLiteral("10"));
    EXPECT_EQ(*e.strGrid->number(8, 1), D("3.33"));
    // The cursor leaves the amount column. Recomputing from the rounded price would give 3 x 3.33
    // = 9.99, so the 10 checked below proves that the typed amount is kept.
    e.strGrid->setCurrentCell(11, 1);
    e.RecalcTotals();
    EXPECT_EQ(*e.strGrid->number(10, 1), D("10"));
    // Merely passing over an amount changes nothing.
    e.strGrid->setCurrentCell(10, 1);
    e.RecalcTotals();
    EXPECT_EQ(*e.strGrid->number(8, 1), D("3.33"));
    // A new quantity: the amount follows price and quantity again.
    TypeCell(e, 9, 1, QStringLiteral("4"));
    // 4 x 3.33: the rounded price is now the basis, and the former typed amount no longer counts.
    EXPECT_EQ(*e.strGrid->number(10, 1), D("13.32"));
}

TEST_F(RkBillEditorTest, AnOpenListLendsItsCaptions)
{
    {
        Probe<TfrmSPRKBill> e;
        // No list is open in this block, so the editor shows its own captions; this is the
        // baseline for the checks below.
        e.FormShow();
        EXPECT_EQ(e.lbStock->text(), QStringLiteral("收货仓库"));
        EXPECT_EQ(e.strGrid->cell(1, 0), QStringLiteral("商品编码"));
    }
    TfrmSPRK list;
    // The editors find an open list under this name. The captions are set before the editor's
    // FormShow, which is when they are taken over.
    SetTabWindow(QStringLiteral("TfrmSPRK"), &list);
    list.DBGridMain->setColumnTitle(QStringLiteral("CKNAME"), QStringLiteral("库房"));
    list.DBGridMain->setColumnTitle(QStringLiteral("BILLMAN"), QStringLiteral("业务员"));
    // The list's main grid lends captions to the head labels, and its detail grid lends them to
    // the columns of the line grid.
    list.DBGridDetail->setColumnTitle(QStringLiteral("SPCODE"), QStringLiteral("货号"));
    Probe<TfrmSPRKBill> e;
    e.FormShow();
    EXPECT_EQ(e.lbStock->text(), QStringLiteral("库房"));
    EXPECT_EQ(e.findChild<QLabel *>(QStringLiteral("lbEmp"))->text(), QStringLiteral("业务员"));
    EXPECT_EQ(e.Head().lbSumMoney->text(), QStringLiteral("单据金额"));
    EXPECT_EQ(e.strGrid->cell(1, 0), QStringLiteral("货号"));
    // A column the list gives no caption keeps the editor's own.
    ASSERT_TRUE(list.DBGridDetail->columnTitle(QStringLiteral("SPDW")).isEmpty());
    EXPECT_EQ(e.strGrid->cell(4, 0), QStringLiteral("单位"));
    // The issue editor looks at the issue list only.
    Probe<TfrmSPCKBill> ck;
    ck.FormShow();
    EXPECT_EQ(ck.lbStock->text(), QStringLiteral("出货仓库"));
    // The list is a local object, so its entry must be removed before the test ends or a pointer
    // to a destroyed window would stay registered.
    SetTabWindow(QStringLiteral("TfrmSPRK"), nullptr);
}

TEST_F(RkBillEditorTest, TheListsOpenTheEditorsThroughTheKindRegistry)
{
    // Made directly, not through the registry, which must still be empty of this editor when it is
    // checked below.
    auto e = newBill(bills::BillKindId::CK);
    EnterLine(*e, 1, QStringLiteral("G1"), "5", "1");
    const QString code = save(*e, true);
    // Makes sure that the editors found afterwards come from the registration call and not from an
    // earlier one.
    ASSERT_FALSE(bills::HasBillEditor(bills::BillKindId::CK));
    RegisterInventoryEditors();
    ASSERT_TRUE(bills::HasBillEditor(bills::BillKindId::CK));
    ASSERT_TRUE(bills::HasBillEditor(bills::BillKindId::RK));
    msgs->clear();
    // An audited issue: the issue editor refuses it before anything is shown.
    bills::OpenBillEditor(bills::BillKindId::CK, otEdit, code);
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("已审核的单据不能修改，请点击去审后再修改。")});
    // The receipt editor does not find an issue's code among receipts, and says so.
    msgs->clear();
    bills::OpenBillEditor(bills::BillKindId::RK, otView, code);
    EXPECT_EQ(msgs->texts(), QStringList{bills::BillNotFoundText(code)});
    // No editor is registered for this kind, and opening one throws instead of silently doing
    // nothing.
    EXPECT_THROW(bills::OpenBillEditor(bills::BillKindId::JH, otAdd, QString()), std::runtime_error);
}

TEST_F(RkBillEditorTest, TheOperatorsLineCaptionsReachTheListAndTheEditor)
{
    // Only SPCODE is given a caption. SPNAME has none and so must keep its built-in text in the
    // list.
    exec(QStringLiteral("INSERT INTO SYSFIELDINFO (FTABLENAME, FFIELDNAME, SHOWNAME) VALUES ('ZLSPINFO', 'SPCODE', '货号')"));
    db::Query q(tdm->fdCon, QStringLiteral("SELECT * FROM SYSFIELDINFO"));
    q.open();
    // Has to come before the list's FormShow, as the captions are read from this in-memory copy.
    tdm->fdMemField.copyFrom(q);   // as the start-up loads the captions
    TfrmSPRK list;
    list.FormShow();
    EXPECT_EQ(list.DBGridDetail->columnTitle(QStringLiteral("SPCODE")), QStringLiteral("货号"));
    EXPECT_EQ(list.DBGridDetail->columnTitle(QStringLiteral("SPNAME")), QStringLiteral("商品名称"));
    SetTabWindow(QStringLiteral("TfrmSPRK"), &list);
    // The caption has to travel the whole way: from the table to the memory copy, into the list's
    // detail grid, and from there into the editor's line grid.
    Probe<TfrmSPRKBill> e;
    e.FormShow();
    EXPECT_EQ(e.strGrid->cell(1, 0), QStringLiteral("货号"));
    SetTabWindow(QStringLiteral("TfrmSPRK"), nullptr);
}

// The four stock editors as they open on a screen of 1366 x 768 (less its task bar), with lines:
// the head stays compact, the grid takes the rest, and the columns that matter are in view without
// scrolling sideways. Each is saved as a picture for review.
TEST_F(RkBillEditorTest, OnA1366By768ScreenTheLinesAndTheirKeyColumnsAreInView)
{
    struct Case
    {
        const char *picture;
        // A function rather than a ready editor, so each one is created only when its turn in the
        // loop comes.
        std::function<TfrmBaseBillForm *()> make;
        QList<int> keyColumns;   // quantity, amount or difference
    };
    // Owns the editors until the test ends; the loop works with plain pointers. New editors go in
    // through `make`, which returns the same pointer.
    std::vector<std::unique_ptr<TfrmBaseBillForm>> keep;
    auto make = [&keep](TfrmBaseBillForm *e) {
        keep.emplace_back(e);
        return e;
    };
    const Case cases[] = {
        {"editor-other-receipt", [&] { return make(new Probe<TfrmSPRKBill>); }, {9, 10}},
        {"editor-other-issue", [&] { return make(new Probe<TfrmSPCKBill>); }, {9, 10}},
        {"editor-transfer", [&] { return make(new Probe<TfrmCKDBBill>); }, {9, 10}},
        {"editor-stocktaking", [&] { return make(new Probe<TfrmKCPDBill>); }, {8, 9, 10}},
    };
    const QSize room(1366, 768 - 40);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.picture);
        TfrmBaseBillForm *e = c.make();
        e->AddRecord();
        e->edtEmp->setText(QStringLiteral("李四"));
        for (int r = 1; r <= 3; ++r) {
            e->strGrid->setCell(1, r, r % 2 ? QStringLiteral("G1") : QStringLiteral("G2"));
            e->strGrid->setCell(2, r, r % 2 ? QStringLiteral("螺丝") : QStringLiteral("螺母"));
            for (int col : c.keyColumns)
                e->strGrid->setNumber(col, r, D("12345.5"));
        }
        e->RecalcTotals();
        // Shown first: showing sizes the window to the test screen, which is smaller.
        e->show();
        e->resize(TfrmBaseBillForm::DefaultSize(room));
        // Lets the layout settle after the resize; the picture and the measurements below would
        // otherwise depend on events still waiting.
        QCoreApplication::processEvents();
        EXPECT_FALSE(lztest::SaveScreenshot(e, QString::fromLatin1(c.picture)).isEmpty());
        // The viewport is the part of the grid that is really visible, so cell positions are
        // compared with its width and not with that of the whole grid.
        const QWidget *view = e->strGrid->viewport();
        for (int col : c.keyColumns) {
            const QRect cell = e->strGrid->cellRect(col, 1);
            // Needed beside the next check: an empty rectangle has its right edge at or left of
            // the start and would pass the width test although no cell is there.
            EXPECT_FALSE(cell.isEmpty()) << col;
            EXPECT_LE(cell.right(), view->width()) << col;
        }
        // The lines take most of the window: at least 16 rows of 25 pixels.
        EXPECT_GE(view->height(), 16 * 25);
        e->hide();
    }
}
