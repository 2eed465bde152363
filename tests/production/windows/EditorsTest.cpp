// The production editors through their windows: what the three material bills say differently
// (captions, the checks of a save in their order, the "更多" commands, the shortage question of an
// issue alone), the product figures of a bill of materials and an assembly (the lines' worth over
// the quantity, recomputed as they change and again at the save, a quantity of 0 refused) and of
// a disassembly (quantity at price whatever the lines), and a bill of materials taken into a
// disassembly as it is; an assembly shows its components' names whole at 1366 x 768.
#include "ProductionFixture.h"

#include "core/Rights.h"
#include "production/ProductionReports.h"
#include "platform/ui/StringGrid.h"
#include "production/rules/ProductCost.h"
#include "support/EditorCells.h"
#include "support/KeyEntry.h"
#include "support/RecordingHosts.h"
#include "support/Screenshot.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QToolButton>
#include <functional>

using namespace prod;

namespace {

QString labelOf(TfrmBaseBillForm &e, const char *name)
{
    auto *l = e.findChild<QLabel *>(QLatin1String(name));
    return l ? l->text() : QStringLiteral("?");
}

// Makes a shown window the active one, as a click on it does.
void activate(QWidget *w)
{
    QApplication::setActiveWindow(w);
    for (int i = 0; i < 50 && !w->isActiveWindow(); ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(w->isActiveWindow());
}

// The message boxes as the real ones stand: each a window of its own that takes the activation
// from the editor while it is open, the events running as in its modal loop. Records each message
// as the recording host does, and counts those opened while another stood.
class WindowedMsgHost : public lztest::RecordingMsgHost
{
public:
    int stacked = 0;

    bool showMessage(MsgKind kind, const QString &msg, const QString &title) override
    {
        bool answer = false;
        standing([&] { answer = RecordingMsgHost::showMessage(kind, msg, title); });
        return answer;
    }
    AskAnswer ask(const QString &msg, const QString &title) override
    {
        AskAnswer answer = AskAnswer::Closed;
        standing([&] { answer = RecordingMsgHost::ask(msg, title); });
        return answer;
    }

private:
    void standing(const std::function<void()> &record)
    {
        if (m_open > 0)
            ++stacked;
        record();
        ++m_open;
        QWidget *before = QApplication::activeWindow();
        QWidget box;
        box.resize(300, 120);
        box.show();
        activate(&box);
        QCoreApplication::processEvents();
        box.hide();
        if (before)
            activate(before);
        --m_open;
    }

    int m_open = 0;
};

} // namespace

TEST_F(ProductionTest, TheMaterialBillsDifferInTheirTextsChecksAndCommands)
{
    struct Case
    {
        BillKindId kind;
        const char *window, *title, *caption, *dept, *warehouse, *person;
        const char *deptMissing, *personMissing;
        const char *more;   // the "更多" command; null: none
    };
    const Case cases[] = {
        {BillKindId::LR, "frmLRCHBill", "领料出库单", "新建领料出库单", "领料部门", "发料仓库", "领料人",
         "请选择领料部门。", "请选择领料人。", "从BOM物料单中选择"},
        {BillKindId::LT, "frmLRTHBill", "领料退回单", "新建领用退回单", "退料部门", "收料仓库", "退料人",
         "请选择退料部门。", "请选择退料人。", "从领用出库单中选择"},
        {BillKindId::SC, "frmSCRKBill", "生产入库单", "新建生产入库单", "生产部门", "收货仓库", "交货人",
         "请选择生产部门。", "请选择交货人。", nullptr},
    };
    iStockTip = 1;
    setStock(QStringLiteral("主仓/G1 5@2"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        auto e = enter(c.kind, {}, {{"G1", "2", "8"}});
        EXPECT_EQ(e->objectName(), QLatin1String(c.window));
        EXPECT_EQ(e->lbTitle->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(e->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(labelOf(*e, "Label1") + labelOf(*e, "Label6") + labelOf(*e, "Label5"),
                  QString::fromUtf8(c.dept) + QString::fromUtf8(c.warehouse) + QString::fromUtf8(c.person));
        EXPECT_EQ(e->N4->isVisible(), c.more != nullptr);
        if (c.more) {
            EXPECT_EQ(e->N4->text(), QString::fromUtf8(c.more));
        }
        // No "增加表格行" in a material bill's grid menu.
        EXPECT_FALSE(e->mmAddRow->isVisible());

        // The checks in their order; a picker the check opens may answer, the save ends anyway.
        SelectClassHook = [](const QString &) { return QString(); };
        BillHooks().selectEmployee = [] { return std::optional<QString>(); };
        auto *dept = e->findChild<QLineEdit *>(QStringLiteral("edtDept"));
        auto *person = e->findChild<QLineEdit *>(QStringLiteral("edtLRMan"));
        auto *ck = e->findChild<QComboBox *>(QStringLiteral("cbbStock"));
        dept->clear();
        person->clear();
        ck->setCurrentText(QString());
        QStringList said;
        for (int i = 0; i < 3; ++i) {
            msgs->clear();
            EXPECT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Invalid);
            said << msgs->texts();
            if (i == 0)
                dept->setText(QStringLiteral("1)装配车间"));
            if (i == 1)
                person->setText(QStringLiteral("王五"));
        }
        EXPECT_EQ(said, (QStringList{QString::fromUtf8(c.deptMissing), QString::fromUtf8(c.personMissing),
                                     QStringLiteral("请选择仓库")}));
        ck->setCurrentText(QStringLiteral("主仓"));

        // Only an issue asks when the stock is short (8 of 5).
        msgs->clear();
        msgs->queueAnswer(false);
        const auto result = e->RunSaveFlow();
        if (c.kind == BillKindId::LR) {
            EXPECT_EQ(result, TfrmBaseBillForm::SaveResult::Invalid);
            EXPECT_EQ(msgs->texts(),
                      QStringList{QStringLiteral("商品【G1】的当前出库数量大于该商品的库存数量，是否继续保存该单据？")});
        } else {
            EXPECT_EQ(result, TfrmBaseBillForm::SaveResult::Saved);
            EXPECT_EQ(msgs->texts(), QStringList{kAskAudit});
            // Stored with its department's id and its person; shown again with the department's name.
            const QString code = e->edtCode->text();
            EXPECT_EQ(head(c.kind, code, QStringLiteral("DEPTID || '|' || LRMAN || '|' || CKNAME || '|' || BILLTYPE")),
                      QStringLiteral("1|王五|主仓|") + bills::KindOf(c.kind).billType.asString());
            auto v = make(c.kind);
            v->ViewRecord(code);
            EXPECT_EQ(v->findChild<QLineEdit *>(QStringLiteral("edtDept"))->text(), QStringLiteral("1)装配车间"));
        }
        SelectClassHook = [](const QString &) { return QStringLiteral("1)装配车间"); };
        BillHooks().selectEmployee = [] { return std::optional<QString>(QStringLiteral("王五")); };
    }
}

TEST_F(ProductionTest, AReturnTakesTheLinesOfAMaterialIssueAndKeepsItsOwnHead)
{
    QStringList asked;
    BillHooks().selectOtherBillLines = [&asked](const QString &kind) {
        asked << kind;
        return std::optional<std::vector<goods::LineValues>>(std::vector<goods::LineValues>{
            {{"SPCODE", "G2"}, {"SPNAME", "品名G2"}, {"SPPRICE", D("4")}, {"SPQTY", D("3")}, {"SPMONEY", D("12")}}});
    };
    auto e = enter(BillKindId::LT, {"北仓"}, {{"G1", "9", "9"}, {"G3", "1", "1"}});
    e->N4->trigger();
    EXPECT_EQ(asked, QStringList{QStringLiteral("LR")});
    EXPECT_EQ(e->strGrid->cell(1, 1), QStringLiteral("G2"));
    EXPECT_TRUE(e->strGrid->isBlank(1, 2));
    EXPECT_EQ(e->findChild<QComboBox *>(QStringLiteral("cbbStock"))->currentText(), QStringLiteral("北仓"));
    EXPECT_EQ(HeadFields::BoxNumber(e->Head().edtSumMoney), D("12"));
    e->show();
    e->resize(TfrmBaseBillForm::DefaultSize({1366, 728}));
    QCoreApplication::processEvents();
    EXPECT_FALSE(lztest::SaveScreenshot(e.get(), QStringLiteral("production-frmLRTHBill")).isEmpty());
}

TEST_F(ProductionTest, AnAssemblyAndABillOfMaterialsAreWorthTheirLinesAndRefuseNoQuantity)
{
    for (BillKindId kind : {BillKindId::ZZ, BillKindId::BOM}) {
        SCOPED_TRACE(bills::KindOf(kind).code.toStdString());
        auto e = enter(kind, {"成品仓", "P1", "3"}, {{"G1", "2.5", "4", "主仓"}, {"G2", "1", "0.5", "主仓"}});
        auto *p = static_cast<TfrmProductBillEditor *>(e.get());
        // 10.5 for 3: 3.5 each; the quantities' total beneath.
        EXPECT_EQ(HeadFields::BoxNumber(e->Head().edtMoney), D("10.5"));
        EXPECT_EQ(HeadFields::BoxNumber(e->Head().edtPrice), D("3.5"));
        EXPECT_EQ(HeadFields::BoxNumber(p->edtBillQty), D("4.5"));
        // A price typed by hand gives way to the lines' at once; the quantity divides them.
        e->Head().edtPrice->setText(QStringLiteral("99"));
        emit e->Head().edtPrice->textEdited(e->Head().edtPrice->text());
        EXPECT_EQ(HeadFields::BoxNumber(e->Head().edtPrice), D("3.5"));
        e->Head().edtQty->setText(QStringLiteral("7"));
        emit e->Head().edtQty->textEdited(e->Head().edtQty->text());
        EXPECT_EQ(HeadFields::BoxNumber(e->Head().edtPrice), D("1.5"));

        // No quantity: nothing divided, the save refused with why.
        e->Head().edtQty->setText(QStringLiteral("0"));
        emit e->Head().edtQty->textEdited(e->Head().edtQty->text());
        EXPECT_EQ(HeadFields::BoxNumber(e->Head().edtPrice), D("1.5"));
        msgs->clear();
        EXPECT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Invalid);
        EXPECT_EQ(msgs->texts(), QStringList{production::ZeroProductQuantityText()});
        e->Head().edtQty->clear();
        msgs->clear();
        EXPECT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Invalid);
        EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("请输入产品数量。")});

