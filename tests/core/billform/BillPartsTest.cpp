// The parts of the frame the trade and production editors stand on, through two small editors
// declared here: a purchase receipt whose columns come in an order of its own (discount columns,
// discount foot, freight, order pick, recent prices, one-key discount) and an assembly (the goods
// block of its product, a warehouse per line, the bill-of-materials pick).
#include "BillFormFixture.h"

#include "core/Globals.h"
#include "core/UnitBaseManager.h"
#include "masterdata/Unit_ZlBankEdit.h"
#include "masterdata/Unit_ZlSpInput.h"
#include "platform/db/Query.h"
#include "support/GoodsPickerStub.h"
#include "support/Screenshot.h"
#include "support/EditorCells.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPushButton>
#include <QLabel>

namespace {

using lztest::TypeCell;

using ui::CellKind;

// A purchase receipt with its columns in an order of its own.
class ShuffledReceipt : public TfrmBaseBillForm
{
public:
    enum { cCode = 1, cName, cQty, cDisc, cPrice, cAfter, cMoney, cNote, cKg, cDw, cSn, cPinPai, cColor, cCost };

    explicit ShuffledReceipt(int rows = 200)
    {
        BillEditorSpec s;
        s.kind = bills::BillKindId::JH;
        s.rowCount = rows;
        s.columns = {
            {cCode, QStringLiteral("商品编码"), CellKind::Text, 90, true, QStringLiteral("SPCODE"), false},
            {cName, QStringLiteral("商品名称"), CellKind::Text, 90, false, QStringLiteral("SPNAME"), true},
            {cQty, QStringLiteral("数量"), CellKind::Count, 60, true, QStringLiteral("SPQTY"), true},
            {cDisc, QStringLiteral("折扣"), CellKind::Count, 50, true, QStringLiteral("JK"), true},
            {cPrice, QStringLiteral("单价"), CellKind::Price, 60, true, QStringLiteral("SPPRICE"), true},
            {cAfter, QStringLiteral("折后价"), CellKind::Price, 60, true, QStringLiteral("JKPRICE"), true},
            {cMoney, QStringLiteral("金额"), CellKind::Money, 70, true, QStringLiteral("SPMONEY"), true},
            {cNote, QStringLiteral("备注"), CellKind::Text, 80, true, QStringLiteral("SPNOTE"), false},
            {cKg, QStringLiteral("规格型号"), CellKind::Text, 60, false, QStringLiteral("SPKG"), false},
            {cDw, QStringLiteral("单位"), CellKind::Text, 40, false, QStringLiteral("SPDW"), false},
            {cSn, QStringLiteral("条形码"), CellKind::Text, 60, false, QStringLiteral("SPSN"), false},
            {cPinPai, QStringLiteral("品牌"), CellKind::Text, 40, false, QStringLiteral("SPPINPAI"), false},
            {cColor, QStringLiteral("颜色"), CellKind::Text, 40, false, QStringLiteral("SPCOLOR"), false},
            {cCost, QString(), CellKind::Price, -1, false, QStringLiteral("SPINPRICE"), false},
        };
        s.priceButtonCol = cPrice;
        SetBillSpec(s);
        cbbStock =
            Goods().AddWarehouseField(QStringLiteral("CKNAME"), QStringLiteral("收货仓库"), QStringLiteral("cbbStock"),
                                      QStringLiteral("lbStock"), 0, 1, QStringLiteral("请选择仓库"));
        edtWLMoney = Head().AddMoneyField(QStringLiteral("WLMONEY"), QStringLiteral("运输费用"),
                                          QStringLiteral("edtWLMoney"), QStringLiteral("lbWLMoney"), 0, 2);
        Head().AddPartnerBlock(1, QStringLiteral("供应商"), QStringLiteral("请选择供应商。"));
        Goods().AddOrderPickField(QStringLiteral("JD"), 3, 0);
        Head().PlaceNote(3, 1, 2);
        Goods().AddDiscountEntry();
        Head().AddTotalsFoot();
        Head().AddDiscountFoot(QStringLiteral("应付金额"));
    }

    int shown = 0;
    TDropDownComboBox *cbbStock;
    QLineEdit *edtWLMoney;

protected:
    int ShowModal() override
    {
        ++shown;
        return 0;
    }
};

// An assembly: the product in the goods block, its components with a warehouse each.
class TinyAssembly : public TfrmBaseBillForm
{
public:
    enum { cCode = 1, cName, cKg, cDw, cSn, cPinPai, cColor, cPrice, cQty, cMoney, cStock, cNote };

