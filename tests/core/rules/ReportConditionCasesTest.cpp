// The report panel's filters as the database sees them: one statement over the delivery lines of
// the trade book, run with each case of the panel, counting what comes back. Values that look like
// SQL or patterns stay values; a period that ends before it begins is simply empty.
#include "core/rules/ReportConditions.h"
#include "core/rules/LineReports.h"
#include "support/rules/TestEnv.h"
#include "support/rules/TradeReportFixture.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>

namespace {

using namespace reports;

class ReportConditionCases : public ::testing::Test
{
protected:
    void SetUp() override
    {
        params.database = app.makeAccountSet(QStringLiteral("CONDITIONS"));
        conn.open(params);
        tradereports::FillTradeReportFixture(conn);
    }

    // Lines of sales deliveries with the panel's filters: partner (as shown), goods name, category,
    // warehouse.
    static ReportStatement statement()
    {
        ReportStatement s;
        s.select = QStringLiteral("select a.BILLCODE, b.SH from BUSBILL a join BUSBILL_2 b on b.BILLCODE=a.BILLCODE "
                                  "left join ZLSPINFO c on c.SPCODE=b.SPCODE");
        s.where = QStringLiteral("a.BILLTYPE='XS'");
        s.query.periodColumn = QStringLiteral("a.dDate");
        s.query.auditColumn = QStringLiteral("a.ISSH");
        s.query.filters = {filters::Partner(QStringLiteral("客户名称")), filters::Goods()[1], filters::Category(),
                           filters::Warehouse()};
        return s;
    }

    int rows(const ReportInput &in)
    {
        const BuiltStatement b = BuildStatement(statement(), in);
        db::Query q(conn, b.sql);
        for (const auto &[name, value] : b.params)
            q.setParam(name, value);
        q.open();
        return q.recordCount();
    }

    lztest::TempAppDir app;
    db::ConnectParams params;
    db::Connection conn;
};

TEST_F(ReportConditionCases, EachPanelValueSelectsWhatItSaysAndNothingElse)
{
    enum { Partner, GoodsName, Category, Warehouse };
    struct Case
    {
        const char *name;
        int filter;     // -1: nothing ticked
        QString text;
        QList<int> categoryIds;
        int expected;   // delivery lines of March 2026, drafts and audited
    };
    // March deliveries: XS.1 (1 line), XS.2 (2), XS.3 (1, draft), XS.6 (2) = 6 lines.
    const Case cases[] = {
        {"nothing ticked", -1, {}, {}, 6},
        {"an apostrophe in a partner name", Partner, "客户'乙", {}, 2},
        {"a partner name is compared as shown, untrimmed", Partner, " 客户甲", {}, 0},
        {"the same name without the space", Partner, "客户甲", {}, 4},
        {"an exact goods name", GoodsName, "可乐", {}, 2},
        {"a pattern character is no pattern", GoodsName, "可%", {}, 0},
        {"an underscore neither", GoodsName, "可_", {}, 0},
        {"SQL in a value stays a value", GoodsName, "x' OR '1'='1", {}, 0},
        // 901 and below it 902: G2 (901) on XS.2, G1 (902) on XS.1 and XS.3.
        {"a category and its sub-categories", Category, "901)食品", {901, 902}, 3},
        {"the sub-category alone", Category, "902)饮料", {902}, 2},
        {"a trimmed warehouse", Warehouse, " 主仓 ", {}, 6},
    };
    for (const Case &c : cases) {
        ReportInput in;
        in.begin = QDate(2026, 3, 1);
        in.end = QDate(2026, 3, 31);
        in.audit = AuditChoice::All;
        in.values = QList<FilterValue>(statement().query.filters.size());
        if (c.filter >= 0)
            in.values[c.filter] = FilterValue{true, c.text, c.categoryIds};
        EXPECT_EQ(rows(in), c.expected) << c.name;
    }
    // The subtree the panel adds to a picked category comes from the class table.
    EXPECT_EQ(CategorySubtree(conn, QStringLiteral("ZLSPCLASS"), 901), (QList<int>{901, 902}));
}

TEST_F(ReportConditionCases, APeriodEndingBeforeItBeginsIsEmptyAndATypedCategoryChangesNothing)
{
    ReportInput in;
    in.begin = QDate(2026, 3, 31);
    in.end = QDate(2026, 3, 1);
    in.audit = AuditChoice::All;
    in.values = QList<FilterValue>(statement().query.filters.size());
    EXPECT_EQ(rows(in), 0);

    // A category text typed instead of picked has no id: the panel refuses it before any
    // statement runs, and the set is as it was.
    in.begin = QDate(2026, 3, 1);
    in.end = QDate(2026, 3, 31);
    in.values[2] = FilterValue{true, QStringLiteral("0 OR 1=1)x")};
    EXPECT_THROW(rows(in), ReportInputError);
    in.values[2] = FilterValue{true, QStringLiteral("0)x OR 1=1")};
    EXPECT_EQ(rows(in), 0);  // the category 0 does not exist: nothing, not everything
    in.values[2] = FilterValue{};
    EXPECT_EQ(rows(in), 6);
}

} // namespace
