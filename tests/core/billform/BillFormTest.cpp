// The bill editor frame on a small other-receipt editor: the save flow and its messages, exact
// values through an edit-save, stored lines made exactly the grid's, audited bills refused, the
// shortage question, the size file, the goods fills, and the questions on closing, which never let
// what was typed go without the operator's choice.
#include "BillFormFixture.h"

#include "core/Globals.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include "platform/ini/IniFile.h"
#include "platform/db/Query.h"
#include "support/EditorProbe.h"
#include "support/ModalStep.h"

namespace {

using lztest::kAskAudit;

} // namespace

TEST_F(BillFormTest, NewBillDrawsAFreshCodeAndStoresHeadAndLinesExactly)
{
    auto e = newBill();
    EXPECT_EQ(e->shown, 1);
    EXPECT_EQ(e->windowTitle(), QStringLiteral("新建其它入库单"));
    const QString provisional = e->edtCode->text();
    ASSERT_TRUE(provisional.startsWith(QStringLiteral("RK.")));
    // Another workstation stores a bill under the code shown meanwhile.
    exec(QStringLiteral("INSERT INTO RKBILL (BILLCODE, BILLTYPE, ISSH) VALUES (:c, 'RK', FALSE)"),
         {{"c", provisional}});

    e->line(1, QStringLiteral("G1"), "0.8", "2.5");   // shown 0.80 and 2.5: the mask "0." hides no digit
    e->line(3, QStringLiteral("G2"), "10", "1");      // an empty row 2 in between
    EXPECT_EQ(e->strGrid->cell(9, 1), QStringLiteral("2.5"));
    msgs->queueAnswer(false);
    EXPECT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved);

    const QString code = e->edtCode->text();
    EXPECT_NE(code, provisional);
    EXPECT_EQ(msgs->texts(), QStringList{kAskAudit});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RKBILL_2 WHERE BILLCODE=:c"), {{"c", code}}), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT SPQTY FROM RKBILL_2 WHERE BILLCODE=:c AND SH=1"), {{"c", code}})
                  .asDecimal(), dec("2.5"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT SPPRICE FROM RKBILL_2 WHERE BILLCODE=:c AND SH=1"), {{"c", code}})
                  .asDecimal(), dec("0.8"));
    EXPECT_EQ(count(QStringLiteral("SELECT SH FROM RKBILL_2 WHERE BILLCODE=:c AND SH<>1"), {{"c", code}}), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT BILLQTY FROM RKBILL WHERE BILLCODE=:c"), {{"c", code}}).asDecimal(),
              dec("3.5"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT CUSCODE || '|' || CUSNAME || '|' || CKNAME || '|' || OPERMAN"
                                    " || '|' || IIF(ISSH, 'Y', 'N') FROM RKBILL WHERE BILLCODE=:c"),
                     {{"c", code}}).asString(),
              QStringLiteral("C1|客户一|主仓|张三|N"));
    EXPECT_FALSE(e->btnSave->isEnabled());
    EXPECT_TRUE(e->btnAdd->isEnabled());
    EXPECT_TRUE(e->FIfsave);

    // "新建" starts the next bill in the same window.
    e->btnAddClick();
    EXPECT_FALSE(e->FIfsave);
    EXPECT_TRUE(e->strGrid->isBlank(1, 1));
    EXPECT_TRUE(e->btnSave->isEnabled());
}

TEST_F(BillFormTest, FailedSaveRollsBackEverythingAndSaysSo)
{
    auto e = newBill();
    e->line(1, QStringLiteral("G1"), "1", "1");
    // Goods without a record: the store refuses them after the head and both lines went in.
    e->line(2, QStringLiteral("G9"), "1", "1");
    EXPECT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Failed);
    ASSERT_EQ(msgs->count(), 2);
    EXPECT_TRUE(msgs->messages()[0].msg.startsWith(QStringLiteral("提示：第2行的商品【G9】")))
        << msgs->messages()[0].msg.toStdString();
    EXPECT_EQ(msgs->messages()[1].msg, QStringLiteral("保存失败"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RKBILL")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RKBILL_2")), 0);
    EXPECT_TRUE(e->btnSave->isEnabled());
    EXPECT_FALSE(e->FIfsave);
}