        // Saved at the cost its lines give now, whatever the boxes were left showing.
        e->Head().edtQty->setText(QStringLiteral("2"));
        HeadFields::SetBoxNumber(e->Head().edtMoney, D("1000"), MoneySet);
        HeadFields::SetBoxNumber(e->Head().edtPrice, D("500"), PriceSet);
        const QString code = save(*e, false);
        EXPECT_EQ(head(kind, code, QStringLiteral("SPQTY || '|' || SPMONEY || '|' || SPPRICE || '|' || BILLQTY")),
                  QStringLiteral("2.0000|10.5000|5.2500|4.5000"));
    }
}

// A line's price, quantity or amount that is no number is told at once and changes none of the
// figures shown: the product's cost and unit cost and the quantities' total keep what they showed.
TEST_F(ProductionTest, ALineFigureThatIsNoNumberChangesNoFigureShown)
{
    using P = TfrmProductBillEditor;
    for (BillKindId kind : {BillKindId::ZZ, BillKindId::BOM}) {
        for (int col : {int(P::colPrice), int(P::colQty), int(P::colMoney)}) {
            SCOPED_TRACE(bills::KindOf(kind).code.toStdString() + " column " + std::to_string(col));
            auto e = enter(kind, {"成品仓", "P1", "3"}, {{"G1", "2.5", "4", "主仓"}, {"G2", "1", "10", "主仓"}});
            auto *p = static_cast<P *>(e.get());
            auto figures = [&] {
                return QStringList{e->Head().edtMoney->text(), e->Head().edtPrice->text(), p->edtBillQty->text()};
            };
            EXPECT_EQ(figures(), (QStringList{QStringLiteral("20.00"), QStringLiteral("6.67"), QStringLiteral("14")}));
            msgs->clear();
            lztest::TypeCell(*e, col, 2, QStringLiteral("1,5"));
            ASSERT_EQ(msgs->texts().size(), 1);
            EXPECT_TRUE(msgs->texts().first().endsWith(QStringLiteral("“1,5”不是有效的数字。")));
            EXPECT_EQ(figures(), (QStringList{QStringLiteral("20.00"), QStringLiteral("6.67"), QStringLiteral("14")}));
        }
    }
}

