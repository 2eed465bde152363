// The sales of goods per day, month and year and the two profit reports on the small book of
// trade bills (support/rules/TradeReportFixture.h), every figure worked out by hand from it:
// deliveries only (returns and orders left out), drafts and audited ones apart by the audit-state
// filter, the renamed goods G4 once under its current name, G3 whose goods record is gone still
// counted, the profit of the delivery with a head discount, a line without a stored cost, the
// customer whose name holds an apostrophe, and drafts never in the profit reports.
#include "sales/rules/ProfitReports.h"
#include "sales/rules/SalesPeriodReports.h"

#include "support/rules/TestEnv.h"
#include "support/rules/TradeReportFixture.h"

#include "platform/db/Connection.h"
#include "platform/db/MemTable.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using sales::periodreports::Granularity;

struct Tick
{
    const char *check;
    QString text;
    QList<int> categories = {};
};

class SalesReportsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.openAccountSet(conn, QStringLiteral("SALESRPT"));
        tradereports::FillTradeReportFixture(conn);
    }

    static reports::ReportInput input(const QList<reports::ReportFilter> &filters, const QDate &begin,
                                      const QDate &end, const std::vector<Tick> &ticks)
    {
        reports::ReportInput in;
        in.begin = begin;
        in.end = end;
        in.audit = reports::AuditChoice::All;
        for (const reports::ReportFilter &f : filters) {
            reports::FilterValue v;
            for (const Tick &t : ticks)
                if (f.checkName == QLatin1String(t.check)) {
                    v.on = true;
                    v.text = t.text;
                    v.categoryIds = t.categories;
                }
            in.values << v;
        }
        return in;
    }

    // The rows (the columns joined with " ", numbers without trailing zeros, NULL "-"), sorted.
    QStringList run(const reports::ReportStatement &s, const reports::ReportInput &in, const QStringList &columns)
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
            for (const QString &c : columns) {
                const db::Value v = q.value(r, c);
                cells << (v.isNull()                             ? QStringLiteral("-")
                          : v.type() == db::FieldType::Decimal ? v.asDecimal().toString()
                          : v.type() == db::FieldType::Date    ? v.asDate().toString(Qt::ISODate)
                                                               : v.asString().trimmed());
            }
            rows << cells.join(QLatin1Char(' '));
        }
        rows.sort();
        return rows;
    }

    lztest::TempAppDir app;
    db::Connection conn;
};

TEST_F(SalesReportsTest, GoodsPerDayMonthAndYear)
{
    const QStringList cols{"DDATE", "SPCODE", "SPNAME", "SPQTY", "SPMONEY"};
    const QDate mar1(2026, 3, 1), mar31(2026, 3, 31);
    struct Case
    {
        const char *what;
        Granularity g;
        QDate begin, end;
        std::vector<Tick> ticks;
        QStringList rows;
    };
    const Case cases[] = {
        // XS.1, XS.2 (G2 and G3), XS.6 (G4's two lines: 2 x 9 + 1 x 9), XS.3 a draft; no return, no order.
        {"March by day, drafts and audited", Granularity::Day, mar1, mar31, {},
         {"2026-03-03 G1 可乐 3 30", "2026-03-10 G2 饼干 4 80", "2026-03-10 G3 旧货 1 50",
          "2026-03-11 G4 新茶叶 3 27", "2026-03-12 G1 可乐 1 10"}},
        {"March by day, audited", Granularity::Day, mar1, mar31, {{"btnSh", "已审核"}},
         {"2026-03-03 G1 可乐 3 30", "2026-03-10 G2 饼干 4 80", "2026-03-10 G3 旧货 1 50",
          "2026-03-11 G4 新茶叶 3 27"}},
        {"March by day, drafts", Granularity::Day, mar1, mar31, {{"btnSh", "未审核"}}, {"2026-03-12 G1 可乐 1 10"}},
        {"March by day, the customer with an apostrophe", Granularity::Day, mar1, mar31, {{"btnUnit", "客户'乙"}},
         {"2026-03-10 G2 饼干 4 80", "2026-03-10 G3 旧货 1 50"}},
        // G4 is picked by its current name: both its lines count.
        {"March by day, the goods' current name", Granularity::Day, mar1, mar31, {{"btnSpName", "新茶叶"}},
         {"2026-03-11 G4 新茶叶 3 27"}},
        // 901 and 902 below it hold G2 and G1.
        {"March by day, a category and the one below it", Granularity::Day, mar1, mar31,
         {{"btnClass", "901)食品", {901, 902}}},
         {"2026-03-03 G1 可乐 3 30", "2026-03-10 G2 饼干 4 80", "2026-03-12 G1 可乐 1 10"}},
        {"a start after the end", Granularity::Day, mar31, mar1, {}, {}},
        // March: G1 3 + 1 = 4, 30 + 10 = 40; April XS.4; XS.5 is in 2025.
        {"2026 by month", Granularity::Month, {2026, 1, 1}, {2026, 12, 31}, {},
         {"2026-03 G1 可乐 4 40", "2026-03 G2 饼干 4 80", "2026-03 G3 旧货 1 50", "2026-03 G4 新茶叶 3 27",
          "2026-04 G2 饼干 2 40"}},
        // 2026: G2 4 + 2 = 6, 80 + 40 = 120.
        {"2025 and 2026 by year", Granularity::Year, {2025, 1, 1}, {2026, 12, 31}, {},
         {"2025 G1 可乐 1 10", "2026 G1 可乐 4 40", "2026 G2 饼干 6 120", "2026 G3 旧货 1 50",
          "2026 G4 新茶叶 3 27"}},
        // 李四: XS.2 and XS.5.
        {"2025 and 2026 by year, a handler", Granularity::Year, {2025, 1, 1}, {2026, 12, 31},
         {{"btnMan", "李四"}}, {"2025 G1 可乐 1 10", "2026 G2 饼干 4 80", "2026 G3 旧货 1 50"}},
    };
    for (const Case &c : cases) {
        const reports::ReportStatement s = sales::periodreports::Statement(c.g);
        EXPECT_EQ(run(s, input(s.query.filters, c.begin, c.end, c.ticks), cols), c.rows) << c.what;
    }
}

