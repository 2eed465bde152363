// What an input method gives for the keys a number is typed with reaches every kind of number
// entry as those keys, and is then read the strict way: a bill's line cell, a head box of its foot
// (优惠金额), the one-key discount (一键打折), a master-data editor's box (the goods' 送货单价, which
// takes no sign) and a digits-only box (the stock view's 数量小于). Each is driven key by key, by
// an input method's commit and by a paste; the value read is checked, or the refusal that names
// the entry, and a refused text moves no figure.
#include "BillFormFixture.h"

#include "inventory/Unit_ViewStock.h"
#include "masterdata/Unit_ZlSpInput.h"
#include "purchasing/Unit_CKJHBill.h"
#include "support/EditorProbe.h"
#include "support/KeyEntry.h"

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
        bill.Goods().edtJK->clear();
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
        {"digits-only box", QStringLiteral("【数量小于】的内容"), [&] { return less; },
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
        // "。" and "．" are the point; a digits-only box drops it as it drops the point key, and an
        // input method's commit with a key it does not take.
        {"1。5", {{"1.5", "1.5", "x"}, {"1.5", "1.5", "x"}, {"1.5", "1.5", "x"}, {"1.5", "1.5", "x"}, {"15", "", "x"}}},
        {"２５１．9",
         {{"251.9", "251.9", "x"}, {"251.9", "251.9", "x"}, {"251.9", "251.9", "x"}, {"251.9", "251.9", "x"},
          {"2519", "", "x"}}},
        // Full-width digits with a comma between groups of three: a thousands separator everywhere.
        {"１，２３４",
         {{"1234", "1234", "x"}, {"1234", "1234", "x"}, {"1234", "1234", "x"}, {"1234", "1234", "x"},
          {"1234", "1234", "x"}}},
        // "－" is the minus where a sign is taken, dropped where none is.
        {"－5", {{"-5", "-5", "x"}, {"-5", "-5", "x"}, {"-5", "-5", "x"}, {"5", "", "x"}, {"5", "", "x"}}},
        // A pasted minus reaches the reader: the goods refuse it naming the box.
        {"-5", {{"-5", "-5", "-5"}, {"-5", "-5", "-5"}, {"-5", "-5", "-5"}, {"5", "", "-"}, {"5", "", "-5"}}},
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
