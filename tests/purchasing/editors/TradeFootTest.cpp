// The foot of the trade editors with a discount on the whole bill: 合计数量, 合计金额 and the amount
// due (应付金额, 应收金额 = 合计金额 − 优惠金额) count the same lines at the same moment.
#include "TradeEditorFixture.h"

#include "support/KeyEntry.h"

using namespace trade;

// Lines of 10.00 and 6.00 with 1 off the bill owe 15.00. Emptying the second line's quantity takes
// that line out of every figure alike: 10.00 in all, 9.00 due.
TEST_F(TradeEditorTest, EmptyingAQuantityTakesTheLineOutOfTheTotalAndTheAmountDueAlike)
{
    for (BillKindId kind : {BillKindId::JH, BillKindId::JD, BillKindId::XS, BillKindId::XD}) {
        SCOPED_TRACE(bills::KindOf(kind).code.toStdString());
        auto e = newBill(kind);
        e->Goods().FillGridLines(std::vector<goods::LineValues>{
            {{"SPCODE", "G1"}, {"SPNAME", "x"}, {"SPPRICE", D("10")}, {"SPQTY", D("1")}, {"JK", D("1")}},
            {{"SPCODE", "G2"}, {"SPNAME", "y"}, {"SPPRICE", D("6")}, {"SPQTY", D("1")}, {"JK", D("1")}}});
        e->RecalcTotals();
        lztest::EnterText(e->Head().edtYhMoney, QStringLiteral("1"));
        auto foot = [&] {
            return QStringList{e->Head().edtSumQty->text(), e->Head().edtSumMoney->text(),
                               e->Head().edtYsMoney->text()};
        };
        EXPECT_EQ(foot(), (QStringList{QStringLiteral("2"), QStringLiteral("16.00"), QStringLiteral("15.00")}));
        type(*e, "SPQTY", 2, QString());
        EXPECT_EQ(foot(), (QStringList{QStringLiteral("1"), QStringLiteral("10.00"), QStringLiteral("9.00")}));
        // The discount typed again follows the same lines.
        lztest::EnterText(e->Head().edtYhMoney, QStringLiteral("2"));
        EXPECT_EQ(foot(), (QStringList{QStringLiteral("1"), QStringLiteral("10.00"), QStringLiteral("8.00")}));
    }
}
