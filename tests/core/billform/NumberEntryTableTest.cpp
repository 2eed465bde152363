// What an input method gives for the keys a number is typed with reaches every kind of number
// entry as those keys, and is then read the strict way: a bill's line cell, a head box of its foot
// (优惠金额), the one-key discount (一键打折), a master-data editor's box (the goods' 送货单价, which
// takes no sign) and the stock view's 数量小于 (no sign either). Each is driven key by key, by
// an input method's commit and by a paste; the value read is checked, or the refusal that names
// the entry, and a refused text moves no figure.
#include "BillFormFixture.h"

#include "inventory/Unit_KCPDBill.h"
#include "inventory/Unit_ViewStock.h"
#include "masterdata/Unit_ZlSpInput.h"
#include "production/Unit_SCRKBill.h"
#include "production/Unit_SpZZBill.h"
#include "purchasing/Unit_CKJHBill.h"
#include "sales/Unit_SXCHDBill.h"
#include "shell/Unit_PrintBarCode.h"
#include "support/EditorProbe.h"
#include "support/KeyEntry.h"
#include "support/LabelWindow.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QLabel>

namespace {

using lztest::Entry;
using lztest::LeaveBox;

// The goods editor with its typed number fields reachable as its own check reads them.
class GoodsEditor : public TfrmEditSp
{
public:
    using TfrmEditSp::Fields;
};

class NumberEntryTest : public BillFormTest
{
protected:
    // A purchase receipt's one line as at first: 10 at a discount of 1, 10.00 to pay; the one-key
    // discount empty, nothing off the bill.
    void lineAsAtFirst(TfrmBaseBillForm &bill)
    {
        bill.strGrid->commitEditor();
        bill.Goods().WriteLineValues(1, {{QStringLiteral("SPCODE"), QStringLiteral("G1")},
                                         {QStringLiteral("SPNAME"), QStringLiteral("品名G1")},
                                         {QStringLiteral("SPPRICE"), dec("10")},
                                         {QStringLiteral("SPQTY"), dec("1")},
                                         {QStringLiteral("JK"), dec("1")}});
        // An order has neither the one-key discount nor money off.
        if (bill.Goods().edtJK)
            bill.Goods().edtJK->clear();
        if (bill.Head().edtYhMoney)
            HeadFields::SetBoxNumber(bill.Head().edtYhMoney, db::Decimal4(), MoneySet);
        bill.RecalcTotals();
    }
};

} // namespace

