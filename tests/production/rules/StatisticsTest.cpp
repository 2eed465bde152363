// The material and production statistics on one fixture whose figures are worked out by hand:
// issues and returns side by side and receipts, per department, handler and goods; a department
// renamed after its bills (its new name), one deleted (its id), goods whose record is gone (the
// name their lines carry) and goods renamed (their current name); the period, the audit state and
// the department and category filters, bound as integers.
#include "production/rules/ProductionStatistics.h"

#include "support/rules/TestEnv.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>

using namespace production::stats;

namespace {

struct Line
{
    const char *code;
    const char *qty;
    const char *money;
};

const QDate kFirst(2024, 3, 1);
const QDate kLast(2024, 3, 31);

class ProductionStatisticsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.openAccountSet(conn, QStringLiteral("STATS"));
        conn.execute("INSERT INTO ZLSPCLASS (ID, PARENTID, CLASSNAME) VALUES (10, 0, '五金')");
        conn.execute("INSERT INTO ZLSPCLASS (ID, PARENTID, CLASSNAME) VALUES (11, 10, '螺类')");
        conn.execute("INSERT INTO ZLSPCLASS (ID, PARENTID, CLASSNAME) VALUES (20, 0, '成品')");
        for (const auto &[code, name, cls] : {std::tuple{"G1", "螺丝", 10}, {"G2", "螺母", 11}, {"P1", "机箱", 20}})
            conn.execute("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPDW, CLASSID) VALUES (:c, :n, '个', :k)",
                         {{"c", QString::fromLatin1(code)}, {"n", QString::fromUtf8(name)}, {"k", cls}});
        conn.execute("INSERT INTO ZLEMPLOYEECLASS (ID, PARENTID, CLASSNAME) VALUES (1, 0, '装配车间')");
        conn.execute("INSERT INTO ZLEMPLOYEECLASS (ID, PARENTID, CLASSNAME) VALUES (2, 0, '机加车间')");

        const QDate d(2024, 3, 5);
        bill("LR1", "LR", d, 1, "张三", true, {{"G1", "10", "20"}, {"G2", "5", "15"}});
        bill("LR2", "LR", d, 2, "李四", true, {{"G1", "4", "8"}});
        // Department 3 is gone; GX has no goods record.
        bill("LR3", "LR", d, 3, "张三", true, {{"G1", "1", "2"}, {"GX", "2", "6"}});
        bill("LR4", "LR", d, 1, "张三", false, {{"G1", "100", "200"}});
        bill("LR5", "LR", QDate(2024, 4, 1), 1, "张三", true, {{"G1", "50", "100"}});
        bill("LT1", "LT", kLast, 1, "李四", true, {{"G1", "3", "6"}});
        bill("LT2", "LT", kFirst, 2, "李四", true, {{"G2", "1", "3"}});
        bill("SC1", "SC", d, 1, "张三", true, {{"P1", "10", "100"}});
        bill("SC2", "SC", d, 2, "李四", true, {{"P1", "5", "55"}});
        bill("SC3", "SC", d, 3, "张三", true, {{"P1", "1", "11"}});
        // Renamed after its bills were entered.
        conn.execute("UPDATE ZLEMPLOYEECLASS SET CLASSNAME='总装车间' WHERE ID=1");
    }

    void bill(const char *code, const char *type, const QDate &d, int dept, const char *man, bool audited,
              const std::vector<Line> &lines)
    {
        conn.execute("INSERT INTO LRBILL (BILLCODE, BILLTYPE, DDATE, DEPTID, BILLMAN, CKNAME, ISSH) "
                     "VALUES (:c, :t, :d, :dept, :m, '主仓', :s)",
                     {{"c", QString::fromLatin1(code)}, {"t", QString::fromLatin1(type)}, {"d", d},
                      {"dept", dept}, {"m", QString::fromUtf8(man)}, {"s", audited}});
        int sh = 0;
        for (const Line &l : lines)
            // The lines carry the names the goods had when they were entered.
            conn.execute("INSERT INTO LRBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPQTY, SPMONEY) "
                         "VALUES (:b, :h, :c, :n, :q, :m)",
                         {{"b", QString::fromLatin1(code)}, {"h", ++sh}, {"c", QString::fromLatin1(l.code)},
                          {"n", QStringLiteral("旧") + QLatin1String(l.code)},
                          {"q", db::Decimal4::fromString(QString::fromLatin1(l.qty))},
                          {"m", db::Decimal4::fromString(QString::fromLatin1(l.money))}});
    }

    // The input of the panel: the period, the state, the ticked filters by tick box.
    reports::ReportInput input(reports::AuditChoice audit = reports::AuditChoice::Audited,
                               const std::vector<std::pair<const char *, QString>> &ticks = {},
                               const QList<int> &categories = {})
    {
        reports::ReportInput in;
        in.begin = kFirst;
        in.end = kLast;
        in.audit = audit;
        for (const reports::ReportFilter &f : Filters()) {
            reports::FilterValue v;
            for (const auto &t : ticks)
                if (f.checkName == QLatin1String(t.first)) {
                    v.on = true;
                    v.text = t.second;
                    v.categoryIds = categories;
                }
            in.values << v;
        }
        return in;
    }

    // The rows of the report, each its columns joined with " " (numbers without trailing zeros).
    QStringList run(const Statement &s, Grouping g, const reports::ReportInput &in, const QStringList &columns)
    {
        const reports::BuiltStatement b = reports::BuildStatement(s, in, int(g));
        db::Query q(conn, b.sql);
        for (const auto &p : b.params)
            q.setParam(p.first, p.second);
        q.open();
        q.fetchAll();
        EXPECT_EQ(q.fieldCount(), columns.size());
        for (int c = 0; c < q.fieldCount() && c < columns.size(); ++c)
            EXPECT_EQ(q.fieldDef(c).name, columns.at(c));
        QStringList rows;
        for (int r = 0; r < q.recordCount(); ++r) {
            QStringList cells;
            for (const QString &c : columns) {
                const db::Value v = q.value(r, c);
                cells << (v.isNull() ? QStringLiteral("-") : v.type() == db::FieldType::Decimal ? v.asDecimal().toString()
                                                                                                    : v.asString().trimmed());
            }
            // Only the key, the code, the name and the sums: the other goods columns are empty here.
            rows << (cells.mid(0, columns.indexOf(QStringLiteral("商品编码")) + 2) +
                     cells.mid(columns.indexOf(QStringLiteral("条形码")) + 1))
                        .join(QLatin1Char(' '));
        }
        return rows;
    }

    lztest::TempAppDir app;
    db::Connection conn;
};