// The window's order of the totals: by period (across months and years, as numbers, not as
// texts), then by the goods' place among the codes; a goods without a place last.
TEST(SalesPeriodRowOrder, ByPeriodThenByThePlaceOfTheCode)
{
    // Goods keys 7, 3 and 5 have the codes in the places 2, 0 and 1; key 9 has none.
    const QHash<int, int> places{{7, 2}, {3, 0}, {5, 1}};
    struct Case
    {
        const char *what;
        std::vector<std::pair<db::Value, int>> rows;  // DDATE, GOODSID
        std::vector<int> order;
    };
    const Case cases[] = {
        {"days",
         {{QDate(2026, 1, 2), 3}, {QDate(2025, 12, 31), 7}, {QDate(2025, 12, 31), 9}, {QDate(2025, 12, 31), 3},
          {QDate(2026, 1, 2), 5}},
         {3, 1, 2, 0, 4}},
        {"months",
         {{QStringLiteral("2026-01"), 7}, {QStringLiteral("2025-12"), 5}, {QStringLiteral("2026-01"), 3},
          {QStringLiteral("2025-02"), 7}, {QStringLiteral("999-12"), 3}},
         {4, 3, 1, 2, 0}},
        {"years", {{QStringLiteral("2026"), 5}, {QStringLiteral("2025"), 7}, {QStringLiteral("2026"), 3}}, {1, 2, 0}},
    };
    for (const Case &c : cases) {
        db::MemTable t;
        db::FieldDef period, goods;
        period.name = QStringLiteral("DDATE");
        period.type = c.rows.front().first.type();
        goods.name = QStringLiteral("GOODSID");
        goods.type = db::FieldType::Integer;
        t.define({period, goods});
        for (const auto &r : c.rows)
            t.appendRow({r.first, db::Value(r.second)});
        EXPECT_EQ(sales::periodreports::RowOrder(t, places), c.order) << c.what;
    }
}

