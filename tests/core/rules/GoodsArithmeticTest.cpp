// The line arithmetic of the bill editors: what is typed is used as typed, every derived figure is
// rounded half up to its column's display format and used further as rounded.
#include "core/rules/GoodsLines.h"
#include "support/rules/Values.h"

#include <gtest/gtest.h>

namespace {

using db::Decimal4;

using lztest::D;

// The default formats: prices and amounts "0.00".
const goods::LinePlaces kCents = goods::PlacesOfMasks(QStringLiteral("0.00"), QStringLiteral("0.00"));

TEST(GoodsArithmetic, PlacesComeFromThePriceAndAmountMasks)
{
    const goods::LinePlaces p = goods::PlacesOfMasks(QStringLiteral("0.000"), QStringLiteral("#,##0.0"));
    EXPECT_EQ(p.price, 3);
    EXPECT_EQ(p.money, 1);
    EXPECT_EQ(kCents.price, 2);
    EXPECT_EQ(kCents.money, 2);
}

TEST(GoodsArithmetic, LineFiguresAsATableOfCases)
{
    struct Case
    {
        const char *what;
        const char *price, *discount, *qty;
        const char *discounted, *amount;
        goods::LinePlaces places;
    };
    const goods::LinePlaces four{4, 4}, mixed{3, 2};
    const Case cases[] = {
        {"plain", "12.5", "1", "4", "12.5", "50", kCents},
        {"discount 0.8", "9.99", "0.8", "3", "7.99", "23.97", kCents},
        // 12.34 x 0.333 = 4.10922 shows 4.11, and 7 of them 28.77, as the line shows it.
        {"discount 0.333", "12.34", "0.333", "7", "4.11", "28.77", kCents},
        {"10.01 at 0.333, three", "10.01", "0.333", "3", "3.33", "9.99", kCents},
        // Half up: 0.125 gives 0.13. The price after a discount of 1 is derived too.
        {"an eighth", "0.125", "1", "1", "0.13", "0.13", kCents},
        {"three places typed, discount 1", "3.333", "1", "3", "3.33", "9.99", kCents},
        {"zero quantity", "5", "1", "0", "5", "0", kCents},
        {"negative quantity (a return)", "2.5", "1", "-2", "2.5", "-5", kCents},
        {"negative half away from zero", "0.125", "1", "-1", "0.13", "-0.13", kCents},
        {"four places: 12.34 x 0.333", "12.34", "0.333", "7", "4.1092", "28.7644", four},
        {"four places: half up", "0.0001", "0.5", "1", "0.0001", "0.0001", four},
        {"price 3, amount 2 places", "12.34", "0.333", "7", "4.109", "28.76", mixed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Decimal4 discounted = goods::DiscountedPrice(D(c.price), D(c.discount), c.places);
        EXPECT_EQ(discounted, D(c.discounted));
        EXPECT_EQ(goods::LineAmount(discounted, D(c.qty), c.places), D(c.amount));
    }
}

// Without a discount nothing stands between price and amount: the amount is the price typed times
// the quantity, rounded once.
TEST(GoodsArithmetic, ALayoutWithoutADiscountRoundsOnlyTheAmount)
{
    const goods::LineFigures f = goods::FiguresForward(D("2.3456"), D("3"), kCents);
    EXPECT_EQ(f.amount, D("7.04"));
    EXPECT_EQ(f.discounted, D("2.3456"));
    EXPECT_EQ(f.price, D("2.3456"));
    EXPECT_EQ(goods::FiguresForward(D("3.333"), D("3"), kCents).amount, D("10"));
}

TEST(GoodsArithmetic, AnAmountTypedBackToAPrice)
{
    EXPECT_EQ(goods::PriceFromAmount(D("50"), D("4"), kCents), D("12.5"));
    // 10 / 3 = 3.333... gives the price 3.33; the amount stays what was typed.
    EXPECT_EQ(goods::PriceFromAmount(D("10"), D("3"), kCents), D("3.33"));
    EXPECT_EQ(goods::PriceFromAmount(D("10"), D("3"), goods::LinePlaces{4, 4}), D("3.3333"));
    EXPECT_EQ(goods::PriceFromAmount(D("-7"), D("2"), kCents), D("-3.5"));
    // A zero quantity gives no price (the editor makes the quantity 1 first).
    EXPECT_FALSE(goods::PriceFromAmount(D("50"), D("0"), kCents).has_value());
}

// Discount lines forward and back from a typed amount, and the amount due of a bill, with the
// worked examples of the purchase receipt and purchase order editors: the discount 0.8 stays 0.8,
// 0.333 on 10 gives 3.33 and three of them 9.99.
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
        // The amount typed stays 10; the price is 3.33.
        {"amount 10 over 3", FromAmount, "10", "3", "1", "3.33", "3", "1", "3.33", "10"},
        // The price comes from the price after discount as rounded: 12.50 / 0.9 = 13.89.
        {"amount 50 over 4 at 0.9", FromAmount, "50", "4", "0.9", "13.89", "4", "0.9", "12.5", "50"},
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
        const goods::LineFigures f = c.way == Forward ? goods::FiguresForward(D(c.a), D(c.b), D(c.c), kCents)
                                                      : goods::FiguresFromAmount(D(c.a), D(c.b), D(c.c), kCents);
        EXPECT_EQ(f.price, D(c.price));
        EXPECT_EQ(f.qty, D(c.qty));
        EXPECT_EQ(f.discount, D(c.discount));
        EXPECT_EQ(f.discounted, D(c.discounted));
        EXPECT_EQ(f.amount, D(c.amount));
    }
}

// The three lines of 0.125 x 1, 0.125 x 1 and 2.5 x 3 show 0.13, 0.13 and 7.50: the bill's total
// is their sum, 7.76, what the lines show.
TEST(GoodsArithmetic, TheTotalIsTheSumOfTheAmountsTheLinesShow)
{
    goods::LineTotals t;
    for (const auto &[price, qty] : {std::pair{"0.125", "1"}, {"0.125", "1"}, {"2.5", "3"}})
        t.add(D(qty), goods::FiguresForward(D(price), D(qty), D("1"), kCents).amount);
    EXPECT_EQ(t.qty, D("5"));
    EXPECT_EQ(t.money, D("7.76"));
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
    EXPECT_THROW(goods::LineAmount(D("100000000000000"), D("100000000"), kCents), std::overflow_error);
}

} // namespace