// So does the product's quantity or price typed as no number: the figures stand on the number the
// box held before (not on the keys typed before the comma, nor on 0), and leaving the box says
// why, naming it.
TEST_F(ProductionTest, AProductQuantityOrPriceThatIsNoNumberMovesNoFigureAndIsToldWhenLeft)
{
    struct Case
    {
        BillKindId kind;
        const char *box;      // the product's box typed into
        const char *label;    // its caption
        const char *figure;   // the figure that follows it
        const char *shown;    // what that figure shows before and after
    };
    const Case cases[] = {
        {BillKindId::ZZ, "edtQty", "组装数量", "edtPrice", "3.50"},   // 10.5 for 3
        {BillKindId::BOM, "edtQty", "产品数量", "edtPrice", "3.50"},
        {BillKindId::CX, "edtQty", "产品数量", "edtMoney", "25.00"},   // 2 at 12.5
        {BillKindId::CX, "edtPrice", "单价", "edtMoney", "25.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(bills::KindOf(c.kind).code.toStdString() + " " + c.box);
        auto e = enter(c.kind, {"成品仓", "P1", "3", "12.5"}, {{"G1", "2.5", "4", "主仓"}, {"G2", "1", "0.5", "主仓"}});
        auto *box = e->findChild<QLineEdit *>(QLatin1String(c.box));
        auto *figure = e->findChild<QLineEdit *>(QLatin1String(c.figure));
        ASSERT_TRUE(box && figure);
        if (c.kind == BillKindId::CX) {   // a disassembly's amount follows what is typed
            lztest::EnterText(e->Head().edtQty, QStringLiteral("2"));
            lztest::LeaveBox(e->Head().edtQty);
        }
        EXPECT_EQ(figure->text(), QLatin1String(c.shown));
        msgs->clear();
        lztest::EnterText(box, QStringLiteral("1，5"));   // a Chinese comma is a comma
        EXPECT_EQ(box->text(), QStringLiteral("1,5"));
        EXPECT_EQ(figure->text(), QLatin1String(c.shown));
        EXPECT_TRUE(msgs->texts().isEmpty());
        lztest::LeaveBox(box);
        EXPECT_EQ(msgs->texts(),
                  QStringList{QStringLiteral("【%1】的内容“1,5”不是有效的数字。").arg(QString::fromUtf8(c.label))});
        EXPECT_EQ(figure->text(), QLatin1String(c.shown));
        // The point an input method gives is the point.
        lztest::EnterText(box, QStringLiteral("1。5"), lztest::Entry::InputMethod);
        EXPECT_EQ(HeadFields::BoxNumber(box), D("1.5"));
    }
}

// Closing the editor while the product's quantity holds a text that is no number: the question to
// save stands alone, its 是 leads to the save, which names the box once; after "X" the box names
// itself when it is left, once.
TEST_F(ProductionTest, ClosingWhileAProductFigureIsNoNumberAsksOneThingAtATime)
{
    const QString question = QStringLiteral("新建的单据还没有保存，点【是】按钮执行保存，点【否】按钮放弃本张单据。");
    const QString refusal = QStringLiteral("【产品数量】的内容“1,5”不是有效的数字。");
    struct Case
    {
        AskAnswer answer;
        QStringList said;        // while closing
        QStringList saidLeft;    // then, the box left for the next one (when the editor stayed)
    };
    const Case cases[] = {
        {AskAnswer::Yes, {question, refusal}, {}},
        {AskAnswer::No, {question}, {}},
        {AskAnswer::Closed, {question}, {refusal}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.answer));
        auto e = enter(BillKindId::CX, {"成品仓", "P1", "3", "12.5"}, {{"G1", "2.5", "4", "主仓"}});
        e->show();
        activate(e.get());
        QLineEdit *qty = e->Head().edtQty;
        qty->setFocus();
        lztest::EnterText(qty, QStringLiteral("1，5"));
        WindowedMsgHost host;
        if (c.answer == AskAnswer::Closed)
            host.queueClosed();
        else
            host.queueAnswer(c.answer == AskAnswer::Yes);

        EXPECT_EQ(e->close(), c.answer == AskAnswer::No);
        QCoreApplication::processEvents();
        EXPECT_EQ(host.texts(), c.said);
        EXPECT_EQ(host.stacked, 0);
        if (c.answer == AskAnswer::No)
            continue;
        host.clear();
        activate(e.get());
        qty->setFocus();
        e->Head().edtSpNote->setFocus();
        QCoreApplication::processEvents();
        EXPECT_EQ(host.texts(), c.saidLeft);
        EXPECT_EQ(qty->text(), QStringLiteral("1,5"));
    }
}