    TinyAssembly()
    {
        BillEditorSpec s;
        s.kind = bills::BillKindId::ZZ;
        s.columns = {
            {cCode, QStringLiteral("物料编码"), CellKind::Text, 80, true, QStringLiteral("SPCODE"), false},
            {cName, QStringLiteral("物料名称"), CellKind::Text, 90, false, QStringLiteral("SPNAME"), true},
            {cKg, QStringLiteral("规格型号"), CellKind::Text, 60, false, QStringLiteral("SPKG"), false},
            {cDw, QStringLiteral("单位"), CellKind::Text, 40, false, QStringLiteral("SPDW"), false},
            {cSn, QStringLiteral("条形码"), CellKind::Text, 60, false, QStringLiteral("SPSN"), false},
            {cPinPai, QStringLiteral("品牌"), CellKind::Text, 40, false, QStringLiteral("SPPINPAI"), false},
            {cColor, QStringLiteral("颜色"), CellKind::Text, 40, false, QStringLiteral("SPCOLOR"), false},
            {cPrice, QStringLiteral("单价"), CellKind::Price, 60, true, QStringLiteral("SPPRICE"), true},
            {cQty, QStringLiteral("所需数量"), CellKind::Count, 60, true, QStringLiteral("SPQTY"), true},
            {cMoney, QStringLiteral("金额"), CellKind::Money, 60, true, QStringLiteral("SPMONEY"), true},
            {cStock, QStringLiteral("所在仓库"), CellKind::Text, 80, false, QStringLiteral("CKNAME"), true},
            {cNote, QStringLiteral("备注"), CellKind::Text, 60, true, QStringLiteral("SPNOTE"), false},
        };
        s.incompleteText = QStringLiteral("表格中的物料资料填写不完整。如：数量、单价、所在仓库 等信息");
        SetBillSpec(s);
        cbbStock =
            Goods().AddWarehouseField(QStringLiteral("CKNAME"), QStringLiteral("所在仓库"), QStringLiteral("cbbStock"),
                                      QStringLiteral("Label3"), 0, 1, QStringLiteral("请选择仓库。"));
        Head().AddGoodsBlock(1);
        Head().PlaceNote(5);
        Goods().AddLineWarehouse();
        Head().BindHeadValue(QStringLiteral("BILLQTY"), [this] { return db::Value(ColumnTotal(cQty)); });
    }

    int shown = 0;
    TDropDownComboBox *cbbStock;

protected:
    int ShowModal() override
    {
        ++shown;
        return 0;
    }
};

// Types into a line edit key by key, as the operator does (validators and key signals included).
void typeInto(QLineEdit *e, const QString &text)
{
    e->setFocus();
    e->selectAll();
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(e, &del);
    for (QChar c : text) {
        QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(e, &k);
    }
}

class BillPartsTest : public BillFormTest
{
protected:
    void SetUp() override
    {
        BillFormTest::SetUp();
        JHPrice = 1;
        SaveAndSh = 0;
        SavedPopPrint = 0;
        iStockTip = 0;
        lztest::StubGoodsPicker(picks, wanted);
    }

    std::unique_ptr<ShuffledReceipt> receipt(int rows = 200)
    {
        auto e = std::make_unique<ShuffledReceipt>(rows);
        e->AddRecord();
        e->edtEmp->setText(QStringLiteral("李四"));
        e->cbbStock->setCurrentText(QStringLiteral("主仓"));
        e->Head().edtCustom->setText(QStringLiteral("S1)供应商一"));
        return e;
    }


    db::Decimal4 cell(TfrmBaseBillForm &e, int col, int row) { return e.strGrid->number(col, row).value_or(dec("-999")); }

    QStringList picks, wanted;
};

} // namespace