TEST_F(NumberEntryTest, InputMethodKeysAreTheKeysTheyStandForThenReadStrictly)
{
    lztest::Probe<TfrmCKJHBill> bill;
    bill.AddRecord();
    const int priceCol = bill.ColumnOfField(QStringLiteral("SPPRICE"));
    const int discountCol = bill.ColumnOfField(QStringLiteral("JK"));
    const int amountCol = bill.ColumnOfField(QStringLiteral("SPMONEY"));
    GoodsEditor goodsEditor;
    TfrmViewStock stockView;
    stockView.FormCreate();

    // Each entry: the box that takes the text, what the entry reads (a number as text, empty for
    // nothing, or the refusal told) and the figure that follows it.
    struct Target
    {
        const char *name;
        QString where;   // how a refusal names the entry
        std::function<QLineEdit *()> open;
        std::function<QString()> verdict;
        std::function<QString()> figure;
    };
    auto number = [](const std::optional<db::Decimal4> &n) { return n ? n->toString() : QString(); };
    // What was told, if anything; else what the entry reads.
    auto toldOr = [&](const QString &read) {
        return msgs->texts().isEmpty() ? read : msgs->texts().join(QLatin1Char('|'));
    };
    QLineEdit *const yh = bill.Head().edtYhMoney, *const jk = bill.Goods().edtJK;
    QLineEdit *const outPrice = goodsEditor.findChild<QLineEdit *>(QStringLiteral("edtOutPrice"));
    QLineEdit *const less = stockView.edtLess;
    ASSERT_TRUE(yh && jk && outPrice && less);
    const Target targets[] = {
        {"grid cell", QStringLiteral("第1行【单价】的内容"),
         [&] {
             bill.strGrid->setCurrentCell(priceCol, 1);
             return bill.strGrid->cellEditor();
         },
         [&] {
             bill.strGrid->commitEditor();   // the cell is left
             QCoreApplication::processEvents();
             return toldOr(number(bill.strGrid->number(priceCol, 1)));
         },
         [&] { return bill.strGrid->cell(amountCol, 1); }},
        {"head box", QStringLiteral("【优惠金额】的内容"), [&] { return yh; },
         [&] {
             LeaveBox(yh);
             return toldOr(number(HeadFields::BoxNumber(yh)));
         },
         [&] { return bill.Head().edtYsMoney->text(); }},
        {"one-key discount", QStringLiteral("【一键打折】的内容"), [&] { return jk; },
         [&] {
             LeaveBox(jk);
             return toldOr(number(bill.strGrid->number(discountCol, 1)));
         },
         [&] { return bill.strGrid->cell(amountCol, 1); }},
        // The editor's own check at its save.
        {"master-data box", QStringLiteral("送货单价"), [&] { return outPrice; },
         [&] {
             if (const auto refusal = goodsEditor.Fields().TypedNumberRefusal())
                 return refusal->second;
             return outPrice->text().isEmpty() ? QString() : number(HeadFields::BoxNumber(outPrice));
         },
         [] { return QString(); }},
        {"stock view quantity", QStringLiteral("【数量小于】的内容"), [&] { return less; },
         [&] {
             LeaveBox(less);
             return toldOr(less->text().isEmpty() ? QString() : number(db::Decimal4::parseTyped(less->text())));
         },
         [] { return QString(); }},
    };

    // What each entry reads of a text keyed, committed by an input method and pasted, in that
    // order ("x": refused, naming the entry; "-": refused as a negative number; empty: nothing).
    struct Case
    {
        const char *text;
        const char *read[5][3];   // by target
    };
    const Case cases[] = {
        // A Chinese comma is a comma: "1,5" is no number, keyed or pasted.
        {"1，5", {{"x", "x", "x"}, {"x", "x", "x"}, {"x", "x", "x"}, {"x", "x", "x"}, {"x", "x", "x"}}},
        // "。" and "．" are the point, in the stock view's quantity too ("1。5" is 1.5, never 15).
        {"1。5", {{"1.5", "1.5", "x"}, {"1.5", "1.5", "x"}, {"1.5", "1.5", "x"}, {"1.5", "1.5", "x"}, {"1.5", "1.5", "x"}}},
        {"２５１．9",
         {{"251.9", "251.9", "x"}, {"251.9", "251.9", "x"}, {"251.9", "251.9", "x"}, {"251.9", "251.9", "x"},
          {"251.9", "251.9", "x"}}},
        // Full-width digits with a comma between groups of three: a thousands separator everywhere.
        {"１，２３４",
         {{"1234", "1234", "x"}, {"1234", "1234", "x"}, {"1234", "1234", "x"}, {"1234", "1234", "x"},
          {"1234", "1234", "x"}}},
        // "－" is the minus where a sign is taken, dropped where none is.
        {"－5", {{"-5", "-5", "x"}, {"-5", "-5", "x"}, {"-5", "-5", "x"}, {"5", "5", "x"}, {"5", "5", "x"}}},
        // A pasted minus reaches the reader: the goods refuse it naming the box.
        {"-5", {{"-5", "-5", "-5"}, {"-5", "-5", "-5"}, {"-5", "-5", "-5"}, {"5", "5", "-"}, {"5", "5", "-5"}}},
        // A blank between keys committed at once drops alone.
        {"5 2", {{"52", "52", "x"}, {"52", "52", "x"}, {"52", "52", "x"}, {"52", "52", "x"}, {"52", "52", "x"}}},
    };
    const char *entries[] = {"keyed", "input method", "pasted"};
    for (size_t t = 0; t < std::size(targets); ++t) {
        for (const Case &c : cases) {
            for (int how = 0; how < 3; ++how) {
                const QString text = QString::fromUtf8(c.text);
                SCOPED_TRACE(QStringLiteral("%1, %2, %3")
                                 .arg(QString::fromLatin1(targets[t].name), QString::fromLatin1(entries[how]), text)
                                 .toStdString());
                lineAsAtFirst(bill);
                const QString figureBefore = targets[t].figure();
                QLineEdit *box = targets[t].open();
                ASSERT_NE(box, nullptr);
                msgs->clear();
                lztest::EnterText(box, text, Entry(how));
                const QString held = box->text();
                const QString read = QString::fromUtf8(c.read[t][how]);
                QString wanted = read;
                if (read == QLatin1String("x"))
                    wanted = db::TypedNumberRefusal(targets[t].where, held);
                else if (read == QLatin1String("-"))
                    wanted = targets[t].where + QStringLiteral("“%1”不能为负数。").arg(held);
                EXPECT_EQ(targets[t].verdict(), wanted);
                if (read == QLatin1String("x")) {
                    EXPECT_EQ(targets[t].figure(), figureBefore);   // a refused text moves no figure
                }
            }
        }
    }
}