TEST_F(BillFormTest, ValidationStopsSilentlyAfterItsMessage)
{
    struct Case { const char *what; std::function<void(TinyRkBill &)> spoil; QString msg; };
    const Case cases[] = {
        {"handler", [](TinyRkBill &b) { b.edtEmp->clear(); }, QStringLiteral("请选择经手人。")},
        {"warehouse", [](TinyRkBill &b) { b.cbbStock->setCurrentText(QString()); }, QStringLiteral("请选择仓库")},
        {"no lines", [](TinyRkBill &) {}, QStringLiteral("表格中的商品资料填写不完整。如：数量、单价等商品信息")},
        {"no amount", [](TinyRkBill &b) { b.line(1, QStringLiteral("G1"), "1", "1"); b.strGrid->clearCell(10, 1); },
         QStringLiteral("表格中的商品资料填写不完整。如：数量、单价等商品信息")},
    };
    for (const Case &c : cases) {
        msgs->clear();
        auto e = newBill();
        e->edtEmp->setText(QStringLiteral("李四"));
        c.spoil(*e);
        EXPECT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Invalid) << c.what;
        EXPECT_EQ(msgs->texts(), QStringList{c.msg}) << c.what;
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RKBILL")), 0);
}

TEST_F(BillFormTest, EditSaveStoresExactlyTheGridLinesAndKeepsExactValues)
{
    QString code;
    {
        auto e = newBill();
        e->line(1, QStringLiteral("G1"), "0.8", "2.5");
        e->line(2, QStringLiteral("G2"), "2", "1");
        e->line(3, QStringLiteral("G1"), "3", "1");
        msgs->queueAnswer(false);
        ASSERT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved);
        code = e->edtCode->text();
    }
    msgs->clear();
    TinyRkBill e;
    e.EditRecord(code);
    ASSERT_EQ(e.shown, 1);
    EXPECT_EQ(e.FOpt, otEdit);
    EXPECT_EQ(*e.strGrid->number(9, 1), dec("2.5"));
    EXPECT_EQ(e.strGrid->lineNo(4), 4);   // new rows go on from the last stored number
    EXPECT_EQ(e.Head().edtCustom->text(), QStringLiteral("C1)客户一"));

    // "删除选中行" takes the line off the grid only; the database still has it.
    e.strGrid->setCurrentCell(9, 2);
    msgs->queueAnswer(true);
    e.Goods().mmDelClick();
    EXPECT_EQ(e.strGrid->cell(1, 2), QStringLiteral("G1"));
    EXPECT_EQ(e.strGrid->lineNo(2), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RKBILL_2 WHERE BILLCODE=:c"), {{"c", code}}), 3);

    // Closing after a deletion saves without asking; the deletion goes with that save.
    msgs->queueAnswer(false);   // the audit question after the save
    EXPECT_TRUE(e.FormCloseQuery());
    EXPECT_EQ(msgs->texts(), (QStringList{QStringLiteral("是否要删除选中的信息行？删除后不能恢复。"), kAskAudit}));
    db::Query q(tdm->fdCon, QStringLiteral("SELECT SH, SPQTY, SPPRICE FROM RKBILL_2 WHERE BILLCODE=:c ORDER BY SH"));
    q.setParam("c", code);
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.value(0, 0).asInt(), 1);
    EXPECT_EQ(q.value(1, 0).asInt(), 3);
    // The unchanged line keeps its exact quantity and discount-like price through the edit-save.
    EXPECT_EQ(q.value(0, 1).asDecimal(), dec("2.5"));
    EXPECT_EQ(q.value(0, 2).asDecimal(), dec("0.8"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT BILLQTY FROM RKBILL WHERE BILLCODE=:c"), {{"c", code}}).asDecimal(),
              dec("3.5"));
}