TEST_F(BillPartsTest, AnEditorWithItsOwnColumnOrderGetsEveryFieldInItsCellAndKeepsTheDiscountExact)
{
    exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY, SPPRICE) VALUES ('主仓', 'G1', 4, 6.25)"));
    auto e = receipt();
    using R = ShuffledReceipt;
    EXPECT_EQ(e->edtWLMoney->text(), QStringLiteral("0.00"));   // a new bill starts its amounts at 0
    EXPECT_EQ(e->Head().edtYhMoney->text(), QStringLiteral("0.00"));
    wanted = {QStringLiteral("G1")};
    e->Goods().btnSelectSPClick();
    EXPECT_EQ(picks, QStringList{QStringLiteral("JH|主仓")});
    EXPECT_EQ(e->strGrid->cell(R::cCode, 1), QStringLiteral("G1"));
    EXPECT_EQ(e->strGrid->cell(R::cName, 1), QStringLiteral("品名G1"));
    EXPECT_EQ(e->strGrid->cell(R::cSn, 1), QStringLiteral("6901"));
    EXPECT_EQ(e->strGrid->cell(R::cNote, 1), QStringLiteral("备注G1"));
    EXPECT_EQ(cell(*e, R::cPrice, 1), dec("5"));   // the preset purchase price
    EXPECT_EQ(cell(*e, R::cQty, 1), dec("1"));
    EXPECT_EQ(cell(*e, R::cDisc, 1), dec("1"));
    EXPECT_EQ(cell(*e, R::cAfter, 1), dec("5"));
    EXPECT_EQ(cell(*e, R::cMoney, 1), dec("5"));
    EXPECT_EQ(cell(*e, R::cCost, 1), dec("6.25"));   // the warehouse's average cost, hidden
    EXPECT_EQ(e->strGrid->col(), int(R::cQty));      // the cursor waits on the quantity

    // 10 x 0.8 x 3: 8 after the discount, 24 in all; 4 off the bill leaves 20 to pay.
    TypeCell(*e, R::cPrice, 1, QStringLiteral("10"));
    TypeCell(*e, R::cQty, 1, QStringLiteral("3"));
    TypeCell(*e, R::cDisc, 1, QStringLiteral("0.8"));
    EXPECT_EQ(cell(*e, R::cAfter, 1), dec("8"));
    EXPECT_EQ(cell(*e, R::cMoney, 1), dec("24"));
    EXPECT_EQ(e->strGrid->cell(R::cDisc, 1), QStringLiteral("0.8"));   // the mask "0." hides no digit
    typeInto(e->Head().edtYhMoney, QStringLiteral("4"));
    EXPECT_EQ(e->Head().edtSumMoney->text(), QStringLiteral("24.00"));
    EXPECT_EQ(e->Head().edtYsMoney->text(), QStringLiteral("20.00"));
    typeInto(e->edtWLMoney, QStringLiteral("12.345"));
    msgs->queueAnswer(false);
    ASSERT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved);
    const QString code = e->edtCode->text();
    EXPECT_EQ(scalar(QStringLiteral("SELECT BILLMONEY || '|' || YHMONEY || '|' || YSMONEY || '|' || WLMONEY FROM BUSBILL"
                                    " WHERE BILLCODE=:c"), {{"c", code}}).asString(),
              QStringLiteral("24.0000|4.0000|20.0000|12.3450"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT SPPRICE || '|' || SPQTY || '|' || JK || '|' || JKPRICE || '|' || SPMONEY"
                                    " || '|' || SPINPRICE FROM BUSBILL_2 WHERE BILLCODE=:c"), {{"c", code}}).asString(),
              QStringLiteral("10.0000|3.0000|0.8000|8.0000|24.0000|6.2500"));

    // Reopened and saved again after a change elsewhere, the discount is still 0.8 and the amount 24.
    ShuffledReceipt again;
    again.EditRecord(code);
    ASSERT_EQ(again.shown, 1);
    EXPECT_EQ(again.edtWLMoney->text(), QStringLiteral("12.345"));   // typed, shown with its digits
    TypeCell(again, R::cNote, 1, QStringLiteral("改过"));
    msgs->queueAnswer(false);
    ASSERT_EQ(again.RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved);
    EXPECT_EQ(scalar(QStringLiteral("SELECT JK || '|' || SPMONEY FROM BUSBILL_2 WHERE BILLCODE=:c"), {{"c", code}}).asString(),
              QStringLiteral("0.8000|24.0000"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT WLMONEY || '|' || YSMONEY FROM BUSBILL WHERE BILLCODE=:c"), {{"c", code}}).asString(),
              QStringLiteral("12.3450|20.0000"));
}

TEST_F(BillPartsTest, TextThatIsNoNumberIsToldInChineseAndNeverStored)
{
    auto e = receipt();
    using R = ShuffledReceipt;
    wanted = {QStringLiteral("G1")};
    e->Goods().btnSelectSPClick();
    TypeCell(*e, R::cQty, 1, QStringLiteral("-"));
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("第1行【数量】的内容“-”不是有效的数字。")});
    TypeCell(*e, R::cQty, 1, QStringLiteral("2"));
    // An amount typed as "1.2.3" cannot give a price: nothing else changes.
    msgs->clear();
    TypeCell(*e, R::cMoney, 1, QStringLiteral("1.2.3"));
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("第1行【金额】的内容“1.2.3”不是有效的数字。")});
    EXPECT_EQ(cell(*e, R::cPrice, 1), dec("5"));
    EXPECT_EQ(cell(*e, R::cQty, 1), dec("2"));
    msgs->clear();
    EXPECT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Invalid);
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("第1行【金额】的内容“1.2.3”不是有效的数字。")});
    // A head amount that is no number stops the save before anything is written.
    TypeCell(*e, R::cQty, 1, QStringLiteral("3"));   // the amount follows price and quantity again
    typeInto(e->edtWLMoney, QStringLiteral("1.2.3"));
    msgs->clear();
    EXPECT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Invalid);
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("【运输费用】的内容“1.2.3”不是有效的数字。")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BUSBILL")), 0);
    // Left empty it is 0.
    e->edtWLMoney->clear();
    msgs->clear();
    msgs->queueAnswer(false);
    EXPECT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved);
    EXPECT_EQ(e->edtWLMoney->text(), QStringLiteral("0.00"));
}

// A fifth decimal typed into a line cell or a head box is kept as typed and refused in one box,
// naming the line and column or the field; nothing is stored, and the line's amount and the foot
// keep what they showed. Four decimals are stored exactly.
// The record editors' typed number fields, reachable as the dialog's own check reads them.
template <class Editor>
class OpenRecordEditor : public Editor
{
public:
    using Editor::Fields;
};

