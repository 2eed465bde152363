// A case of the trade statistics on the book of trade bills (support/rules/TradeReportFixture.h):
// its own account set, the panel's input over March 2026, and a run of a statement that gives
// each row as one text of its columns.
#pragma once

#include "trade/rules/TradeStatistics.h"
#include "support/rules/TestEnv.h"
#include "support/rules/TradeReportFixture.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace tradestats {

class TradeStatisticsCase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.openAccountSet(conn, QStringLiteral("TRADESTATS"));
        tradereports::FillTradeReportFixture(conn);
    }

    // The panel: March 2026 (or the period given), the state, the ticked filters by tick box;
    // a category filter carries the ids of its subtree.
    reports::ReportInput input(const reports::ReportStatement &s,
                               reports::AuditChoice audit = reports::AuditChoice::Audited,
                               const std::vector<std::pair<const char *, QString>> &ticks = {},
                               const QList<int> &categories = {}, QDate begin = QDate(2026, 3, 1),
                               QDate end = QDate(2026, 3, 31))
    {
        reports::ReportInput in;
        in.begin = begin;
        in.end = end;
        in.audit = audit;
        for (const reports::ReportFilter &f : s.query.filters) {
            reports::FilterValue v;
            for (const auto &t : ticks)
                if (f.checkName == QLatin1String(t.first)) {
                    v.on = true;
                    v.text = t.second;
                    if (f.match == reports::FilterMatch::CategoryTree)
                        v.categoryIds = categories;
                }
            in.values << v;
        }
        return in;
    }

    // The rows in the statement's order, each the listed columns joined with " " (numbers without
    // trailing zeros, "-" for NULL). The result's columns must be `all`, in that order.
    QStringList run(const reports::ReportStatement &s, int grouping, const reports::ReportInput &in, const QStringList &all,
                    const QStringList &shown)
    {
        const reports::BuiltStatement b = reports::BuildStatement(s, in, grouping);
        db::Query q(conn, b.sql);
        for (const auto &p : b.params)
            q.setParam(p.first, p.second);
        q.open();
        q.fetchAll();
        EXPECT_EQ(q.fieldCount(), all.size());
        for (int c = 0; c < q.fieldCount() && c < all.size(); ++c)
            EXPECT_EQ(q.fieldDef(c).name, all.at(c));
        QStringList rows;
        for (int r = 0; r < q.recordCount(); ++r) {
            QStringList cells;
            for (const QString &c : shown) {
                const db::Value v = q.value(r, c);
                cells << (v.isNull()                              ? QStringLiteral("-")
                          : v.type() == db::FieldType::Decimal ? v.asDecimal().toString()
                                                               : v.asString().trimmed());
            }
            rows << cells.join(QLatin1Char(' '));
        }
        return rows;
    }

    lztest::TempAppDir app;
    db::Connection conn;
};

} // namespace tradestats