TEST_F(BillFormTest, SaveThenAuditOrDraftAndPrintBySettings)
{
    struct Case
    {
        int saveAndSh;
        bool auditAllowed;
        bool answer;
        int popPrint;
        QStringList msgs;
        bool audited;
        bool printed;
        bool printAllowed = true;
    };
    const QString auditedNow = QStringLiteral("单据信息已保存并审核入账成功。");
    const QString draft = QStringLiteral("单据已成功存入草稿。");
    const Case cases[] = {
        {1, true, true, 0, {auditedNow}, true, false},
        {1, false, true, 1, {draft}, false, true},
        {0, true, true, 1, {kAskAudit, QStringLiteral("单据信息已审核入账成功。")}, true, true},
        {0, true, false, 1, {kAskAudit}, false, true},
        {0, false, true, 0, {draft}, false, false},
        // The print asked for after a save is the operator's 打印: refused him, nothing prints.
        {1, true, true, 1, {auditedNow}, true, false, false},
    };
    int printed = 0;
    QString printedCode;
    int printedLines = 0;
    BillHooks().printBill = [&](int kind, db::DataSet &head, db::DataSet &lines) {
        EXPECT_EQ(kind, bills::KindOf(bills::BillKindId::RK).printKind);
        ++printed;
        printedCode = head.value(0, QStringLiteral("BILLCODE")).asString();
        lines.fetchAll();
        printedLines = lines.recordCount();
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(i++);
        SaveAndSh = c.saveAndSh;
        SavedPopPrint = c.popPrint;
        msgs->clear();
        printed = 0;
        auto e = newBill();
        ControlRights rights;
        if (!c.auditAllowed || !c.printAllowed) {
            // The list's rows govern both commands; the case refuses one.
            rights.unrestricted = false;
            rights.governed = {QStringLiteral("btnsh"), QStringLiteral("btnprint")};
            rights.denied.insert(QString::fromLatin1(c.auditAllowed ? "btnprint" : "btnsh"));
        }
        e->SetControlRights(rights);
        e->line(1, QStringLiteral("G1"), "4", "2.5");
        if (c.saveAndSh == 0 && c.auditAllowed)
            msgs->queueAnswer(c.answer);
        ASSERT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved);
        const QString code = e->edtCode->text();
        EXPECT_EQ(msgs->texts(), c.msgs);
        EXPECT_EQ(scalar(QStringLiteral("SELECT ISSH FROM RKBILL WHERE BILLCODE=:c"), {{"c", code}}).asBool(),
                  c.audited);
        EXPECT_EQ(e->imgYes->isVisibleTo(e.get()), c.audited);
        // A bill saved and left a draft can still be audited here by an operator with the right.
        EXPECT_EQ(e->btnSH->isEnabled(), c.auditAllowed && !c.audited);
        EXPECT_EQ(printed, c.printed ? 1 : 0);
        if (c.printed) {
            EXPECT_EQ(printedCode, code);
            EXPECT_EQ(printedLines, 1);
        }
    }
    // Three audited receipts of 2.5 each.
    EXPECT_EQ(scalar(QStringLiteral("SELECT SPQTY FROM STOCKINFO WHERE CKNAME='主仓' AND SPCODE='G1'")).asDecimal(),
              dec("7.5"));
}