// A disassembly's product picked while its quantity is no number: the amount stands on the last
// quantity the box held, never on 0, and the save names the quantity.
TEST_F(ProductionTest, AProductPickedWhileItsQuantityIsNoNumberIsWorthTheLastQuantity)
{
    auto e = enter(BillKindId::CX, {"成品仓", "P1", "3", "12.5"}, {{"G1", "2.5", "4", "主仓"}});
    lztest::EnterText(e->Head().edtQty, QStringLiteral("1，5"));
    lztest::LeaveBox(e->Head().edtQty);
    wanted = {QStringLiteral("P2")};
    e->Head().edtSpCodeRightButtonClick();
    EXPECT_EQ(e->Head().edtSpCode->text(), QStringLiteral("P2"));
    EXPECT_EQ(e->Head().edtPrice->text(), QStringLiteral("2.00"));
    EXPECT_EQ(e->Head().edtQty->text(), QStringLiteral("1,5"));
    EXPECT_EQ(e->Head().edtMoney->text(), QStringLiteral("6.00"));   // 2 for the 3 the box held
    msgs->clear();
    EXPECT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Invalid);
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("【产品数量】的内容“1,5”不是有效的数字。")});
    // Put right, the quantity moves the amount again.
    lztest::EnterText(e->Head().edtQty, QStringLiteral("4"));
    EXPECT_EQ(e->Head().edtMoney->text(), QStringLiteral("8.00"));
}