// A comma reaches the strict reader from every kind of number cell and box, typed key by key or
// pasted: a thousands separator is read, any other comma is refused naming the line and column or
// the field, never dropped to leave 15. A letter typed is dropped; a pasted one is refused.
TEST_F(BillPartsTest, ACommaTypedOrPastedIsReadOrRefusedNeverDropped)
{
    using R = ShuffledReceipt;
    auto e = receipt();
    wanted = {QStringLiteral("G1")};
    e->Goods().btnSelectSPClick();
    OpenRecordEditor<TfrmEditSp> goodsEditor;
    OpenRecordEditor<TfrmEditBank> accountEditor;

    // Where the text goes: the box (or the price cell's editor) and what the reader made of it,
    // the value or the refusal shown.
    struct Target
    {
        const char *name;
        std::function<QLineEdit *()> open;
        std::function<QString()> verdict;
    };
    auto boxVerdict = [](QLineEdit *box, const HeadFields &fields) -> QString {
        if (const auto n = HeadFields::BoxNumber(box))
            return n->toString();
        const auto refusal = fields.TypedNumberRefusal();
        return refusal ? refusal->second : QStringLiteral("?");
    };
    QLineEdit *goodsBox = goodsEditor.findChild<QLineEdit *>(QStringLiteral("edtOutPrice"));
    QLineEdit *accountBox = accountEditor.findChild<QLineEdit *>(QStringLiteral("edtInitMoney"));
    ASSERT_TRUE(goodsBox && accountBox && e->edtWLMoney);
    const Target targets[] = {
        {"grid cell",
         [&] {
             e->strGrid->setNumber(R::cPrice, 1, dec("7"));
             e->strGrid->setCurrentCell(R::cPrice, 1);
             return e->strGrid->cellEditor();
         },
         [&] {
             e->strGrid->commitEditor();
             QCoreApplication::processEvents();
             if (!msgs->texts().isEmpty())
                 return msgs->texts().join(QLatin1Char('|'));
             const auto n = e->strGrid->number(R::cPrice, 1);
             return n ? n->toString() : QStringLiteral("?");
         }},
        {"head box", [&] { return e->edtWLMoney; }, [&] { return boxVerdict(e->edtWLMoney, e->Head()); }},
        {"goods box", [&] { return goodsBox; }, [&] { return boxVerdict(goodsBox, goodsEditor.Fields()); }},
        {"account box", [&] { return accountBox; }, [&] { return boxVerdict(accountBox, accountEditor.Fields()); }},
    };
    const QString wheres[] = {QStringLiteral("第1行【单价】的内容"), QStringLiteral("运输费用"),
                              QStringLiteral("送货单价"), QStringLiteral("期初余额")};
    const struct
    {
        const char *text;
        const char *keyed, *pasted;   // the value read, or nullptr: refused
    } cases[] = {
        {"1,5", nullptr, nullptr},      {"0,5", nullptr, nullptr},       {"12,50", nullptr, nullptr},
        {"1,234", "1234", "1234"},      {"12,345.5", "12345.5", "12345.5"},
        {"1x5", "15", nullptr},   // the letter typed is dropped; pasted, the whole text is refused
    };
    for (size_t t = 0; t < std::size(targets); ++t) {
        for (const bool paste : {false, true}) {
            for (const auto &c : cases) {
                const QString text = QString::fromLatin1(c.text);
                SCOPED_TRACE(QStringLiteral("%1, %2, %3")
                                 .arg(QString::fromLatin1(targets[t].name), QString::fromLatin1(paste ? "pasted" : "keyed"), text)
                                 .toStdString());
                QLineEdit *box = targets[t].open();
                ASSERT_NE(box, nullptr);
                box->selectAll();
                QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
                QApplication::sendEvent(box, &del);
                msgs->clear();
                if (paste) {
                    QApplication::clipboard()->setText(text);
                    QKeyEvent ctrlV(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
                    QApplication::sendEvent(box, &ctrlV);
                } else {
                    for (QChar ch : text) {
                        QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                        QApplication::sendEvent(box, &k);
                    }
                }
                const char *read = paste ? c.pasted : c.keyed;
                EXPECT_EQ(targets[t].verdict(), read ? dec(read).toString() : db::TypedNumberRefusal(wheres[t], text));
                if (!read)   // a refused text stays as it was entered
                    EXPECT_EQ(t == 0 ? e->strGrid->cell(R::cPrice, 1) : box->text(), text);
            }
        }
    }
}

// While a line's amount is no number the foot and the amount due keep what they showed, whatever
// discount is typed; a discount that is no number moves no figure: the amount due stands on the
// discount the box held before it was typed (0 here), not on the keys before the comma.
TEST_F(BillPartsTest, AFigureThatIsNoNumberChangesNoFigureOfTheFoot)
{
    using R = ShuffledReceipt;
    auto e = receipt();
    wanted = {QStringLiteral("G1")};
    e->Goods().btnSelectSPClick();
    TypeCell(*e, R::cQty, 1, QStringLiteral("2"));
    auto foot = [&] {
        return QStringList{e->Head().edtSumQty->text(), e->Head().edtSumMoney->text(), e->Head().edtYsMoney->text()};
    };
    const QStringList shown{QStringLiteral("2"), QStringLiteral("10.00"), QStringLiteral("10.00")};
    EXPECT_EQ(foot(), shown);
    TypeCell(*e, R::cMoney, 1, QStringLiteral("1,5"));
    EXPECT_EQ(foot(), shown);
    typeInto(e->Head().edtYhMoney, QStringLiteral("1"));
    EXPECT_EQ(foot(), shown);
    TypeCell(*e, R::cMoney, 1, QStringLiteral("12"));
    EXPECT_EQ(foot(), (QStringList{QStringLiteral("2"), QStringLiteral("12.00"), QStringLiteral("11.00")}));
    typeInto(e->Head().edtYhMoney, QStringLiteral("1,5"));
    EXPECT_EQ(e->Head().edtYsMoney->text(), QStringLiteral("12.00"));
    typeInto(e->Head().edtYhMoney, QStringLiteral("2"));
    EXPECT_EQ(e->Head().edtYsMoney->text(), QStringLiteral("10.00"));
}

TEST_F(BillPartsTest, AFifthDecimalTypedIsKeptAndRefusedNamingTheLineOrTheField)
{
    using R = ShuffledReceipt;
    struct Case
    {
        int col;              // a line cell, or 0 for a head box
        const char *box;      // the head box's name
        const char *typed, *refusal, *exact, *stored;
    };
    const Case cases[] = {
        {R::cPrice, "", "1.23456", "第1行【单价】的内容", "1.2345", "SELECT SPPRICE FROM BUSBILL_2"},
        {R::cQty, "", "2.00005", "第1行【数量】的内容", "2.0001", "SELECT SPQTY FROM BUSBILL_2"},
        {R::cDisc, "", "0.12345", "第1行【折扣】的内容", "0.1234", "SELECT JK FROM BUSBILL_2"},
        // Derived from price and discount, yet a typed one is refused like any other cell.
        {R::cAfter, "", "5.00001", "第1行【折后价】的内容", "5", "SELECT JKPRICE FROM BUSBILL_2"},
        {R::cMoney, "", "10.000051", "第1行【金额】的内容", "10.0001", "SELECT SPMONEY FROM BUSBILL_2"},
        {0, "edtYhMoney", "0.12345", "【优惠金额】的内容", "0.1234", "SELECT YHMONEY FROM BUSBILL"},
        {0, "edtWLMoney", "12.34567", "【运输费用】的内容", "12.3456", "SELECT WLMONEY FROM BUSBILL"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        exec(QStringLiteral("DELETE FROM BUSBILL_2"));
        exec(QStringLiteral("DELETE FROM BUSBILL"));
        auto e = receipt();
        wanted = {QStringLiteral("G1")};
        e->Goods().btnSelectSPClick();
        const QString typed = QString::fromLatin1(c.typed);
        const QString refusal = QString::fromUtf8(c.refusal) + QStringLiteral("“%1”超过四位小数，不能精确保存，请改为最多四位小数。").arg(typed);
        QLineEdit *box = c.col ? nullptr : e->findChild<QLineEdit *>(QString::fromLatin1(c.box));
        TypeCell(*e, R::cQty, 1, QStringLiteral("2"));
        const QString amountShown = e->strGrid->cell(R::cMoney, 1);
        EXPECT_EQ(amountShown, QStringLiteral("10.00"));
        EXPECT_EQ(e->Head().edtSumMoney->text(), amountShown);
        msgs->clear();
        if (c.col) {
            TypeCell(*e, c.col, 1, typed);
            EXPECT_EQ(msgs->texts(), QStringList{refusal});   // told at once
            EXPECT_EQ(e->strGrid->cell(c.col, 1), typed);
            EXPECT_FALSE(e->strGrid->number(c.col, 1).has_value());
            // Nothing is derived from the refused text: the line and the foot show what they did.
            if (c.col != R::cMoney)
                EXPECT_EQ(e->strGrid->cell(R::cMoney, 1), amountShown);
            EXPECT_EQ(e->Head().edtSumMoney->text(), amountShown);
        } else {
            ASSERT_NE(box, nullptr);
            typeInto(box, typed);
        }
        msgs->clear();
        EXPECT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Invalid);
        EXPECT_EQ(msgs->texts(), QStringList{refusal});   // one box, as the head's
        if (c.col) {
            EXPECT_EQ(e->strGrid->cell(c.col, 1), typed);   // the cell keeps what was typed
            EXPECT_EQ(e->strGrid->col(), c.col);            // and is where the operator is taken
            EXPECT_EQ(e->strGrid->row(), 1);
            EXPECT_EQ(e->Head().edtSumMoney->text(), amountShown);
            if (c.col == R::cPrice) {
                e->resize(TfrmBaseBillForm::DefaultSize({1366, 728}));
                e->show();
                QCoreApplication::processEvents();
                EXPECT_FALSE(lztest::SaveScreenshot(e.get(), QStringLiteral("bill-fifth-decimal-refused")).isEmpty());
                e->hide();
            }
        } else {
            EXPECT_EQ(box->text(), typed);
        }
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BUSBILL")), 0);

        // Four decimals are stored as typed.
        if (c.col)
            TypeCell(*e, c.col, 1, QString::fromLatin1(c.exact));
        else
            typeInto(box, QString::fromLatin1(c.exact));
        msgs->clear();
        msgs->queueAnswer(false);
        ASSERT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved) << msgs->texts().join('|').toStdString();
        EXPECT_EQ(scalar(QString::fromLatin1(c.stored)).asDecimal(), dec(c.exact));
    }
}