TEST_F(BillFormTest, AuditButtonNeedsASaveAndAnAuditedBillCannotBeSavedAgain)
{
    QString code;
    {
        auto e = newBill();
        e->line(1, QStringLiteral("G1"), "4", "1");
        msgs->queueAnswer(false);
        ASSERT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved);
        code = e->edtCode->text();
    }
    TinyRkBill e;
    e.EditRecord(code);
    msgs->clear();
    e.btnSHClick();
    EXPECT_EQ(msgs->texts(),
              QStringList{QStringLiteral("单据未保存，不能执行审核过程，请录好数据后点击保存按钮后再审核")});

    // Another workstation audits the bill while it is open here.
    bills::AuditStoredBill(tdm->fdCon, bills::BillKindId::RK, code, true, bills::AuditOrigin::List, QStringLiteral("王五"));
    msgs->clear();
    e.edtNote->setText(QStringLiteral("改过"));
    e.strGrid->setNumber(9, 1, dec("9"));
    EXPECT_EQ(e.RunSaveFlow(), TfrmBaseBillForm::SaveResult::Failed);
    ASSERT_EQ(msgs->count(), 2);
    EXPECT_TRUE(msgs->messages()[0].msg.startsWith(QStringLiteral("提示：单据【") + code));
    EXPECT_EQ(msgs->messages()[1].msg, QStringLiteral("保存失败"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COALESCE(BILLNOTE, '') FROM RKBILL WHERE BILLCODE=:c"), {{"c", code}})
                  .asString(), QString());
    EXPECT_EQ(scalar(QStringLiteral("SELECT SPQTY FROM RKBILL_2 WHERE BILLCODE=:c"), {{"c", code}}).asDecimal(),
              dec("1"));

    // Auditing it again from an editor is refused by the stored state too.
    SaveAndSh = 0;
    TinyRkBill e2;
    e2.EditRecord(code);
    e2.FIfsave = true;
    msgs->clear();
    e2.btnSHClick();
    EXPECT_EQ(msgs->count(), 2);
    EXPECT_TRUE(msgs->messages()[0].msg.startsWith(QStringLiteral("提示：")));
    EXPECT_EQ(msgs->messages()[1].msg, QStringLiteral("审核失败，请关闭窗口重新打开再试。"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT SPQTY FROM STOCKINFO WHERE SPCODE='G1'")).asDecimal(), dec("1"));
}

TEST_F(BillFormTest, ShortageQuestionDecidesTheSave)
{
    iStockTip = 1;
    exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('主仓', 'G1', 5)"));
    exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY) VALUES ('主仓', 'G2', 3)"));
    const QString ask =
        QStringLiteral("商品【G1】的当前出库数量大于该商品的库存数量，是否继续保存该单据？");
    for (bool answer : {false, true}) {
        msgs->clear();
        auto e = newBill(200, true);
        e->line(1, QStringLiteral("G2"), "1", "3");   // enough stock: no question
        e->line(2, QStringLiteral("G1"), "1", "8");
        msgs->queueAnswer(answer);
        if (answer)
            msgs->queueAnswer(false);   // the audit question after the save
        const auto r = e->RunSaveFlow();
        EXPECT_EQ(msgs->texts().first(), ask);
        EXPECT_EQ(msgs->texts().count(ask), 1);
        EXPECT_EQ(r, answer ? TfrmBaseBillForm::SaveResult::Saved : TfrmBaseBillForm::SaveResult::Invalid);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RKBILL")), answer ? 1 : 0);
    }
}

TEST_F(BillFormTest, SizeFileKeepsWindowAndColumnWidths)
{
    TinyRkBill e;
    e.resize(950, 610);
    e.strGrid->setColWidth(3, -1);
    e.strGrid->setColWidth(8, 123);
    e.SaveFormInfo();
    const QString path = e.FormInfoPath();
    ASSERT_TRUE(path.endsWith(QStringLiteral("GridDB/frmSPRKBill.ini")));
    ASSERT_TRUE(QFile::exists(path));

    TinyRkBill f;
    f.GetFormInfo();
    EXPECT_EQ(f.width(), 950);
    EXPECT_EQ(f.height(), 610);
    EXPECT_EQ(f.strGrid->colWidth(3), -1);
    EXPECT_EQ(f.strGrid->colWidth(8), 123);

    // A hand-edited file: a width that is no number gives 80, a key naming no column is skipped.
    {
        ini::IniFile ini(path);
        ini.writeString(QStringLiteral("FormGrid"), QStringLiteral("8"), QStringLiteral("abc"));
        ini.writeString(QStringLiteral("FormGrid"), QStringLiteral("40"), QStringLiteral("55"));
        ini.writeString(QStringLiteral("FormGrid"), QStringLiteral("x"), QStringLiteral("55"));
    }
    TinyRkBill g;
    g.GetFormInfo();
    EXPECT_EQ(g.strGrid->colWidth(8), 80);
    EXPECT_EQ(g.strGrid->colCount(), 12);
}

TEST_F(BillFormTest, GoodsFillsFromThePickerAndBarcodes)
{
    QList<int> choice;
    BillHooks().selectGoods = [&](const QString &kind, const QString &ck, bool) {
        EXPECT_EQ(kind, QStringLiteral("RK"));
        EXPECT_EQ(ck, QStringLiteral("主仓"));
        return choice;
    };
    tdm->fdSelectSP.setSql(QStringLiteral("SELECT * FROM ZLSPINFO WHERE SPSTATE=TRUE ORDER BY SPCODE"));
    auto open = [&] { tdm->fdSelectSP.close(); tdm->fdSelectSP.open(); tdm->fdSelectSP.fetchAll(); };

    auto e = newBill(3);
    // Several goods fill empty rows from the top: the receipt price is the goods' in-price.
    open();
    e->line(1, QStringLiteral("X"), "1", "1");
    e->Goods().FillSpToGrid(QStringLiteral("RK"), {1, 0}, QStringLiteral("主仓"));
    EXPECT_EQ(e->strGrid->cell(1, 2), QStringLiteral("G2"));
    EXPECT_EQ(*e->strGrid->number(8, 2), dec("3.3"));
    EXPECT_EQ(*e->strGrid->number(9, 2), dec("1"));
    EXPECT_EQ(e->strGrid->cell(11, 2), QStringLiteral("备注G2"));
    EXPECT_EQ(e->strGrid->cell(1, 3), QStringLiteral("G1"));

    // One goods replaces the line under the cursor.
    e->strGrid->setCurrentCell(9, 1);
    e->Goods().FillSpToGrid(QStringLiteral("RK"), {1}, QStringLiteral("主仓"));
    EXPECT_EQ(e->strGrid->cell(1, 1), QStringLiteral("G2"));

    // More goods than empty rows: the grid grows, nothing is dropped and nothing is asked.
    msgs->clear();
    e->strGrid->deleteRow(3);
    e->strGrid->appendRow();
    const int rowsBefore = e->strGrid->rowCount();
    e->Goods().FillSpToGrid(QStringLiteral("RK"), {0, 1}, QStringLiteral("主仓"));
    EXPECT_EQ(e->strGrid->cell(1, 3), QStringLiteral("G1"));
    EXPECT_EQ(e->strGrid->rowCount(), rowsBefore + 1);
    EXPECT_EQ(e->strGrid->cell(1, rowsBefore), QStringLiteral("G2"));
    EXPECT_GT(e->strGrid->lineNo(rowsBefore), e->strGrid->lineNo(2));
    EXPECT_EQ(msgs->count(MsgKind::Warn), 0);

    // Barcodes: a second scan of goods on a line counts it up; disabled goods are not found.
    auto s = newBill();
    s->Goods().FillSpToGrid_SN(QStringLiteral(" 6901 "), QStringLiteral("RK"), QStringLiteral("主仓"));
    s->Goods().FillSpToGrid_SN(QStringLiteral("6901"), QStringLiteral("RK"), QStringLiteral("主仓"));
    EXPECT_EQ(s->strGrid->cell(1, 1), QStringLiteral("G1"));
    EXPECT_EQ(*s->strGrid->number(9, 1), dec("2"));
    EXPECT_TRUE(s->strGrid->isBlank(1, 2));
    msgs->clear();
    s->Goods().FillSpToGrid_SN(QStringLiteral("6903"), QStringLiteral("RK"), QStringLiteral("主仓"));
    EXPECT_EQ(msgs->texts(),
              QStringList{QStringLiteral("系统找不到该商品条码，请确认商品资料中是否已录入该条码。")});
    EXPECT_TRUE(s->strGrid->isBlank(1, 2));

    // The picker button needs a warehouse.
    msgs->clear();
    s->cbbStock->setCurrentText(QString());
    s->Goods().btnSelectSPClick();
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("请选择仓库。")});
}

