// The line arithmetic of the bill editors: exact, rounded half to even at four places.
#include "core/rules/GoodsLines.h"

#include <gtest/gtest.h>

namespace {

using db::Decimal4;

Decimal4 D(const char *s)
{
    return Decimal4::fromString(QString::fromLatin1(s));
}

TEST(GoodsArithmetic, LineFiguresAsATableOfCases)
{
    struct Case
    {
        const char *what;
        const char *price, *discount, *qty;
        const char *discounted, *amount;
    };
    const Case cases[] = {
        {"plain", "12.5", "1", "4", "12.5", "50"},
        {"discount 0.8", "9.99", "0.8", "3", "7.992", "23.976"},
        // 12.34 x 0.333 = 4.10922 rounds to 4.1092; the amount is that price times the quantity.
        {"discount 0.333", "12.34", "0.333", "7", "4.1092", "28.7644"},
        {"zero quantity", "5", "1", "0", "5", "0"},
        {"negative quantity (a return)", "2.5", "1", "-2", "2.5", "-5"},
        // 0.00005 is a tie between 0.0000 and 0.0001: half to even gives 0.0000.
        {"tie to even", "0.0001", "0.5", "1", "0", "0"},
        {"tie to even, odd side", "0.0003", "0.5", "1", "0.0002", "0.0002"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Decimal4 discounted = goods::DiscountedPrice(D(c.price), D(c.discount));
        EXPECT_EQ(discounted, D(c.discounted));
        EXPECT_EQ(goods::LineAmount(discounted, D(c.qty)), D(c.amount));
    }
}

TEST(GoodsArithmetic, AnAmountTypedBackToAPrice)
{
    EXPECT_EQ(goods::PriceFromAmount(D("50"), D("4")), D("12.5"));
    // 10 / 3 = 3.33333... rounds to 3.3333; the amount stays what was typed.
    EXPECT_EQ(goods::PriceFromAmount(D("10"), D("3")), D("3.3333"));
    EXPECT_EQ(goods::PriceFromAmount(D("-7"), D("2")), D("-3.5"));
    // A zero quantity gives no price (the editor makes the quantity 1 first).
    EXPECT_FALSE(goods::PriceFromAmount(D("50"), D("0")).has_value());
}

// Discount lines forward and back from a typed amount, and the amount due of a bill, with the
// worked examples of the purchase receipt and purchase order editors. The figures are exact: the
// discount 0.8 stays 0.8 and 0.333 gives 3.33 whatever a mask would show.
TEST(GoodsArithmetic, DiscountLinesAndTheAmountDueAsOneTable)
{
    enum Way { Forward, FromAmount, Due };
    struct Case
    {
        const char *what;
        Way way;
        // Forward: price, qty, discount. FromAmount: amount, qty, discount. Due: total, discount.
        const char *a, *b, *c;
        // The line's price, quantity, discount, price after discount, amount (Due: the amount due in e).
        const char *price, *qty, *discount, *discounted, *amount;
    };
    const Case cases[] = {
        {"10 x 0.8 x 3", Forward, "10", "3", "0.8", "10", "3", "0.8", "8", "24"},
        {"0.333 on 10, three of them", Forward, "10", "3", "0.333", "10", "3", "0.333", "3.33", "9.99"},
        {"no discount", Forward, "12.5", "4", "1", "12.5", "4", "1", "12.5", "50"},
        {"amount 50 over 4", FromAmount, "50", "4", "1", "12.5", "4", "1", "12.5", "50"},
        {"amount 50, quantity 0 becomes 1", FromAmount, "50", "0", "1", "50", "1", "1", "50", "50"},
        {"amount 30, quantity and discount 0 become 1", FromAmount, "30", "0", "0", "30", "1", "1", "30", "30"},
        {"amount 100 over 4 at 0.8", FromAmount, "100", "4", "0.8", "31.25", "4", "0.8", "25", "100"},
        {"amount 0 on quantity 0", FromAmount, "0", "0", "0.8", "0", "1", "0.8", "0", "0"},
        {"amount 10 over 3", FromAmount, "10", "3", "1", "3.3333", "3", "1", "3.3333", "10"},
        {"24 less 4", Due, "24", "4", nullptr, nullptr, nullptr, nullptr, nullptr, "20"},
        // An order may grant more than its total: nothing refuses a negative amount due.
        {"order: 10 less 15", Due, "10", "15", nullptr, nullptr, nullptr, nullptr, nullptr, "-5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.way == Due) {
            EXPECT_EQ(goods::AmountDue(D(c.a), D(c.b)), D(c.amount));
            continue;
        }
        const goods::LineFigures f = c.way == Forward ? goods::FiguresForward(D(c.a), D(c.b), D(c.c))
                                                      : goods::FiguresFromAmount(D(c.a), D(c.b), D(c.c));
        EXPECT_EQ(f.price, D(c.price));
        EXPECT_EQ(f.qty, D(c.qty));
        EXPECT_EQ(f.discount, D(c.discount));
        EXPECT_EQ(f.discounted, D(c.discounted));
        EXPECT_EQ(f.amount, D(c.amount));
    }
}

TEST(GoodsArithmetic, TotalsAreExactAndOverflowIsReported)
{
    goods::LineTotals t;
    t.add(D("2.5"), D("10.0001"));
    t.add(D("0.5"), D("0.0002"));
    t.add(D("-1"), D("-3"));
    EXPECT_EQ(t.qty, D("2"));
    EXPECT_EQ(t.money, D("7.0003"));
    goods::LineTotals big;
    big.add(D("1"), Decimal4::fromRaw(INT64_MAX));
    EXPECT_THROW(big.add(D("1"), D("0.0001")), std::overflow_error);
    EXPECT_THROW(goods::LineAmount(D("100000000000000"), D("100000000")), std::overflow_error);
}

} // namespace
