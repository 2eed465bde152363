// The sales totals over delivery heads on the trade-report book (support/rules/TradeReportFixture.h),
// figures worked out by hand from its header: per day, month and year with the customer, handler
// and audit-state filters; per customer and per handler with the audit-state choice, names joined
// after grouping. Returns (XT) and customer orders (XD, in DBILL) never count: XT.1 on 03-15 and
// XD.1 on 03-01 would show as rows of their own.
#include "sales/rules/SalesBillReports.h"

#include "support/rules/TestEnv.h"
#include "support/rules/TradeReportFixture.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>

namespace {

using namespace sales::billreports;
using reports::AuditChoice;

class SalesBillReportsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.openAccountSet(conn, QStringLiteral("SALEBILL"));
        tradereports::FillTradeReportFixture(conn);
        // A receipt has settled 100.00 of XS.2; the other deliveries have received nothing (NULL).
        conn.execute("UPDATE BUSBILL SET GETEDMONEY = 100 WHERE BILLCODE = 'XS.2'");
    }

    static reports::ReportInput input(const QList<reports::ReportFilter> &filters, QDate begin, QDate end,
                                      const std::vector<std::pair<const char *, const char *>> &ticks = {},
                                      AuditChoice audit = AuditChoice::All)
    {
        reports::ReportInput in;
        in.begin = begin;
        in.end = end;
        in.audit = audit;
        for (const reports::ReportFilter &f : filters) {
            reports::FilterValue v;
            for (const auto &[check, text] : ticks)
                if (f.checkName == QLatin1String(check)) {
                    v.on = true;
                    v.text = QString::fromUtf8(text);
                }
            in.values << v;
        }
        return in;
    }

    // Each row as its cells joined by " " (amounts without trailing zeros, NULL as "-").
    QStringList run(const reports::ReportStatement &s, const reports::ReportInput &in)
    {
        const reports::BuiltStatement b = reports::BuildStatement(s, in);
        db::Query q(conn, b.sql);
        for (const auto &p : b.params)
            q.setParam(p.first, p.second);
        q.open();
        q.fetchAll();
        QStringList rows;
        for (int r = 0; r < q.recordCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < q.fieldCount(); ++c) {
                const db::Value v = q.value(r, c);
                cells << (v.isNull() ? QStringLiteral("-") : v.asString().trimmed());
            }
            rows << cells.join(QLatin1Char(' '));
        }
        return rows;
    }

    lztest::TempAppDir app;
    db::Connection conn;
};

const QDate kMar1(2026, 3, 1), kMar31(2026, 3, 31);