TEST_F(BillPartsTest, OneKeyDiscountAndAnAmountTypedBack)
{
    auto e = receipt();
    using R = ShuffledReceipt;
    wanted = {QStringLiteral("G1"), QStringLiteral("G2")};
    e->Goods().btnSelectSPClick();   // two goods: rows 1 and 2
    e->strGrid->deleteRow(2);
    e->strGrid->setCurrentCell(R::cCode, 3);
    wanted = {QStringLiteral("G2")};
    e->Goods().btnSelectSPClick();   // one goods onto the current row 3; row 2 stays empty
    ASSERT_EQ(e->strGrid->cell(R::cCode, 3), QStringLiteral("G2"));
    ASSERT_TRUE(e->strGrid->isBlank(R::cCode, 2));

    typeInto(e->Goods().edtJK, QStringLiteral("0.9"));
    EXPECT_EQ(cell(*e, R::cDisc, 1), dec("0.9"));
    EXPECT_EQ(cell(*e, R::cDisc, 3), dec("0.9"));
    EXPECT_TRUE(e->strGrid->isBlank(R::cDisc, 2));
    EXPECT_EQ(cell(*e, R::cAfter, 1), dec("4.5"));
    EXPECT_EQ(cell(*e, R::cMoney, 3), dec("2.97"));   // 3.3 x 0.9

    // Amount 50 typed for a quantity of 4: 12.50 after the discount, 13.89 before it.
    TypeCell(*e, R::cQty, 1, QStringLiteral("4"));
    TypeCell(*e, R::cMoney, 1, QStringLiteral("50"));
    EXPECT_EQ(cell(*e, R::cAfter, 1), dec("12.5"));
    EXPECT_EQ(cell(*e, R::cPrice, 1), dec("13.89"));
    EXPECT_EQ(cell(*e, R::cMoney, 1), dec("50"));

    // Emptied, the box empties the discounts: those lines wait for a factor and a save refuses them.
    typeInto(e->Goods().edtJK, QString());
    EXPECT_TRUE(e->strGrid->isBlank(R::cDisc, 1));
    EXPECT_TRUE(e->strGrid->isBlank(R::cDisc, 3));
    msgs->clear();
    EXPECT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Invalid);
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("表格中的商品资料填写不完整。如：数量、单价等商品信息")});
}