TEST_F(ProductionTest, AnAssemblyChecksItsHeadThenEveryLineHasAWarehouse)
{
    // A material bill and an assembly's or disassembly's product start in the default warehouse,
    // and a new bill keeps the one chosen before.
    DefaultCK = QStringLiteral("主仓");
    EXPECT_EQ(enter(BillKindId::LR, {nullptr}, {})->findChild<QComboBox *>(QStringLiteral("cbbStock"))->currentText(),
              QStringLiteral("主仓"));
    for (BillKindId kind : {BillKindId::ZZ, BillKindId::CX}) {
        SCOPED_TRACE(bills::KindOf(kind).code.toStdString());
        auto e = enter(kind, {nullptr}, {});
        auto *ck = e->findChild<QComboBox *>(QStringLiteral("cbbStock"));
        EXPECT_EQ(ck->currentText(), QStringLiteral("主仓"));
        // Unlike the material bills, these keep "增加表格行".
        EXPECT_TRUE(e->mmAddRow->isVisible());
        ck->setCurrentText(QStringLiteral("北仓"));
        e->btnAddClick();
        EXPECT_EQ(ck->currentText(), QStringLiteral("北仓"));
        ck->setCurrentText(QString());
        e->edtEmp->setText(QStringLiteral("李四"));
        e->Goods().FillGridLines(std::vector<goods::LineValues>{
            {{"SPCODE", "G1"}, {"SPNAME", "x"}, {"SPPRICE", D("2")}, {"SPQTY", D("1")}}});
        e->RecalcTotals();
        e->Head().edtQty->clear();
        QStringList said;
        for (int i = 0; i < 4; ++i) {
            msgs->clear();
            EXPECT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Invalid);
            said << msgs->texts();
            if (i == 0)
                e->findChild<QComboBox *>(QStringLiteral("cbbStock"))->setCurrentText(QStringLiteral("成品仓"));
            if (i == 1)
                e->Head().edtSpCode->setText(QStringLiteral("P1"));
            if (i == 2)
                e->Head().edtQty->setText(QStringLiteral("1"));
        }
        EXPECT_EQ(said, (QStringList{QStringLiteral("请选择仓库。"), QStringLiteral("请选择产品编码。"),
                                     QStringLiteral("请输入产品数量。"),
                                     kind == BillKindId::ZZ
                                         ? QStringLiteral("表格中的物料资料填写不完整。如：数量、单价、所在仓库 等信息")
                                         : QStringLiteral("表格中的物料资料填写不完整。如：数量、单价、收货仓库 等信息")}));
    }
}