TEST_F(SalesBillReportsTest, PeriodTotalsPerDayMonthAndYearWithTheirFilters)
{
    const struct
    {
        const char *name;
        Granularity g;
        QDate begin, end;
        std::vector<std::pair<const char *, const char *>> ticks;
        QStringList rows;  // DDATE BILLMONEY YHMONEY YSMONEY GETEDMONEY
    } cases[] = {
        // XS.1 03-03, XS.2 03-10, XS.6 03-11, draft XS.3 03-12.
        {"day, all states", Granularity::Day, kMar1, kMar31, {},
         {"2026-03-03 30 5 25 0", "2026-03-10 130 0 130 100", "2026-03-11 27 0 27 0", "2026-03-12 10 0 10 0"}},
        {"day, audited", Granularity::Day, kMar1, kMar31, {{"btnSh", "已审核"}},
         {"2026-03-03 30 5 25 0", "2026-03-10 130 0 130 100", "2026-03-11 27 0 27 0"}},
        {"day, unaudited", Granularity::Day, kMar1, kMar31, {{"btnSh", "未审核"}}, {"2026-03-12 10 0 10 0"}},
        {"day, customer with an apostrophe", Granularity::Day, kMar1, kMar31, {{"btnUnit", "客户'乙"}},
         {"2026-03-10 130 0 130 100"}},
        // The customer is compared as the box shows it.
        {"day, customer with a leading blank", Granularity::Day, kMar1, kMar31, {{"btnUnit", " 客户'乙"}}, {}},
        // The handler is trimmed: XS.1, XS.6, XS.3.
        {"day, handler", Granularity::Day, kMar1, kMar31, {{"btnMan", " 张三 "}},
         {"2026-03-03 30 5 25 0", "2026-03-11 27 0 27 0", "2026-03-12 10 0 10 0"}},
        {"day, ticked but blank", Granularity::Day, kMar1, kMar31, {{"btnUnit", "  "}, {"btnMan", ""}},
         {"2026-03-03 30 5 25 0", "2026-03-10 130 0 130 100", "2026-03-11 27 0 27 0", "2026-03-12 10 0 10 0"}},
        {"day, start after end", Granularity::Day, kMar31, kMar1, {}, {}},
        // March 30+130+27+10 = 197, due 25+130+27+10 = 192; April XS.4 40.
        {"month, all states", Granularity::Month, QDate(2026, 1, 1), QDate(2026, 12, 31), {},
         {"2026-03 197 5 192 100", "2026-04 40 0 40 0"}},
        {"month, audited", Granularity::Month, QDate(2026, 1, 1), QDate(2026, 12, 31), {{"btnSh", "已审核"}},
         {"2026-03 187 5 182 100", "2026-04 40 0 40 0"}},
        // 2025: XS.5 10; 2026: 197 + 40 = 237, due 192 + 40 = 232.
        {"year, all states", Granularity::Year, QDate(2025, 1, 1), QDate(2026, 12, 31), {},
         {"2025 10 0 10 0", "2026 237 5 232 100"}},
        {"year, handler", Granularity::Year, QDate(2025, 1, 1), QDate(2026, 12, 31), {{"btnMan", "李四"}},
         {"2025 10 0 10 0", "2026 130 0 130 100"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(PeriodStatement(c.g), input(PeriodFilters(c.g), c.begin, c.end, c.ticks)), c.rows);
    }
}

TEST_F(SalesBillReportsTest, PerCustomerAndPerHandlerWithTheAuditStateChoice)
{
    const struct
    {
        const char *name;
        Party p;
        AuditChoice audit;
        std::vector<std::pair<const char *, const char *>> ticks;
        QStringList rows;
    } cases[] = {
        // CUSCODE CUSNAME BILLMONEY BILLQTY YHMONEY YSMONEY GETEDMONEY. C1: XS.1 + XS.6 (+ draft XS.3).
        {"customer, audited", Party::Customer, AuditChoice::Audited, {},
         {"C1 客户甲 57 6 5 52 0", "C2 客户'乙 130 5 0 130 100"}},
        {"customer, unaudited", Party::Customer, AuditChoice::NotAudited, {}, {"C1 客户甲 10 1 0 10 0"}},
        {"customer, all", Party::Customer, AuditChoice::All, {},
         {"C1 客户甲 67 7 5 62 0", "C2 客户'乙 130 5 0 130 100"}},
        {"customer, apostrophe name", Party::Customer, AuditChoice::All, {{"btnUnit", "客户'乙"}},
         {"C2 客户'乙 130 5 0 130 100"}},
        {"customer, name with a blank", Party::Customer, AuditChoice::All, {{"btnUnit", " 客户'乙"}}, {}},
        // BILLMAN BILLMONEY YHMONEY YSMONEY GETEDMONEY BILLQTY.
        {"handler, audited", Party::Handler, AuditChoice::Audited, {},
         {"张三 57 5 52 0 6", "李四 130 0 130 100 5"}},
        {"handler, all", Party::Handler, AuditChoice::All, {}, {"张三 67 5 62 0 7", "李四 130 0 130 100 5"}},
        {"handler, filtered", Party::Handler, AuditChoice::All, {{"btnMan", "李四"}}, {"李四 130 0 130 100 5"}},
        {"handler, name with a blank", Party::Handler, AuditChoice::All, {{"btnMan", " 李四"}}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(PartyStatement(c.p), input(PartyFilters(c.p), kMar1, kMar31, c.ticks, c.audit)), c.rows);
    }
}

TEST_F(SalesBillReportsTest, PartiesGroupByCodeAndShowTheCurrentName)
{
    // C1 renamed; C2's record gone (its latest delivery's name shows); a delivery of C1 that still
    // carries an old name; a delivery without lines to a customer without a code, amounts NULL
    // but the head's.
    conn.execute("UPDATE ZLCUSTOM SET CUSNAME = '客户甲新' WHERE CUSCODE = 'C1'");
    conn.execute("DELETE FROM ZLCUSTOM WHERE CUSCODE = 'C2'");
    conn.execute("INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, BILLMAN, CKNAME, ISSH, BILLQTY, "
                 "BILLMONEY, YHMONEY, YSMONEY) VALUES ('XS.10', 'XS', DATE '2026-03-21', 'C1', '客户甲旧名', '张三', "
                 "'主仓', TRUE, 1, 5, 0, 5)");
    conn.execute("INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, CUSNAME, BILLMAN, CKNAME, ISSH, BILLMONEY, YHMONEY, "
                 "YSMONEY) VALUES ('XS.9', 'XS', DATE '2026-03-20', '散客', '王五', '主仓', TRUE, 12, 2, 10)");

    // C1: 67 + 5 = 72, quantity 7 + 1, due 62 + 5; the code-less customer last.
    EXPECT_EQ(run(PartyStatement(Party::Customer), input(PartyFilters(Party::Customer), kMar1, kMar31, {}, AuditChoice::All)),
              (QStringList{"C1 客户甲新 72 8 5 67 0", "C2 客户'乙 130 5 0 130 100", " 散客 12 0 2 10 0"}));
    EXPECT_EQ(run(PartyStatement(Party::Handler), input(PartyFilters(Party::Handler), kMar1, kMar31, {}, AuditChoice::All)),
              (QStringList{"张三 72 5 67 0 8", "李四 130 0 130 100 5", "王五 12 2 10 0 0"}));
    // The day report counts the head without lines too.
    EXPECT_EQ(run(PeriodStatement(Granularity::Day),
                  input(PeriodFilters(Granularity::Day), QDate(2026, 3, 20), QDate(2026, 3, 21))),
              (QStringList{"2026-03-20 12 2 10 0", "2026-03-21 5 0 5 0"}));
}

} // namespace