TEST_F(BillFormTest, ViewModeShowsTheStampAndAllowsNoChange)
{
    QString code;
    {
        SaveAndSh = 1;
        auto e = newBill();
        e->line(1, QStringLiteral("G1"), "4", "1");
        ASSERT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved);
        code = e->edtCode->text();
    }
    TinyRkBill v;
    v.ViewRecord(code);
    EXPECT_EQ(v.shown, 1);
    EXPECT_TRUE(v.imgYes->isVisibleTo(&v));
    EXPECT_FALSE(v.btnSave->isEnabled());
    EXPECT_FALSE(v.btnSH->isEnabled());
    EXPECT_FALSE(v.strGrid->editingEnabled());
    EXPECT_EQ(v.RunSaveFlow(), TfrmBaseBillForm::SaveResult::Failed);

    TinyRkBill missing;
    missing.ViewRecord(QStringLiteral("RK.19990101-00001"));
    EXPECT_EQ(missing.shown, 0);
}

TEST_F(BillFormTest, ADraftOfMoreLinesThanTheGridHasKeepsThemAllThroughAnEditSave)
{
    // 250 lines stored by another editor (or an import): more than the 200 rows of a new grid.
    bills::BillDocument doc;
    doc.kind = bills::BillKindId::RK;
    doc.head = {{QStringLiteral("DDATE"), QDate::currentDate()}, {QStringLiteral("BILLMAN"), QStringLiteral("李四")},
                {QStringLiteral("CKNAME"), QStringLiteral("主仓")}, {QStringLiteral("INOUTTYPE"), QStringLiteral("赠品入库")}};
    for (int i = 1; i <= 250; ++i) {
        bills::BillLine l;
        l.sh = i;
        l.values = {{QStringLiteral("SPCODE"), QStringLiteral("G1")}, {QStringLiteral("SPNAME"), QStringLiteral("品名G1")},
                    {QStringLiteral("SPPRICE"), dec("2")}, {QStringLiteral("SPQTY"), dec("1")},
                    {QStringLiteral("SPMONEY"), dec("2")}};
        doc.lines.push_back(l);
    }
    const QString code = bills::InsertBill(tdm->fdCon, doc, strUserName);

    TinyRkBill e;
    e.EditRecord(code);
    ASSERT_EQ(e.shown, 1);
    EXPECT_GE(e.strGrid->rowCount(), 252);   // every line and a row to go on
    EXPECT_EQ(e.strGrid->lineNo(250), 250);
    EXPECT_EQ(e.strGrid->cell(1, 251), QString());
    e.strGrid->setNumber(9, 1, dec("3"));
    e.strGrid->setNumber(10, 1, dec("6"));
    msgs->queueAnswer(false);
    ASSERT_EQ(e.RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RKBILL_2 WHERE BILLCODE=:c"), {{"c", code}}), 250);
    EXPECT_EQ(scalar(QStringLiteral("SELECT BILLQTY FROM RKBILL WHERE BILLCODE=:c"), {{"c", code}}).asDecimal(),
              dec("252"));
}

TEST_F(BillFormTest, ClosingLosesNothingTypedWithoutTheOperatorsChoice)
{
    const QString askEdit = QStringLiteral("修改状态如更改了单据信息请点【保存】按钮保存信息，点【是】按钮执行保存。");
    const QString askNew = QStringLiteral("新建的单据还没有保存，点【是】按钮执行保存，点【否】按钮放弃本张单据。");
    // The answer to the closing question: its "X" or Escape, the real box closed by the window
    // system (Alt+F4, the task bar), "是" with a save that fails after the bill's own message,
    // "是", "否".
    enum class Answer { Closed, WindowClosed, YesFailing, Yes, No };
    SaveAndSh = 0;
    SavedPopPrint = 0;
    struct Case
    {
        const char *what;
        bool edit;          // a stored bill edited, else a new bill with a line
        Answer answer;
        bool byEscape;      // the editor closed by Escape, else by its "X"
        bool closes;
        const char *stored; // the line's stored quantity afterwards; null: no bill stored
    };
    const Case cases[] = {
        {"edit, X on the question", true, Answer::Closed, false, false, "1"},
        {"edit, Esc on the question", true, Answer::Closed, true, false, "1"},
        {"edit, the question closed by the window system", true, Answer::WindowClosed, false, false, "1"},
        {"edit, 是 but audited elsewhere meanwhile", true, Answer::YesFailing, false, false, "1"},
        {"edit, 是", true, Answer::Yes, true, true, "5"},
        {"edit, 否", true, Answer::No, false, true, "1"},
        {"new, X on the question", false, Answer::Closed, false, false, nullptr},
        {"new, Esc on the question", false, Answer::Closed, true, false, nullptr},
        {"new, the question closed by the window system", false, Answer::WindowClosed, true, false, nullptr},
        {"new, 是 but the goods was deleted meanwhile", false, Answer::YesFailing, true, false, nullptr},
        {"new, 是", false, Answer::Yes, false, true, "5"},
        {"new, 否", false, Answer::No, true, true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("DELETE FROM RKBILL_2"));
        exec(QStringLiteral("DELETE FROM RKBILL"));
        exec(QStringLiteral("DELETE FROM STOCKINFO"));
        std::unique_ptr<TinyRkBill> e;
        if (c.edit) {
            auto first = newBill();
            first->line(1, QStringLiteral("G1"), "2", "1");
            msgs->queueAnswer(false);
            ASSERT_EQ(first->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved);
            e = std::make_unique<TinyRkBill>();
            e->EditRecord(first->edtCode->text());
        } else {
            e = newBill();
        }
        e->show();
        // The operator makes the quantity 5 (the stored bill had 1).
        e->line(1, QStringLiteral("G1"), "2", "5");
        if (c.answer == Answer::YesFailing) {
            if (c.edit)
                bills::AuditStoredBill(tdm->fdCon, bills::BillKindId::RK, e->edtCode->text(), true,
                                       bills::AuditOrigin::List, QStringLiteral("王五"));
            else
                exec(QStringLiteral("DELETE FROM ZLSPINFO WHERE SPCODE='G1'"));
        }
        msgs->clear();
        MsgHost *recording = nullptr;
        QString asked;   // the question the real box showed
        switch (c.answer) {
        case Answer::Closed:
            msgs->queueClosed();
            break;
        case Answer::WindowClosed:
            recording = setMsgHost(nullptr);
            lztest::whenModal([&asked](QWidget *box) {
                asked = box->findChild<QLabel *>(QStringLiteral("lbMsg"))->text();
                box->close();   // what Alt+F4 and the task bar do: a close event on the box
            });
            break;
        case Answer::YesFailing:
            msgs->queueAnswer(true);
            break;
        case Answer::Yes:
            msgs->queueAnswers({true, false});   // save; then no audit
            break;
        case Answer::No:
            msgs->queueAnswer(false);
            break;
        }
        if (c.byEscape) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(e.get(), &esc);
        } else {
            e->close();
        }
        if (recording)
            setMsgHost(recording);

        const QString ask = c.edit ? askEdit : askNew;
        QStringList said{ask};
        if (c.answer == Answer::Yes)
            said << kAskAudit;
        if (c.answer == Answer::YesFailing) {
            // The store's own refusal, then the flow's.
            const QString refusal = msgs->count() == 3 ? msgs->messages()[1].msg : QString();
            EXPECT_TRUE(refusal.startsWith(QStringLiteral("提示："))) << refusal.toStdString();
            said << refusal << QStringLiteral("保存失败");
        }
        // The real box asked while it stood in for the recording.
        EXPECT_EQ(recording ? QStringList{asked} + msgs->texts() : msgs->texts(), said);
        EXPECT_EQ(msgs->pendingAnswers(), 0);
        EXPECT_EQ(e->isVisible(), !c.closes);
        if (!c.closes) {
            // Everything typed is still there, and the bill can still be saved from here.
            EXPECT_EQ(e->strGrid->cell(1, 1), QStringLiteral("G1"));
            EXPECT_EQ(*e->strGrid->number(9, 1), dec("5"));
            EXPECT_EQ(e->Head().edtCustom->text(), QStringLiteral("C1)客户一"));
            EXPECT_TRUE(e->btnSave->isEnabled());
        }
        if (c.stored)
            EXPECT_EQ(scalar(QStringLiteral("SELECT SPQTY FROM RKBILL_2 WHERE SPCODE='G1'")).asDecimal(), dec(c.stored));
        else
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RKBILL")), 0);

        // Not now was not never: the next close asks again, and "否" leaves.
        if (!c.closes && e->isVisible()) {
            msgs->clear();
            msgs->queueAnswer(false);
            EXPECT_TRUE(e->close());
            EXPECT_EQ(msgs->texts(), QStringList{ask});
            EXPECT_FALSE(e->isVisible());
        }
        if (c.answer == Answer::YesFailing && !c.edit)
            addGoods(QStringLiteral("G1"), QStringLiteral("6901"), "5", "9", true);
    }
}