TEST_F(ProductionTest, ADisassemblyIsWorthItsQuantityAtItsPriceAndTakesABillOfMaterialsAsItIs)
{
    auto e = enter(BillKindId::CX, {"成品仓", "P1", "1", "12.5"}, {{"G1", "4", "2", "主仓"}});
    auto *p = static_cast<TfrmProductBillEditor *>(e.get());
    // Typing 3 as quantity with the price 12.5.
    e->Head().edtQty->setText(QStringLiteral("3"));
    emit e->Head().edtQty->textEdited(e->Head().edtQty->text());
    EXPECT_EQ(e->Head().edtMoney->text(), QStringLiteral("37.50"));
    e->Goods().FillGridLines(std::vector<goods::LineValues>{
        {{"SPCODE", "G2"}, {"SPNAME", "x"}, {"SPPRICE", D("100")}, {"SPQTY", D("5")}, {"CKNAME", "北仓"}}});
    e->RecalcTotals();
    EXPECT_EQ(e->Head().edtMoney->text(), QStringLiteral("37.50"));
    EXPECT_EQ(HeadFields::BoxNumber(p->edtBillQty), D("5"));

    // A bill of materials: its product, quantity, cost price and amount as they are, its lines
    // with their quantities unscaled and no warehouse.
    pickers::PickedBill bom;
    bom.head = {{"SPCODE", "P2"}, {"SPNAME", "品名P2"}, {"SPQTY", D("2")}, {"SPPRICE", D("6")}, {"SPMONEY", D("11")}};
    bom.lines = {{{"SPCODE", "G1"}, {"SPNAME", "品名G1"}, {"SPPRICE", D("2")}, {"SPQTY", D("3")}, {"SPMONEY", D("6")}},
                 {{"SPCODE", "G3"}, {"SPNAME", "品名G3"}, {"SPPRICE", D("1")}, {"SPQTY", D("5")}, {"SPMONEY", D("5")}}};
    BillHooks().selectSourceBill = [&bom](const QString &, const QString &, const QString &) {
        return std::optional<pickers::PickedBill>(bom);
    };
    e->N4->trigger();
    EXPECT_EQ(e->Head().edtSpCode->text(), QStringLiteral("P2"));
    EXPECT_EQ(HeadFields::BoxNumber(e->Head().edtQty), D("2"));
    EXPECT_EQ(HeadFields::BoxNumber(e->Head().edtPrice), D("6"));
    EXPECT_EQ(HeadFields::BoxNumber(e->Head().edtMoney), D("11"));
    EXPECT_EQ(e->strGrid->number(9, 2), D("5"));
    EXPECT_TRUE(e->strGrid->isBlank(p->colStock, 1));
    EXPECT_TRUE(e->strGrid->isBlank(p->colStock, 2));
    // The save stores the product as shown.
    for (int r : {1, 2})
        e->strGrid->setCell(p->colStock, r, QStringLiteral("主仓"));
    const QString code = save(*e, false);
    EXPECT_EQ(head(BillKindId::CX, code, QStringLiteral("SPCODE || '|' || SPQTY || '|' || SPPRICE || '|' || SPMONEY")),
              QStringLiteral("P2|2.0000|6.0000|11.0000"));
    EXPECT_EQ(lines(BillKindId::CX, code, QStringLiteral("SPCODE || ':' || SPQTY || '@' || CKNAME")),
              QStringLiteral("G1:3.0000@主仓/G3:5.0000@主仓"));
}

