// The price-history tool as the bill editors use it: the current month's prices of one goods
// with one partner and bill kind, a wider period on "查询", the chosen price as exact text, and
// the query closed whatever happens.
#include "AccountsFixture.h"

#include "core/Common.h"
#include "masterdata/Unit_QueryPrice.h"
#include "platform/ui/DataGrid.h"

#include <QDateEdit>
#include <QPushButton>

using namespace masterdata;

namespace {

// Replaces the modal loop with a callback, so a test can drive the real dialog's widgets
// synchronously while QueryRecentPrice is still waiting in ShowModal.
class ScriptedQueryPrice : public TfrmQueryPrice
{
public:
    std::function<void(ScriptedQueryPrice &)> script;
    int ShowModal() override
    {
        if (script)
            script(*this);
        // The result is 0 even when the script has chosen a price, and the tests still get that
        // price back, so the choice does not travel through this value.
        return 0;
    }
};

class QueryPriceTest : public AccountsTest
{
protected:
    void SetUp() override
    {
        AccountsTest::SetUp();
        // Dates hang on today because the dialog opens on the current month. Run on 15 May,
        // thisMonth is 1 May and longAgo 1 February; adding one day to the first never leaves the
        // month.
        const QDate today = QDate::currentDate();
        thisMonth = QDate(today.year(), today.month(), 1);
        longAgo = thisMonth.addMonths(-3);
        bill("XS1", "XS", thisMonth, "K1", "G1", "12.3456");
        bill("XS2", "XS", thisMonth.addDays(1), "K1", "G1", "13");
        // This row and the next two each differ from XS1 in a single filter field, so a condition
        // missing from the query would show up as one extra code.
        bill("XS3", "XS", thisMonth, "K2", "G1", "99");     // another partner
        bill("XS4", "XS", thisMonth, "K1", "G2", "98");     // another goods
        bill("XT1", "XT", thisMonth, "K1", "G1", "97");     // another kind
        bill("XS0", "XS", longAgo, "K1", "G1", "11.5");     // an older bill
        // Matches XS1 in kind, goods and partner but lives in the order tables, so its code in a
        // result tells which pair of tables was read.
        exec("INSERT INTO DBILL (BILLCODE, BILLTYPE, DDATE, BILLMAN, CUSCODE) VALUES ('DD1', 'XS', :d, '李四', 'K1')",
             {{"d", thisMonth}});
        exec("INSERT INTO DBILL_2 (BILLCODE, SH, SPCODE, SPPRICE) VALUES ('DD1', 1, 'G1', 14)");
    }
    void bill(const QString &code, const QString &type, const QDate &day, const QString &cus, const QString &sp,
              const QString &price)
    {
        exec("INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, BILLMAN, CUSCODE) VALUES (:c, :t, :d, '张三', :k)",
             {{"c", code}, {"t", type}, {"d", day}, {"k", cus}});
        exec("INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPPRICE) VALUES (:c, 1, :s, :p)",
             {{"c", code}, {"s", sp}, {"p", db::Decimal4::fromString(price)}});
    }
    // Reads the shared query directly, so it must be open. Sorting keeps the expectations
    // independent of the order in which the query returns its rows.
    QStringList codes()
    {
        QStringList out;
        db::Query &q = dm->fdQueryPrice;
        for (int r = 0; r < q.recordCount(); ++r)
            out << q.value(r, "BILLCODE").asString();
        out.sort();
        return out;
    }
    // Builds the dialog factory for QueryRecentPrice. The script is copied into the factory, but
    // what it captures by reference must outlive the call.
    std::function<std::unique_ptr<TfrmQueryPrice>()> scripted(std::function<void(ScriptedQueryPrice &)> script)
    {
        return [script] {
            auto f = std::make_unique<ScriptedQueryPrice>();
            f->script = script;
            return std::unique_ptr<TfrmQueryPrice>(std::move(f));
        };
    }
    QDate thisMonth, longAgo;
};

TEST_F(QueryPriceTest, ShowsThisMonthWidensOnQueryAndReturnsTheChosenPrice)
{
    const PriceQueryFilter f{false, "XS", "G1", "K1"};
    // The expectations inside the script prove nothing if it never runs; the count shows that the
    // dialog was shown exactly once.
    int shown = 0;
    const QString price = QueryRecentPrice(f, scripted([&](ScriptedQueryPrice &w) {
        ++shown;
        EXPECT_EQ(w.windowTitle(), "近期价格比较");
        EXPECT_EQ(w.dt1->date(), thisMonth);
        EXPECT_EQ(w.dt2->date(), GetMonthEnd(thisMonth));
        EXPECT_TRUE(w.FstrPrice.isEmpty());
        EXPECT_EQ(codes(), QStringList({"XS1", "XS2"}));
        EXPECT_EQ(w.DBGridEh1->visibleFields().size(), 4);
        EXPECT_EQ(w.DBGridEh1->columnTitle("SPPRICE"), "单价");

        // The older bill shows once the period reaches back to it.
        w.dt1->setDate(longAgo);
        w.BitBtn1->click();
        EXPECT_EQ(codes(), QStringList({"XS0", "XS1", "XS2"}));
        // The row is found by its code rather than by an assumed position. XS1 is the one with
        // four decimals, so a price rounded on its way back would be noticed.
        ASSERT_TRUE(dm->fdQueryPrice.locate("BILLCODE", QString("XS1")));
        w.DBGridEh1->setCurrentRow(dm->fdQueryPrice.recNo());
        EXPECT_EQ(w.DBGridEh1->cellText(dm->fdQueryPrice.recNo(), "SPPRICE"), "12.3456");   // no digit hidden
        w.BitBtn2->click();
        // Choosing already closes the query, before ShowModal returns; the check after the call
        // covers the state the caller is left with.
        EXPECT_FALSE(dm->fdQueryPrice.isOpen());
    }));
    EXPECT_EQ(shown, 1);
    // The exact price, not the masked one.
    EXPECT_EQ(price, "12.3456");
    EXPECT_FALSE(dm->fdQueryPrice.isOpen());
}

TEST_F(QueryPriceTest, NothingFoundOrNothingChosenGivesNoPrice)
{
    // A partner code with a quote is a plain value, never SQL.
    const PriceQueryFilter f{false, "XS", "G1", "K1' OR '1'='1"};
    const QString price = QueryRecentPrice(f, scripted([&](ScriptedQueryPrice &w) {
        EXPECT_EQ(dm->fdQueryPrice.recordCount(), 0);
        w.DBGridEh1DblClick();
        EXPECT_EQ(msgs->last().msg, "没有数据可选择。");
        EXPECT_EQ(msgs->last().title, "友情提示");
    }));
    EXPECT_EQ(price, "");
    EXPECT_FALSE(dm->fdQueryPrice.isOpen());

    // Closed without a choice.
    EXPECT_EQ(QueryRecentPrice({false, "XS", "G1", "K1"}, scripted([](ScriptedQueryPrice &) {})), "");
}

TEST_F(QueryPriceTest, OrderEditorsReadTheOrderTables)
{
    // The leading true selects the order tables: the other fields are those of the first test, yet
    // only DD1 comes back.
    const QString price = QueryRecentPrice({true, "XS", "G1", "K1"}, scripted([&](ScriptedQueryPrice &w) {
        EXPECT_EQ(codes(), QStringList({"DD1"}));
        w.DBGridEh1->setCurrentRow(0);
        w.DBGridEh1DblClick();
    }));
    EXPECT_EQ(price, "14");
}

TEST_F(QueryPriceTest, AFailureIsReportedAndTheQueryClosed)
{
    // Must come after SetUp has stored its rows and before the call, so that opening the query is
    // what fails. The failure ends in a message and an empty price, not an exception, and the
    // dialog is never shown.
    dm->fdCon.close();   // the connection is lost
    int shown = 0;
    EXPECT_EQ(QueryRecentPrice({true, "XS", "G1", "K1"}, scripted([&](ScriptedQueryPrice &) { ++shown; })), "");
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(msgs->last().msg.startsWith("查询近期价格失败：")) << msgs->last().msg.toStdString();
    EXPECT_FALSE(dm->fdQueryPrice.isOpen());
}

} // namespace