TEST_F(BillFormTest, AFailedSaveOnClosingAfterALineDeletionAsksTheNextTime)
{
    QString code;
    {
        auto e = newBill();
        e->line(1, QStringLiteral("G1"), "1", "1");
        e->line(2, QStringLiteral("G2"), "1", "2");
        msgs->queueAnswer(false);
        ASSERT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved);
        code = e->edtCode->text();
    }
    TinyRkBill e;
    e.EditRecord(code);
    e.show();
    e.strGrid->setCurrentCell(9, 2);
    msgs->queueAnswer(true);
    e.Goods().mmDelClick();
    // Another workstation audits the bill: the save that closing makes after a deletion fails.
    bills::AuditStoredBill(tdm->fdCon, bills::BillKindId::RK, code, true, bills::AuditOrigin::List,
                           QStringLiteral("王五"));
    msgs->clear();
    EXPECT_FALSE(e.close());
    EXPECT_EQ(msgs->count(), 2);
    EXPECT_EQ(msgs->last().msg, QStringLiteral("保存失败"));
    EXPECT_TRUE(e.isVisible());
    EXPECT_TRUE(e.strGrid->isBlank(1, 2));
    // The bill cannot be saved any more; the next close asks and "否" leaves it as stored.
    msgs->clear();
    msgs->queueAnswer(false);
    EXPECT_TRUE(e.close());
    EXPECT_EQ(msgs->texts(),
              QStringList{QStringLiteral("修改状态如更改了单据信息请点【保存】按钮保存信息，点【是】按钮执行保存。")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RKBILL_2 WHERE BILLCODE=:c"), {{"c", code}}), 2);
}
