// The background totals of a list searched again and again in quick succession (审核, 打印, 去审,
// 刷新): every new search cancels the count of the one before, whatever point that count has
// reached, and the count of the latest search is delivered, never a failure. On the account set
// itself and through a server, where a cancel travels to the server beside the next statement.
#include "support/DmFixture.h"
#include "support/rules/FbServer.h"

#include "core/BackgroundTotals.h"

#include <QElapsedTimer>
#include <optional>

namespace {

void quickSearches(const db::ConnectParams &where)
{
    // A count that takes a moment: every pair of rows of a system table.
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM RDB$TYPES A CROSS JOIN RDB$TYPES B");
    db::Connection c;
    c.open(where);
    const int64_t n = c.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$TYPES")).asInt();
    c.close();
    const db::Decimal4 pairs = db::Decimal4::fromInt(n * n);

    BackgroundTotals totals;
    QStringList failures;
    std::optional<db::Decimal4> last;
    QObject::connect(&totals, &BackgroundTotals::failed, [&](const QString &why) { failures << why; });
    QObject::connect(&totals, &BackgroundTotals::ready,
                     [&](const BackgroundTotals::Totals &t) { last = t.value(QStringLiteral("N")); });
    const auto search = [&] { totals.start(where, sql, {}, {QStringLiteral("N")}); };

    // How long one count takes on this machine (the connection already open), so that the next
    // search comes at every point of the count before it, its very end above all.
    search();
    ASSERT_TRUE(totals.wait(120000));
    QElapsedTimer one;
    one.start();
    search();
    ASSERT_TRUE(totals.wait(120000));
    const qint64 span = one.nsecsElapsed();

    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        last.reset();
        search();
        // From a third of the count to a little past its end.
        const qint64 at = span / 3 + span * (i % 100) / 120;
        QElapsedTimer spin;
        spin.start();
        while (spin.nsecsElapsed() < at) {
        }
        search();
        ASSERT_TRUE(totals.wait(120000));
        ASSERT_EQ(failures, QStringList());
        ASSERT_TRUE(last.has_value());
        EXPECT_EQ(*last, pairs);
    }
}

} // namespace

TEST_F(DmTest, QuickSearchesNeverFailTheTotalsOfTheLatest)
{
    connect();
    quickSearches(tdm->fdCon.params());
}

TEST(BackgroundTotalsLan, QuickSearchesNeverFailTheTotalsOfTheLatest)
{
    QString why;
    auto server = lztest::TryStartServer(&why);
    if (!server)
        GTEST_SKIP() << why.toStdString();
    const db::ConnectParams p = lztest::CreateServedDatabase(*server, QStringLiteral("TOTALS"));
    quickSearches(p);
}