// The window's rows (the narrow totals, the texts' order of the codes, RowOrder) are the
// statement's rows in the statement's order, with the same figures, whatever the codes hold:
// upper and lower case, Chinese, accented and digits that sort otherwise as numbers, their keys
// made in an order unlike the codes'.
TEST_F(SalesReportsTest, WindowRowsInTheStatementsOrder)
{
    const QStringList codes{QStringLiteral("中"), QStringLiteral("b"),   QStringLiteral("G10"), QStringLiteral("é"),
                            QStringLiteral("B"),  QStringLiteral("啊"), QStringLiteral("a"),   QStringLiteral("G9"),
                            QStringLiteral("Z"),  QStringLiteral("z1")};
    for (const char *bill : {"XS.7", "XS.8"})
        conn.execute(QStringLiteral("INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, BILLMAN, CKNAME, "
                                    "ISSH, BILLQTY, BILLMONEY, YHMONEY, YSMONEY) VALUES (:B, 'XS', :D, 'C1', '客户甲', "
                                    "'张三', '主仓', TRUE, 1, 1, 0, 1)"),
                     {{"B", QString::fromLatin1(bill)},
                      {"D", QLatin1String(bill) == "XS.7" ? QDate(2026, 3, 10) : QDate(2026, 4, 2)}});
    for (int i = 0; i < codes.size(); ++i)
        for (const QString bill : {QStringLiteral("XS.7"), QStringLiteral("XS.8")})
            conn.execute(QStringLiteral("INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPDW, SPQTY, SPPRICE, JK, "
                                        "JKPRICE, SPMONEY) VALUES (:B, :SH, :C, :N, '个', :Q, 1, 1, 1, :Q)"),
                         {{"B", bill}, {"SH", i + 1}, {"C", codes[i]}, {"N", QStringLiteral("名") + codes[i]}, {"Q", i + 1}});
    const QStringList cols{"DDATE", "SPCODE", "SPNAME", "SPQTY", "SPMONEY"};
    auto cell = [](const db::Value &v) {
        return v.isNull()                             ? QStringLiteral("-")
               : v.type() == db::FieldType::Decimal ? v.asDecimal().toString()
               : v.type() == db::FieldType::Date    ? v.asDate().toString(Qt::ISODate)
                                                      : v.asString();
    };
    auto open = [&](const reports::ReportStatement &s, const reports::ReportInput &in) {
        const reports::BuiltStatement b = reports::BuildStatement(s, in);
        auto q = std::make_unique<db::Query>(conn, b.sql);
        for (const auto &p : b.params)
            q->setParam(p.first, p.second);
        q->open();
        q->fetchAll();
        return q;
    };
    for (Granularity g : {Granularity::Day, Granularity::Month, Granularity::Year}) {
        const reports::ReportStatement full = sales::periodreports::Statement(g);
        const reports::ReportInput in = input(full.query.filters, {2026, 1, 1}, {2026, 12, 31}, {});
        QStringList expected;
        const auto f = open(full, in);
        for (int r = 0; r < f->recordCount(); ++r) {
            QStringList cells;
            for (const QString &c : cols)
                cells << cell(f->value(r, c));
            expected << cells.join(QLatin1Char(' '));
        }
        ASSERT_GT(expected.size(), codes.size());

        QHash<int, int> places;
        QHash<int, QStringList> texts;
        db::Query t(conn, sales::periodreports::GoodsTextsSql());
        t.open();
        t.fetchAll();
        for (int r = 0; r < t.recordCount(); ++r) {
            places.insert(t.value(r, "ID").asInt(), r);
            texts.insert(t.value(r, "ID").asInt(), {t.value(r, "SPCODE").asString(), t.value(r, "SPNAME").asString()});
        }
        const auto n = open(sales::periodreports::TotalsStatement(g), in);
        QStringList shown;
        for (int r : sales::periodreports::RowOrder(*n, places))
            shown << QStringList{cell(n->value(r, "DDATE")), texts.value(n->value(r, "GOODSID").asInt()).join(QLatin1Char(' ')),
                                 cell(n->value(r, "SPQTY")), cell(n->value(r, "SPMONEY"))}
                         .join(QLatin1Char(' '));
        EXPECT_EQ(shown, expected) << int(g);
    }
}