// A one-key discount of "0,8" is no factor: the lines keep the discount they had (the bill is not
// shown at 0.00 for the "0" typed first), and a save names the box, not a line's discount cell;
// leaving the box afterwards does not say it twice.
TEST_F(NumberEntryTest, AOneKeyDiscountThatIsNoNumberLeavesTheLinesAndNamesItself)
{
    lztest::Probe<TfrmCKJHBill> bill;
    bill.AddRecord();
    bill.edtEmp->setText(QStringLiteral("李四"));
    bill.findChild<QComboBox *>(QStringLiteral("cbbStock"))->setCurrentText(QStringLiteral("主仓"));
    bill.Head().edtCustom->setText(QStringLiteral("S1)供应商一"));
    lineAsAtFirst(bill);
    const int discountCol = bill.ColumnOfField(QStringLiteral("JK"));
    const int amountCol = bill.ColumnOfField(QStringLiteral("SPMONEY"));
    lztest::EnterText(bill.Goods().edtJK, QStringLiteral("0,8"));
    EXPECT_EQ(bill.strGrid->number(discountCol, 1), dec("1"));
    EXPECT_EQ(bill.strGrid->cell(amountCol, 1), QStringLiteral("10.00"));
    EXPECT_EQ(bill.Head().edtYsMoney->text(), QStringLiteral("10.00"));
    msgs->clear();
    EXPECT_EQ(bill.RunSaveFlow(), TfrmBaseBillForm::SaveResult::Invalid);
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("【一键打折】的内容“0,8”不是有效的数字。")});
    LeaveBox(bill.Goods().edtJK);
    EXPECT_EQ(msgs->texts().size(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BUSBILL")), 0);
}

// What an input method commits to a cell whose editor is closed (after Esc; after Enter in an
// order, which moves nothing) opens the editor and is its first keys, exactly as those keys
// typed, in every grid that edits numbers: a Chinese "。" then 8 is 0.8 where 8 was read, "２５"
// is 25 where 5 was, and "5 2" committed at once is 52 where nothing was. A text cell keeps the
// Chinese committed to it, whether it came at once or after a composition. Every commit goes
// where an input method sends it: to the focus object, the grid while its editor is closed.
TEST_F(NumberEntryTest, ACommitToACellWhoseEditorIsClosedIsItsFirstKeys)
{
    auto sendKey = [](int key, const QString &text) {
        QKeyEvent k(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(QGuiApplication::focusObject(), &k);
    };
    // A grid with a number cell and a text cell of its first line: how the operator leaves the
    // cell's editor closed, and what the number cell holds once the cell is left.
    struct Grid
    {
        const char *name;
        QWidget *window;
        QAbstractItemView *view;
        std::function<void()> chooseNumberCell, chooseTextCell;
        int closeKey;
        std::function<QString()> number;
        std::function<QString()> amount;   // the line's amount, where the number moves it
    };
    std::vector<Grid> grids;
    std::vector<std::unique_ptr<QWidget>> windows;
    // A bill editor with its first line's goods and the number cell holding 1.
    auto bill = [&](const char *name, TfrmBaseBillForm *e, const char *field, int closeKey) {
        windows.emplace_back(e);
        e->AddRecord();
        const int col = e->ColumnOfField(QString::fromLatin1(field));
        const int code = e->ColumnOfField(QStringLiteral("SPCODE"));
        Grid g{name, e, e->strGrid,
               [e, col] {
                   e->strGrid->commitEditor();
                   e->Goods().WriteLineValues(1, {{QStringLiteral("SPCODE"), QStringLiteral("G1")},
                                                  {QStringLiteral("SPNAME"), QStringLiteral("品名G1")}});
                   e->strGrid->setNumber(col, 1, db::Decimal4::fromInt(1));
                   e->strGrid->setCurrentCell(col, 1);
               },
               [e, code] { e->strGrid->setCurrentCell(code, 1); },
               closeKey,
               [e, col] {
                   e->strGrid->commitEditor();
                   QCoreApplication::processEvents();
                   const auto n = e->strGrid->number(col, 1);
                   return n ? n->toString() : QString();
               },
               {}};
        grids.push_back(g);
        return e;
    };
    // The trade editors: a receipt's discount, its line 10 at 1.
    auto trade = [&](const char *name, TfrmBaseBillForm *e, int closeKey) {
        bill(name, e, "JK", closeKey);
        Grid &g = grids.back();
        const int amountCol = e->ColumnOfField(QStringLiteral("SPMONEY"));
        g.chooseNumberCell = [this, e] {
            lineAsAtFirst(*e);
            e->strGrid->setCurrentCell(e->ColumnOfField(QStringLiteral("JK")), 1);
        };
        g.amount = [e, amountCol] { return e->strGrid->cell(amountCol, 1); };
    };
    trade("purchase receipt after Esc", new lztest::Probe<TfrmCKJHBill>, Qt::Key_Escape);
    trade("customer order after Enter", new lztest::Probe<TfrmSXCHDBill>, Qt::Key_Return);
    bill("production after Esc", new lztest::Probe<TfrmSCRKBill>, "SPQTY", Qt::Key_Escape);
    bill("assembly after Esc", new lztest::Probe<TfrmSpZZBill>, "SPQTY", Qt::Key_Escape);
    bill("stocktaking after Esc", new lztest::Probe<TfrmKCPDBill>, "SPPDQTY", Qt::Key_Escape);
    // The label window: the price of goods G1 (9), and its name.
    auto *labels = new TfrmPrintBarCode;
    windows.emplace_back(labels);
    lztest::AddLabelGoods(*labels);
    QAbstractItemView *const labelGrid = labels->DBGrid;
    QAbstractItemModel *const labelList = labelGrid->model();
    ASSERT_EQ(labelList->headerData(7, Qt::Horizontal).toString(), QStringLiteral("送货单价"));
    auto chooseLabelCell = [labelGrid, labelList](int column) {
        labelGrid->setCurrentIndex(labelList->index(0, column));
        if (!labelGrid->indexWidget(labelGrid->currentIndex()))
            labelGrid->edit(labelGrid->currentIndex());
    };
    grids.push_back({"label price", labels, labelGrid, [=] { chooseLabelCell(7); }, [=] { chooseLabelCell(1); },
                     Qt::Key_Escape,
                     [=] {
                         QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                         QApplication::sendEvent(QApplication::focusWidget(), &enter);
                         QCoreApplication::processEvents();   // the view commits on Enter once the key is done
                         return labelList->index(0, 7).data(Qt::EditRole).toString();
                     },
                     {}});

    // What is entered while the chosen cell's editor is closed, and what the cell reads after.
    enum How { Commit, Compose, Key };
    struct Entry
    {
        How how;
        const char *text;
    };
    const struct
    {
        bool textCell;
        std::vector<Entry> entries;
        const char *read;     // the number stored, or the text cell's editor
        const char *amount;   // the trade line's amount
    } cases[] = {
        {false, {{Commit, "。"}, {Key, "8"}}, "0.8", "8.00"},
        {false, {{Commit, "２５"}}, "25", "250.00"},
        {false, {{Commit, "5 2"}}, "52", "520.00"},
        {true, {{Commit, "螺丝"}}, "螺丝", nullptr},
        {true, {{Compose, "luosi"}, {Commit, "螺丝"}}, "螺丝", nullptr},
    };
    for (const Grid &g : grids) {
        g.window->show();
        QApplication::setActiveWindow(g.window);
        QCoreApplication::processEvents();
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(g.name) + ": " + c.entries.back().text);
            (c.textCell ? g.chooseTextCell : g.chooseNumberCell)();
            ASSERT_TRUE(qobject_cast<QLineEdit *>(QGuiApplication::focusObject())) << "the cell's editor is open";
            // Enter in a goods cell looks its goods up: Esc leaves it.
            sendKey(c.textCell ? int(Qt::Key_Escape) : g.closeKey, QString());
            ASSERT_EQ(QGuiApplication::focusObject(), g.view) << "the cell's editor is closed";
            for (const Entry &e : c.entries) {
                const QString text = QString::fromUtf8(e.text);
                if (e.how == Key) {
                    sendKey(Qt::Key_0 + (text.front().unicode() - '0'), text);
                    continue;
                }
                QInputMethodEvent im(e.how == Compose ? text : QString(), {});
                if (e.how == Commit)
                    im.setCommitString(text);
                QApplication::sendEvent(QGuiApplication::focusObject(), &im);
            }
            if (c.textCell) {
                auto *editor = qobject_cast<QLineEdit *>(g.view->indexWidget(g.view->currentIndex()));
                ASSERT_NE(editor, nullptr);
                EXPECT_EQ(editor->text(), QString::fromUtf8(c.read));
                sendKey(Qt::Key_Escape, QString());   // left as it was
                continue;
            }
            EXPECT_EQ(g.number(), QString::fromUtf8(c.read));
            if (g.amount) {
                EXPECT_EQ(g.amount(), QString::fromUtf8(c.amount));
            }
        }
        g.window->hide();
    }
}
