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
