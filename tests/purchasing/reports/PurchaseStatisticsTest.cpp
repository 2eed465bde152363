// The purchase statistics on the book of trade bills, figures worked out by hand from the book:
// receipts and returns side by side per supplier, handler and goods, orders per supplier and
// goods; drafts, audited and all; the filters (supplier, handler, goods name and code, category
// with its sub-category, warehouse); goods renamed (one row, the current name) and goods whose
// record is gone (still counted, under the texts of their lines).
#include "trade/reports/TradeStatisticsCase.h"
#include "purchasing/rules/PurchaseStatistics.h"

using namespace purchasing::stats;
using namespace trade::stats;
using reports::AuditChoice;
using tradestats::TradeStatisticsCase;

namespace {

class PurchaseStatisticsTest : public TradeStatisticsCase
{
protected:
    const PairReport pair = PurchaseReceiptsAndReturns();
    const Statement st = PairStatement(pair);

    QStringList rows(PairGrouping g, const reports::ReportInput &in)
    {
        QStringList shown;
        if (g == PairGrouping::ByPartner)
            shown << QStringLiteral("供应商编码") << QStringLiteral("供应商名称");
        else if (g == PairGrouping::ByHandler)
            shown << QStringLiteral("经手人");
        shown << QStringLiteral("商品编码")
              << (g == PairGrouping::ByPartner ? QStringLiteral("货品名称") : QStringLiteral("商品名称"));
        return run(st, int(g), in, PairColumns(pair, g), shown + pair.sumTitles);
    }
};

TEST_F(PurchaseStatisticsTest, ReceiptsAndReturnsSideBySidePerSupplierHandlerAndGoods)
{
    // Audited in March: JH.1 S1 G1 10/100.00 and G4 5/20.00, JH.3 S2 G3 2/30.00, TH.1 S1 G1 2/20.00;
    // G4 once under its current name, G3 (record gone) under its line's "旧货".
    EXPECT_EQ(rows(PairGrouping::ByPartner, input(st)),
              (QStringList{"S1 供应商甲 G1 可乐 10 100 2 20", "S1 供应商甲 G4 新茶叶 5 20 0 0",
                           "S2 供应商乙 G3 旧货 2 30 0 0"}));
    // JH.1 and TH.1 by 张三, JH.3 by 李四.
    EXPECT_EQ(rows(PairGrouping::ByHandler, input(st)),
              (QStringList{"张三 G1 可乐 10 100 2 20", "张三 G4 新茶叶 5 20 0 0", "李四 G3 旧货 2 30 0 0"}));
    EXPECT_EQ(rows(PairGrouping::ByGoods, input(st)),
              (QStringList{"G1 可乐 10 100 2 20", "G3 旧货 2 30 0 0", "G4 新茶叶 5 20 0 0"}));
    // Drafts only: JH.2 S1 G1 3/30.00, TH.2 S2 G2 1/8.00 (only returned: 0 received).
    EXPECT_EQ(rows(PairGrouping::ByPartner, input(st, AuditChoice::NotAudited)),
              (QStringList{"S1 供应商甲 G1 可乐 3 30 0 0", "S2 供应商乙 G2 饼干 0 0 1 8"}));
    // Both: S1 G1 10+3 received for 100+30.
    EXPECT_EQ(rows(PairGrouping::ByPartner, input(st, AuditChoice::All)),
              (QStringList{"S1 供应商甲 G1 可乐 13 130 2 20", "S1 供应商甲 G4 新茶叶 5 20 0 0",
                           "S2 供应商乙 G2 饼干 0 0 1 8", "S2 供应商乙 G3 旧货 2 30 0 0"}));
    // February: JH.4 alone. A start after the end: nothing, and no error.
    EXPECT_EQ(rows(PairGrouping::ByGoods, input(st, AuditChoice::Audited, {}, {}, {2026, 2, 1}, {2026, 2, 28})),
              QStringList{"G1 可乐 1 10 0 0"});
    EXPECT_TRUE(rows(PairGrouping::ByGoods, input(st, AuditChoice::All, {}, {}, {2026, 3, 31}, {2026, 3, 1})).isEmpty());

    // The other goods columns: the record's for G1, the line's for G3.
    const QStringList goods{"商品编码", "商品名称", "规格型号", "单位", "颜色", "品牌", "条形码"};
    EXPECT_EQ(run(st, int(PairGrouping::ByGoods), input(st), PairColumns(pair, PairGrouping::ByGoods), goods),
              (QStringList{"G1 可乐 330ml 瓶 红色 甲牌 6901", "G3 旧货 - 件 - - -", "G4 新茶叶 - 包 - - -"}));
}

TEST_F(PurchaseStatisticsTest, FiltersOfThePanel)
{
    const struct
    {
        const char *what;
        AuditChoice audit;
        std::vector<std::pair<const char *, QString>> ticks;
        QList<int> categories;
        PairGrouping g;
        QStringList expected;
    } cases[] = {
        // Category 901 with 902 below it: G1 (902) and G2 (901); G3 has no record, G4 is in 903.
        {"category subtree", AuditChoice::All, {{"btnClass", "901)食品"}}, {901, 902}, PairGrouping::ByGoods,
         {"G1 可乐 13 130 2 20", "G2 饼干 0 0 1 8"}},
        {"supplier", AuditChoice::Audited, {{"btnUnit", "供应商甲"}}, {}, PairGrouping::ByHandler,
         {"张三 G1 可乐 10 100 2 20", "张三 G4 新茶叶 5 20 0 0"}},
        // 李四: JH.2 G1, JH.3 G3, TH.2 G2.
        {"handler", AuditChoice::All, {{"btnMan", " 李四 "}}, {}, PairGrouping::ByGoods,
         {"G1 可乐 3 30 0 0", "G2 饼干 0 0 1 8", "G3 旧货 2 30 0 0"}},
        // The current name finds every line of the renamed goods; its old name finds none.
        {"current goods name", AuditChoice::Audited, {{"btnSpName", "新茶叶"}}, {}, PairGrouping::ByGoods,
         {"G4 新茶叶 5 20 0 0"}},
        {"old goods name", AuditChoice::Audited, {{"btnSpName", "旧茶叶"}}, {}, PairGrouping::ByGoods, {}},
        {"code of goods whose record is gone", AuditChoice::Audited, {{"btnSpCode", "G3"}}, {}, PairGrouping::ByGoods,
         {"G3 旧货 2 30 0 0"}},
        {"brand", AuditChoice::All, {{"btnPinPai", "甲牌"}}, {}, PairGrouping::ByGoods, {"G1 可乐 13 130 2 20"}},
        // JH.3 is the only bill of 副仓.
        {"warehouse", AuditChoice::All, {{"btnCK", "副仓"}}, {}, PairGrouping::ByPartner, {"S2 供应商乙 G3 旧货 2 30 0 0"}},
        {"ticked but empty", AuditChoice::Audited, {{"btnUnit", "  "}}, {}, PairGrouping::ByGoods,
         {"G1 可乐 10 100 2 20", "G3 旧货 2 30 0 0", "G4 新茶叶 5 20 0 0"}},
        {"supplier and warehouse", AuditChoice::All, {{"btnUnit", "供应商乙"}, {"btnCK", "主仓"}}, {},
         PairGrouping::ByPartner, {"S2 供应商乙 G2 饼干 0 0 1 8"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rows(c.g, input(st, c.audit, c.ticks, c.categories)), c.expected);
    }
}

TEST_F(PurchaseStatisticsTest, OrdersPerSupplierAndGoods)
{
    const OrderReport orders = PurchaseOrders();
    const Statement os = OrderStatement(orders);
    const QStringList shown{"供应商编码", "供应商名称", "商品编码", "商品名称", "订货数量", "订货金额", "已发货数量"};
    auto rowsOf = [&](const reports::ReportInput &in) { return run(os, 0, in, OrderColumns(orders), shown); };
    // JD.1 audited: G1 20/200.00 with 10 arrived, G2 4/32.00 all arrived; customer orders never appear.
    EXPECT_EQ(rowsOf(input(os)), (QStringList{"S1 供应商甲 G1 可乐 20 200 10", "S1 供应商甲 G2 饼干 4 32 4"}));
    // JD.2 is a draft of S2: the same goods from two suppliers are two rows.
    EXPECT_EQ(rowsOf(input(os, AuditChoice::NotAudited)), QStringList{"S2 供应商乙 G2 饼干 6 48 0"});
    EXPECT_EQ(rowsOf(input(os, AuditChoice::All)),
              (QStringList{"S1 供应商甲 G1 可乐 20 200 10", "S1 供应商甲 G2 饼干 4 32 4", "S2 供应商乙 G2 饼干 6 48 0"}));
    EXPECT_EQ(rowsOf(input(os, AuditChoice::All, {{"btnClass", "902)饮料"}}, {902})),
              QStringList{"S1 供应商甲 G1 可乐 20 200 10"});
    // A supplier name as the partner table holds it; with a blank before it, nothing.
    EXPECT_EQ(rowsOf(input(os, AuditChoice::All, {{"btnUnit", "供应商乙"}})), QStringList{"S2 供应商乙 G2 饼干 6 48 0"});
    EXPECT_TRUE(rowsOf(input(os, AuditChoice::All, {{"btnUnit", " 供应商乙"}})).isEmpty());

    // A second audited order of S1 for G1 (3 x 10.00 and 2 x 12.00), arrived quantity empty: one row
    // with the sums of both orders, the empty quantity counting 0.
    conn.execute("INSERT INTO DBILL (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, BILLMAN, CKNAME, ISSH) "
                 "VALUES ('JD.3', 'JH', DATE '2026-03-20', 'S1', '供应商甲', '张三', '主仓', TRUE)");
    conn.execute("INSERT INTO DBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPQTY, SPDHQTY, SPPRICE, SPMONEY) "
                 "VALUES ('JD.3', 1, 'G1', '可乐', 3, NULL, 10, 30)");
    conn.execute("INSERT INTO DBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPQTY, SPDHQTY, SPPRICE, SPMONEY) "
                 "VALUES ('JD.3', 2, 'G1', '可乐', 2, NULL, 12, 24)");
    // A receipt against JD.1 advances its arrived quantity: 10 + 5.
    conn.execute("UPDATE DBILL_2 SET SPDHQTY = 15 WHERE BILLCODE = 'JD.1' AND SH = 1");
    EXPECT_EQ(rowsOf(input(os)), (QStringList{"S1 供应商甲 G1 可乐 25 254 15", "S1 供应商甲 G2 饼干 4 32 4"}));
}

} // namespace
