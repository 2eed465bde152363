// The product's cost from its lines: the sum over the quantity, rounded half up to the price
// format like every price derived on a bill; a quantity of 0 refused with its message.
#include "production/rules/ProductCost.h"

#include "support/rules/Values.h"

#include <gtest/gtest.h>

using lztest::D;

TEST(ProductCost, IsTheLinesSumOverTheQuantityAndRefusesNoQuantity)
{
    const goods::LinePlaces cents{2, 2}, four{4, 4};
    EXPECT_EQ(production::CostFromLines(D("100"), D("2"), cents).price, D("50"));
    EXPECT_EQ(production::CostFromLines(D("100"), D("2"), cents).money, D("100"));
    EXPECT_EQ(production::CostFromLines(D("10"), D("3"), cents).price, D("3.33"));
    EXPECT_EQ(production::CostFromLines(D("10"), D("3"), four).price, D("3.3333"));
    // 0.125 and 0.00005 are ties: half up.
    EXPECT_EQ(production::CostFromLines(D("0.25"), D("2"), cents).price, D("0.13"));
    EXPECT_EQ(production::CostFromLines(D("0.0001"), D("2"), four).price, D("0.0001"));
    EXPECT_EQ(production::CostFromLines(D("-7"), D("-2"), cents).price, D("3.5"));
    try {
        production::CostFromLines(D("5"), D("0"), cents);
        ADD_FAILURE() << "divided by 0";
    } catch (const production::ZeroProductQuantity &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), production::ZeroProductQuantityText());
    }
}