TEST_F(BillPartsTest, AnOrderPickFillsHeadAndLinesWithWhatIsLeftAndTheGridGrows)
{
    auto e = receipt(2);
    using R = ShuffledReceipt;
    QStringList asked;
    pickers::PickedBill order;
    order.head = {{"CUSCODE", "S2"}, {"CUSNAME", "供应商二"}, {"CKNAME", "北仓"}, {"CUSADDR", "江边路1号"},
                  {"WLMONEY", dec("12.5")}, {"YHMONEY", dec("3")}, {"DBILLCODE", "JD.7"}, {"BILLNOTE", "急"}};
    for (const char *g : {"G1", "G2", "G1"})
        order.lines.push_back({{"SPCODE", g}, {"SPNAME", "品名"}, {"SPPRICE", dec("10")}, {"JK", dec("0.8")},
                               {"JKPRICE", dec("8")}, {"SPQTY", dec("6")}, {"SPMONEY", dec("80")}, {"SPINPRICE", dec("7")}});
    BillHooks().selectSourceBill = [&](const QString &mode, const QString &kind, const QString &partner) {
        asked << mode + QLatin1Char('|') + kind + QLatin1Char('|') + partner;
        return std::optional<pickers::PickedBill>(order);
    };
    // The partner comes first.
    e->Head().edtCustom->clear();
    e->Goods().PickOrder();
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("请选择供应商。")});
    EXPECT_TRUE(asked.isEmpty());

    e->Head().edtCustom->setText(QStringLiteral("S1)供应商一"));
    ASSERT_TRUE(e->Goods().PickOrder());
    EXPECT_EQ(asked, QStringList{QStringLiteral("DH|JD|S1")});
    EXPECT_EQ(e->Head().edtCustom->text(), QStringLiteral("S2)供应商二"));
    EXPECT_EQ(e->FstrCusCode, QStringLiteral("S2"));
    EXPECT_EQ(e->cbbStock->currentText(), QStringLiteral("北仓"));
    EXPECT_EQ(e->Goods().edtDBillCode->text(), QStringLiteral("JD.7"));
    EXPECT_EQ(e->edtNote->text(), QStringLiteral("急"));
    EXPECT_EQ(e->edtWLMoney->text(), QStringLiteral("12.50"));
    EXPECT_EQ(e->edtEmp->text(), QStringLiteral("李四"));   // what the order does not name stays
    // Three lines in a grid of two rows: it grows; the amounts follow the quantities still to come.
    EXPECT_GE(e->strGrid->rowCount(), 5);
    EXPECT_EQ(e->strGrid->cell(R::cCode, 3), QStringLiteral("G1"));
    EXPECT_EQ(e->strGrid->lineNo(3), 3);
    EXPECT_EQ(cell(*e, R::cMoney, 1), dec("48"));
    EXPECT_EQ(cell(*e, R::cCost, 2), dec("7"));
    EXPECT_EQ(e->Head().edtSumMoney->text(), QStringLiteral("144.00"));
    EXPECT_EQ(e->Head().edtYsMoney->text(), QStringLiteral("141.00"));
}