TEST_F(ProductionTest, TheOperatorsRightsReachTheEditorsAuditAndTheAssemblyReportsControls)
{
    exec(QStringLiteral("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM, CANPOP)"
                        " SELECT 'clerk', MAINKEY, UPKEY, TRIM(MODULEENNAME), TRIM(MODULECHNAME), IFFORM, 1"
                        " FROM ZLFUNMODULE"));
    const BillKindId kinds[] = {BillKindId::BOM, BillKindId::LR, BillKindId::LT,
                                BillKindId::SC,  BillKindId::ZZ, BillKindId::CX};
    for (BillKindId kind : kinds)
        exec(QStringLiteral("UPDATE ZLUSERMODULE SET CANPOP=0 WHERE USERCODE='clerk' AND UPPER(MODULEENNAME)='BTNSH'"
                            " AND UPKEY=(SELECT MAINKEY FROM ZLFUNMODULE WHERE MODULEENNAME=:k)"),
             {{"k", bills::KindOf(kind).rightsKey}});
    // The assembly report's controls hang under the window's own key below its menu item.
    exec(QStringLiteral("UPDATE ZLUSERMODULE SET CANPOP=0 WHERE USERCODE='clerk' AND UPPER(MODULEENNAME)='BTNEXCEL'"
                        " AND UPKEY=(SELECT MAINKEY FROM ZLFUNMODULE WHERE MODULEENNAME='mmSPZZDetail')"));
    strUserCode = QStringLiteral("clerk");
    ASSERT_TRUE(LoadUserRights(*tdm, strUserCode));
    for (BillKindId kind : kinds) {
        SCOPED_TRACE(bills::KindOf(kind).code.toStdString());
        auto e = make(kind);
        e->AddRecord();
        e->show();   // the rights are read when the editor is first shown
        QCoreApplication::processEvents();
        EXPECT_FALSE(e->btnSH->isEnabled());
        EXPECT_TRUE(e->btnSave->isEnabled());
    }
    TfrmSPZZDetail zz;
    zz.FormCreate();
    EXPECT_FALSE(zz.btnExcel->isEnabled());
    EXPECT_TRUE(zz.btnRefresh->isEnabled());
    TfrmSPCXDetail cx;
    cx.FormCreate();
    EXPECT_TRUE(cx.btnExcel->isEnabled());
}

TEST_F(ProductionTest, AnAssemblyShowsItsComponentsNamesWholeBeforeTheNoteTakesWhatIsLeft)
{
    DefaultCK = QStringLiteral("主仓");
    auto e = make(BillKindId::ZZ);
    e->AddRecord();
    e->show();
    e->resize(TfrmBaseBillForm::DefaultSize({1366, 728}));
    QCoreApplication::processEvents();
    e->Goods().FillGridLines(
        std::vector<goods::LineValues>{{{QStringLiteral("SPCODE"), QStringLiteral("G1")},
                                        {QStringLiteral("SPNAME"), QStringLiteral("不锈钢六角法兰面螺栓组件加长型")},
                                        {QStringLiteral("SPKG"), QStringLiteral("M12x1.25x80-A2-70")},
                                        {QStringLiteral("SPSN"), QStringLiteral("6901234567892")},
                                        {QStringLiteral("SPPRICE"), D("2")},
                                        {QStringLiteral("SPQTY"), D("4")},
                                        {QStringLiteral("CKNAME"), QStringLiteral("主仓")}}});
    QCoreApplication::processEvents();
    ui::StringGrid *g = e->strGrid;
    const QFontMetrics fm(g->font());
    for (const char *f : {"SPNAME", "SPKG", "SPSN"}) {
        const int c = e->ColumnOfField(QLatin1String(f));
        EXPECT_GE(g->columnWidth(c), fm.horizontalAdvance(g->cell(c, 1)) + 10) << f;
    }
    const int note = e->ColumnOfField(QStringLiteral("SPNOTE"));
    EXPECT_GE(g->columnWidth(note), 44);
    EXPECT_TRUE(g->viewport()->rect().contains(g->cellRect(note, 1)));
    EXPECT_FALSE(lztest::SaveScreenshot(e.get(), QStringLiteral("editor-text-columns-frmSpZZBill")).isEmpty());
}
