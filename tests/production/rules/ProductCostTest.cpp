// The product's cost from its lines: the sum over the quantity, rounded half to even at four
// places; a quantity of 0 refused with its message.
#include "production/rules/ProductCost.h"

#include <gtest/gtest.h>

using db::Decimal4;

TEST(ProductCost, IsTheLinesSumOverTheQuantityAndRefusesNoQuantity)
{
    const auto D = [](const char *s) { return Decimal4::fromString(QString::fromLatin1(s)); };
    EXPECT_EQ(production::CostFromLines(D("100"), D("2")).price, D("50"));
    EXPECT_EQ(production::CostFromLines(D("100"), D("2")).money, D("100"));
    EXPECT_EQ(production::CostFromLines(D("10"), D("3")).price, D("3.3333"));
    // 0.00005 is a tie: the even last digit.
    EXPECT_EQ(production::CostFromLines(D("0.0001"), D("2")).price, D("0"));
    EXPECT_EQ(production::CostFromLines(D("0.0003"), D("2")).price, D("0.0002"));
    EXPECT_EQ(production::CostFromLines(D("-7"), D("-2")).price, D("3.5"));
    try {
        production::CostFromLines(D("5"), D("0"));
        ADD_FAILURE() << "divided by 0";
    } catch (const production::ZeroProductQuantity &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), production::ZeroProductQuantityText());
    }
}