TEST_F(BillPartsTest, TheRecentPriceOfThePartnerBecomesTheLinesPrice)
{
    auto e = receipt();
    using R = ShuffledReceipt;
    QStringList asked;
    BillHooks().queryPrice = [&](const bills::BillKind &k, const QString &goods, const QString &partner) {
        asked << k.code + QLatin1Char('|') + goods + QLatin1Char('|') + partner;
        return std::optional<db::Decimal4>(dec("7.5"));
    };
    e->show();   // the price button floats over the shown grid
    e->Goods().btnSelectPriceClick();
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("请选择该行的商品信息。")});
    wanted = {QStringLiteral("G1")};
    e->Goods().btnSelectSPClick();
    TypeCell(*e, R::cQty, 1, QStringLiteral("2"));
    e->strGrid->setCurrentCell(R::cPrice, 1);
    EXPECT_TRUE(e->btnSelectPrice->isVisibleTo(e.get()));
    e->btnSelectPrice->click();
    EXPECT_EQ(asked, QStringList{QStringLiteral("JH|G1|S1")});
    EXPECT_EQ(cell(*e, R::cPrice, 1), dec("7.5"));
    EXPECT_EQ(cell(*e, R::cMoney, 1), dec("15"));
    e->resize(TfrmBaseBillForm::DefaultSize({1366, 728}));
    QCoreApplication::processEvents();
    EXPECT_FALSE(lztest::SaveScreenshot(e.get(), QStringLiteral("editor-parts-receipt")).isEmpty());
    msgs->clear();
    e->Head().edtCustom->clear();
    e->Goods().btnSelectPriceClick();
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("请选择供应商。")});
    EXPECT_EQ(asked.size(), 1);
}

// A price shows every digit left of the "…" button over its cell: in the open editor, and drawn
// in the cell once the editor has closed with the button still there (a pick, a click elsewhere),
// cut with its tooltip when the rest of the cell is too narrow, never hidden under the button.
TEST_F(BillPartsTest, NoDigitOfAPriceHidesUnderItsButton)
{
    using R = ShuffledReceipt;
    auto e = receipt();
    e->resize(TfrmBaseBillForm::DefaultSize({1366, 728}));
    e->show();
    wanted = {QStringLiteral("G1")};
    e->Goods().btnSelectSPClick();
    e->strGrid->setNumber(R::cPrice, 1, dec("12345.67"));
    // The narrowest price column that shows the price whole with no button over it.
    e->strGrid->setCurrentCell(R::cNote, 1);
    int width = 20;
    e->strGrid->setColWidth(R::cPrice, width);
    while (width < 300 && !e->strGrid->cutText(R::cPrice, 1).isEmpty())
        e->strGrid->setColWidth(R::cPrice, ++width);
    ASSERT_LT(width, 300);

    e->strGrid->setCurrentCell(R::cPrice, 1);
    QCoreApplication::processEvents();
    ASSERT_TRUE(e->btnSelectPrice->isVisible());
    QLineEdit *ed = e->strGrid->cellEditor();
    ASSERT_NE(ed, nullptr);
    const int buttonLeft = e->btnSelectPrice->mapTo(e.get(), QPoint(0, 0)).x();
    EXPECT_LE(ed->mapTo(e.get(), QPoint(ed->width() - ed->textMargins().right(), 0)).x(), buttonLeft);
    e->strGrid->commitEditor();
    QCoreApplication::processEvents();
    ASSERT_TRUE(e->btnSelectPrice->isVisible());
    EXPECT_EQ(e->strGrid->cutText(R::cPrice, 1), QStringLiteral("12345.67"));
    EXPECT_FALSE(lztest::SaveScreenshot(e->strGrid, QStringLiteral("bill-price-under-button")).isEmpty());
    e->strGrid->setCurrentCell(R::cNote, 1);
    EXPECT_TRUE(e->strGrid->cutText(R::cPrice, 1).isEmpty());
}