TEST_F(ProductionStatisticsTest, IssuesAndReturnsSideBySideByDepartmentHandlerAndGoods)
{
    const Statement s = IssueReturnStatement();
    // The renamed department under its new name, the deleted one under its id, goods under their
    // current names (GX has none: the name its line carries); unaudited and April bills left out.
    EXPECT_EQ(run(s, Grouping::ByDept, input(), IssueReturnColumns(Grouping::ByDept)),
              (QStringList{"总装车间 G1 螺丝 10 20 3 6", "总装车间 G2 螺母 5 15 0 0", "机加车间 G1 螺丝 4 8 0 0",
                           "机加车间 G2 螺母 0 0 1 3", "3 G1 螺丝 1 2 0 0", "3 GX 旧GX 2 6 0 0"}));
    EXPECT_EQ(IssueReturnColumns(Grouping::ByDept).at(2), QStringLiteral("货品名称"));
    EXPECT_EQ(run(s, Grouping::ByHandler, input(), IssueReturnColumns(Grouping::ByHandler)),
              (QStringList{"张三 G1 螺丝 11 22 0 0", "张三 G2 螺母 5 15 0 0", "张三 GX 旧GX 2 6 0 0",
                           "李四 G1 螺丝 4 8 3 6", "李四 G2 螺母 0 0 1 3"}));
    EXPECT_EQ(run(s, Grouping::ByGoods, input(), IssueReturnColumns(Grouping::ByGoods)),
              (QStringList{"G1 螺丝 15 30 3 6", "G2 螺母 5 15 1 3", "GX 旧GX 2 6 0 0"}));

    // The department filter by its id: department 1 by handler.
    EXPECT_EQ(run(s, Grouping::ByHandler, input(reports::AuditChoice::Audited, {{"btnUnit", "1)总装车间"}}),
                  IssueReturnColumns(Grouping::ByHandler)),
              (QStringList{"张三 G1 螺丝 10 20 0 0", "张三 G2 螺母 5 15 0 0", "李四 G1 螺丝 0 0 3 6"}));
    // The category with the one below it; goods without a record have no category.
    EXPECT_EQ(run(s, Grouping::ByGoods, input(reports::AuditChoice::Audited, {{"btnClass", "10)五金"}}, {10, 11}),
                  IssueReturnColumns(Grouping::ByGoods)),
              (QStringList{"G1 螺丝 15 30 3 6", "G2 螺母 5 15 1 3"}));
    EXPECT_EQ(run(s, Grouping::ByDept, input(reports::AuditChoice::NotAudited), IssueReturnColumns(Grouping::ByDept)),
              QStringList{"总装车间 G1 螺丝 100 200 0 0"});
    // A department text that names no id is refused, never put into the statement.
    EXPECT_THROW(reports::BuildStatement(s, input(reports::AuditChoice::Audited, {{"btnUnit", "1 OR 1=1"}}), 0),
                 reports::ReportInputError);
}

TEST_F(ProductionStatisticsTest, ReceiptsByDepartmentHandlerAndGoods)
{
    const Statement s = ReceiptStatement();
    EXPECT_EQ(run(s, Grouping::ByDept, input(), ReceiptColumns(Grouping::ByDept)),
              (QStringList{"总装车间 P1 机箱 10 100", "机加车间 P1 机箱 5 55", "3 P1 机箱 1 11"}));
    EXPECT_EQ(ReceiptColumns(Grouping::ByDept).at(2), QStringLiteral("商品名称"));
    EXPECT_EQ(run(s, Grouping::ByHandler, input(), ReceiptColumns(Grouping::ByHandler)),
              (QStringList{"张三 P1 机箱 11 111", "李四 P1 机箱 5 55"}));
    EXPECT_EQ(run(s, Grouping::ByGoods, input(), ReceiptColumns(Grouping::ByGoods)), QStringList{"P1 机箱 16 166"});
}

} // namespace