TEST_F(SalesReportsTest, ProfitPerDeliveryAndPerLine)
{
    const QStringList billCols{"BILLCODE", "CUSNAME", "BILLMONEY", "YHMONEY", "YSMONEY", "SPINMONEY", "MYMONEY"};
    const QStringList lineCols{"BILLCODE", "SPCODE", "SPNAME", "SPQTY", "SPMONEY", "MYPRICE", "SPINMONEY", "MYMONEY"};
    const QDate mar1(2026, 3, 1), mar31(2026, 3, 31);
    struct Case
    {
        const char *what;
        QDate begin, end;
        std::vector<Tick> ticks;
        QStringList bills, lines;
    };
    const Case cases[] = {
        // XS.1: due 25 - cost 18 = 7, its line 30 - 18 = 12; XS.2: 130 - (48 + 30); XS.6: 27 - (8 + 4).
        // The draft XS.3 is never shown; G3's line and cost count.
        {"March", mar1, mar31, {},
         {"XS.1 客户甲 30 5 25 18 7", "XS.2 客户'乙 130 0 130 78 52", "XS.6 客户甲 27 0 27 12 15"},
         {"XS.1 G1 可乐 3 30 6 18 12", "XS.2 G2 饼干 4 80 12 48 32", "XS.2 G3 旧货 1 50 30 30 20",
          "XS.6 G4 新茶叶 1 9 4 4 5", "XS.6 G4 旧茶叶 2 18 4 8 10"}},
        // XS.5 has no stored cost: cost 0, profit the whole amount.
        {"December 2025", {2025, 12, 1}, {2025, 12, 31}, {}, {"XS.5 客户甲 10 0 10 0 10"},
         {"XS.5 G1 可乐 1 10 - - 10"}},
        {"the customer with an apostrophe", mar1, mar31, {{"btnUnit", "客户'乙"}},
         {"XS.2 客户'乙 130 0 130 78 52"}, {"XS.2 G2 饼干 4 80 12 48 32", "XS.2 G3 旧货 1 50 30 30 20"}},
        // Per delivery the name is compared as the box shows it, per line trimmed.
        {"the customer with a leading blank", mar1, mar31, {{"btnUnit", " 客户'乙"}}, {},
         {"XS.2 G2 饼干 4 80 12 48 32", "XS.2 G3 旧货 1 50 30 30 20"}},
        {"a handler with no audited delivery", mar1, mar31, {{"btnMan", "王五"}}, {}, {}},
        // The line's own name; the category 903 holds G4.
        {"a line's name", mar1, mar31, {{"btnSpName", "旧茶叶"}},
         {"XS.1 客户甲 30 5 25 18 7", "XS.2 客户'乙 130 0 130 78 52", "XS.6 客户甲 27 0 27 12 15"},
         {"XS.6 G4 旧茶叶 2 18 4 8 10"}},
        {"a category", mar1, mar31, {{"btnClass", "903)杂货", {903}}},
         {"XS.1 客户甲 30 5 25 18 7", "XS.2 客户'乙 130 0 130 78 52", "XS.6 客户甲 27 0 27 12 15"},
         {"XS.6 G4 新茶叶 1 9 4 4 5", "XS.6 G4 旧茶叶 2 18 4 8 10"}},
    };
    const reports::ReportStatement bill = sales::profit::BillStatement();
    const reports::ReportStatement line = sales::profit::LineStatement();
    for (const Case &c : cases) {
        // The per-delivery panel has only the customer and the handler.
        std::vector<Tick> billTicks;
        for (const Tick &t : c.ticks)
            if (QLatin1String(t.check) == "btnUnit" || QLatin1String(t.check) == "btnMan")
                billTicks.push_back(t);
        EXPECT_EQ(run(bill, input(bill.query.filters, c.begin, c.end, billTicks), billCols), c.bills) << c.what;
        EXPECT_EQ(run(line, input(line.query.filters, c.begin, c.end, c.ticks), lineCols), c.lines) << c.what;
    }

    // Un-auditing a delivery takes it out of both at once.
    conn.execute("UPDATE BUSBILL SET ISSH = FALSE WHERE BILLCODE = 'XS.2'");
    const QStringList bills =
        run(bill, input(bill.query.filters, mar1, mar31, {{"btnUnit", "客户'乙"}}), billCols);
    const QStringList lines =
        run(line, input(line.query.filters, mar1, mar31, {{"btnUnit", "客户'乙"}}), lineCols);
    EXPECT_TRUE(bills.isEmpty()) << bills.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('|')).toStdString();
}

// The window's order of the deliveries is the database's: by date, then by code compared as the
// database compares texts (bytes, the shorter padded with blanks), whatever the codes hold.
TEST_F(SalesReportsTest, DeliveriesInTheOrderTheDatabaseGivesThem)
{
    const QStringList codes{QStringLiteral("A"),        QStringLiteral("A!"),       QStringLiteral("A\tB"),
                            QStringLiteral("A \x01"),   QStringLiteral("a"),        QStringLiteral("Z"),
                            QStringLiteral("中"),       QStringLiteral("é"),        QStringLiteral("XS.10"),
                            QStringLiteral("XS.9"),     QString(QChar(0xE000)),     QStringLiteral("A "),
                            QStringLiteral("XS.9 ")};
    QStringList rows;
    for (int i = 0; i < codes.size(); ++i)
        rows << QStringLiteral("SELECT CAST(:C%1 AS VARCHAR(20)) AS BILLCODE, CAST(:D%1 AS DATE) AS DDATE "
                               "FROM RDB$DATABASE")
                    .arg(i);
    const QString all = rows.join(QStringLiteral(" UNION ALL "));
    auto run = [&](const QString &sql) {
        auto q = std::make_unique<db::Query>(conn, sql);
        for (int i = 0; i < codes.size(); ++i) {
            q->setParam(QStringLiteral("C%1").arg(i), codes[i]);
            // "A " and "XS.9 " equal "A" and "XS.9" for the database: they fall on another day.
            q->setParam(QStringLiteral("D%1").arg(i), i >= 11 ? QDate(2026, 3, 2) : QDate(2026, 3, 1));
        }
        q->open();
        return q;
    };
    QStringList expected;
    for (auto q = run(QStringLiteral("SELECT * FROM (") + all + QStringLiteral(") ORDER BY DDATE, BILLCODE"));
         !q->eof(); q->next())
        expected << q->field("BILLCODE").asString();
    const auto q = run(all);
    QStringList ordered;
    for (int r : sales::profit::BillRowOrder(*q))
        ordered << q->value(r, "BILLCODE").asString();
    EXPECT_EQ(ordered, expected);
}

} // namespace