TEST_F(BillPartsTest, AnAssemblyDeclaresItsProductAndAWarehousePerLine)
{
    exec(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('北仓', TRUE)"));
    TinyAssembly e;
    e.AddRecord();
    e.show();   // the line list floats over the shown grid
    e.edtEmp->setText(QStringLiteral("李四"));
    e.cbbStock->setCurrentText(QStringLiteral("主仓"));
    EXPECT_EQ(e.Head().Label1->text(), QStringLiteral("产品编码"));

    // The product: picked from the goods over the product warehouse, at its purchase price.
    typeInto(e.Head().edtQty, QStringLiteral("2"));
    wanted = {QStringLiteral("G2")};
    e.Head().edtSpCodeRightButtonClick();
    EXPECT_EQ(picks, QStringList{QStringLiteral("RK|主仓")});
    EXPECT_EQ(e.Head().edtSpCode->text(), QStringLiteral("G2"));
    EXPECT_EQ(e.Head().edtSpName->text(), QStringLiteral("品名G2"));
    EXPECT_EQ(e.Head().edtSpNote->text(), QStringLiteral("备注G2"));
    EXPECT_EQ(e.Head().edtPrice->text(), QStringLiteral("3.30"));
    EXPECT_EQ(e.Head().edtMoney->text(), QStringLiteral("6.60"));

    // A bill of materials: its product and quantities as they are, its components without a warehouse.
    exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES ('P1', '成品')"));
    pickers::PickedBill bom;
    bom.head = {{"SPCODE", "P1"}, {"SPNAME", "成品"}, {"SPNOTE", "成品备注"}, {"SPQTY", dec("2.5")},
                {"SPPRICE", dec("4.8")}, {"SPMONEY", dec("12")}};
    bom.lines = {{{"SPCODE", "G1"}, {"SPNAME", "品名G1"}, {"SPPRICE", dec("3")}, {"SPQTY", dec("2")}, {"SPMONEY", dec("6")}},
                 {{"SPCODE", "G2"}, {"SPNAME", "品名G2"}, {"SPPRICE", dec("1.5")}, {"SPQTY", dec("4")}, {"SPMONEY", dec("6")}}};
    BillHooks().selectSourceBill = [&](const QString &mode, const QString &, const QString &) {
        EXPECT_EQ(mode, QStringLiteral("BOM"));
        return std::optional<pickers::PickedBill>(bom);
    };
    ASSERT_TRUE(e.Goods().PickBom());
    EXPECT_EQ(e.Head().edtSpCode->text(), QStringLiteral("P1"));
    EXPECT_EQ(e.Head().edtQty->text(), QStringLiteral("2.5"));   // the mask "0." hides no digit
    EXPECT_EQ(e.Head().edtSpNote->text(), QStringLiteral("成品备注"));
    EXPECT_EQ(e.strGrid->cell(TinyAssembly::cCode, 2), QStringLiteral("G2"));
    EXPECT_TRUE(e.strGrid->isBlank(TinyAssembly::cStock, 1));

    // Without a warehouse on its lines the bill is not complete.
    msgs->clear();
    EXPECT_EQ(e.RunSaveFlow(), TfrmBaseBillForm::SaveResult::Invalid);
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("表格中的物料资料填写不完整。如：数量、单价、所在仓库 等信息")});

    // The batch list gives every line with goods its warehouse, and only those.
    e.Goods().FillCkInfo(e.Goods().cbbSelectStock);
    e.Goods().cbbSelectStock->setCurrentIndex(e.Goods().cbbSelectStock->findText(QStringLiteral("北仓")));
    emit e.Goods().cbbSelectStock->activated(e.Goods().cbbSelectStock->currentIndex());
    EXPECT_EQ(e.strGrid->cell(TinyAssembly::cStock, 1), QStringLiteral("北仓"));
    EXPECT_EQ(e.strGrid->cell(TinyAssembly::cStock, 2), QStringLiteral("北仓"));
    EXPECT_TRUE(e.strGrid->isBlank(TinyAssembly::cStock, 3));
    // The line list sits over the cell of its column and writes the line it was opened on.
    e.strGrid->setCurrentCell(TinyAssembly::cStock, 2);
    ASSERT_TRUE(e.Goods().cbbDetailStock->isVisibleTo(&e));
    EXPECT_EQ(e.Goods().cbbDetailStock->geometry(), e.strGrid->cellRect(TinyAssembly::cStock, 2, e.Panel4));
    EXPECT_EQ(e.Goods().cbbDetailStock->currentText(), QStringLiteral("北仓"));
    e.Goods().FillCkInfo(e.Goods().cbbDetailStock);
    e.Goods().cbbDetailStock->setCurrentIndex(e.Goods().cbbDetailStock->findText(QStringLiteral("主仓")));
    emit e.Goods().cbbDetailStock->activated(e.Goods().cbbDetailStock->currentIndex());
    EXPECT_FALSE(e.Goods().cbbDetailStock->isVisibleTo(&e));
    EXPECT_EQ(e.strGrid->cell(TinyAssembly::cStock, 2), QStringLiteral("主仓"));
    e.strGrid->setCurrentCell(TinyAssembly::cQty, 1);
    EXPECT_FALSE(e.Goods().cbbDetailStock->isVisibleTo(&e));
    e.resize(TfrmBaseBillForm::DefaultSize({1366, 728}));
    QCoreApplication::processEvents();
    EXPECT_FALSE(lztest::SaveScreenshot(&e, QStringLiteral("editor-parts-assembly")).isEmpty());

    msgs->clear();
    msgs->queueAnswer(false);
    ASSERT_EQ(e.RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved);
    const QString code = e.edtCode->text();
    EXPECT_EQ(scalar(QStringLiteral("SELECT SPCODE || '|' || SPQTY || '|' || SPPRICE || '|' || SPMONEY || '|' || CKNAME"
                                    " || '|' || BILLQTY FROM SPZZ WHERE BILLCODE=:c"), {{"c", code}}).asString(),
              QStringLiteral("P1|2.5000|4.8000|12.0000|主仓|6.0000"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT LIST(SH || ':' || CKNAME, ',') FROM (SELECT * FROM SPZZ_2 WHERE BILLCODE=:c"
                                    " ORDER BY SH)"), {{"c", code}}).asString(),
              QStringLiteral("1:北仓,2:主仓"));
}
