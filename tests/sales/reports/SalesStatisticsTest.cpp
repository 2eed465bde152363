// The sales statistics on the book of trade bills, figures worked out by hand from the book:
// deliveries and sales returns side by side per customer, handler and goods, customer orders per
// customer and goods; drafts, audited and all; a customer name with an apostrophe, a category
// with its sub-category; goods renamed (one row, the current name, whatever name each line
// carries) and goods whose record is gone (still counted).
#include "trade/reports/TradeStatisticsCase.h"
#include "sales/rules/SalesStatistics.h"

using namespace trade::stats;
using reports::AuditChoice;
using tradestats::TradeStatisticsCase;

namespace {

class SalesStatisticsTest : public TradeStatisticsCase
{
protected:
    const PairReport pair = sales::stats::DeliveriesAndReturns();
    const Statement st = PairStatement(pair);

    QStringList rows(PairGrouping g, const reports::ReportInput &in)
    {
        QStringList shown;
        if (g == PairGrouping::ByPartner)
            shown << QStringLiteral("客户编码") << QStringLiteral("客户名称");
        else if (g == PairGrouping::ByHandler)
            shown << QStringLiteral("经手人");
        shown << QStringLiteral("商品编码")
              << (g == PairGrouping::ByPartner ? QStringLiteral("货品名称") : QStringLiteral("商品名称"));
        return run(st, int(g), in, PairColumns(pair, g), shown + pair.sumTitles);
    }
};

TEST_F(SalesStatisticsTest, DeliveriesAndReturnsSideBySidePerCustomerHandlerAndGoods)
{
    // Audited in March: XS.1 C1 G1 3/30.00, XS.2 C2 G2 4/80.00 and G3 1/50.00, XS.6 C1 G4 2/18.00 as
    // "旧茶叶" + 1/9.00 as "新茶叶" = 3/27.00 in one row; XT.1 C1 G1 1/10.00 returned.
    EXPECT_EQ(rows(PairGrouping::ByPartner, input(st)),
              (QStringList{"C1 客户甲 G1 可乐 3 30 1 10", "C1 客户甲 G4 新茶叶 3 27 0 0", "C2 客户'乙 G2 饼干 4 80 0 0",
                           "C2 客户'乙 G3 旧货 1 50 0 0"}));
    EXPECT_EQ(rows(PairGrouping::ByHandler, input(st)),
              (QStringList{"张三 G1 可乐 3 30 1 10", "张三 G4 新茶叶 3 27 0 0", "李四 G2 饼干 4 80 0 0",
                           "李四 G3 旧货 1 50 0 0"}));
    EXPECT_EQ(rows(PairGrouping::ByGoods, input(st)),
              (QStringList{"G1 可乐 3 30 1 10", "G2 饼干 4 80 0 0", "G3 旧货 1 50 0 0", "G4 新茶叶 3 27 0 0"}));
    // Drafts: XS.3 C1 G1 1/10.00, XT.2 C2 G2 1/20.00 returned.
    EXPECT_EQ(rows(PairGrouping::ByPartner, input(st, AuditChoice::NotAudited)),
              (QStringList{"C1 客户甲 G1 可乐 1 10 0 0", "C2 客户'乙 G2 饼干 0 0 1 20"}));
    // Both; XS.4 (April) and XS.5 (December 2025) stay out.
    EXPECT_EQ(rows(PairGrouping::ByPartner, input(st, AuditChoice::All)),
              (QStringList{"C1 客户甲 G1 可乐 4 40 1 10", "C1 客户甲 G4 新茶叶 3 27 0 0", "C2 客户'乙 G2 饼干 4 80 1 20",
                           "C2 客户'乙 G3 旧货 1 50 0 0"}));
    // The customer with the apostrophe, as the picker gives it.
    EXPECT_EQ(rows(PairGrouping::ByGoods, input(st, AuditChoice::Audited, {{"btnUnit", "客户'乙"}})),
              (QStringList{"G2 饼干 4 80 0 0", "G3 旧货 1 50 0 0"}));
    // Category 901 with 902 below it: G1 (902) and G2 (901).
    EXPECT_EQ(rows(PairGrouping::ByPartner, input(st, AuditChoice::Audited, {{"btnClass", "901)食品"}}, {901, 902})),
              (QStringList{"C1 客户甲 G1 可乐 3 30 1 10", "C2 客户'乙 G2 饼干 4 80 0 0"}));
}

TEST_F(SalesStatisticsTest, CustomerOrdersPerCustomerAndGoods)
{
    const OrderReport orders = sales::stats::CustomerOrders();
    const Statement os = OrderStatement(orders);
    const QStringList shown{"客户编码", "客户名称", "商品编码", "商品名称", "订货数量", "订货金额", "已发货数量"};
    auto rowsOf = [&](const reports::ReportInput &in) { return run(os, 0, in, OrderColumns(orders), shown); };
    // XD.1 audited: G1 5/50.00, 3 delivered; purchase orders never appear.
    EXPECT_EQ(rowsOf(input(os)), QStringList{"C1 客户甲 G1 可乐 5 50 3"});
    EXPECT_EQ(rowsOf(input(os, AuditChoice::NotAudited)), QStringList{"C2 客户'乙 G2 饼干 2 40 0"});
    EXPECT_EQ(rowsOf(input(os, AuditChoice::All)),
              (QStringList{"C1 客户甲 G1 可乐 5 50 3", "C2 客户'乙 G2 饼干 2 40 0"}));
    EXPECT_EQ(rowsOf(input(os, AuditChoice::All, {{"btnUnit", "客户'乙"}})), QStringList{"C2 客户'乙 G2 饼干 2 40 0"});
    EXPECT_TRUE(rowsOf(input(os, AuditChoice::All, {{"btnClass", "903)杂货"}}, {903})).isEmpty());
    // The customer is picked, never typed.
    EXPECT_FALSE(os.query.filters.at(0).typing);
}

} // namespace
