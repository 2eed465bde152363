// The statements of the stock bill line reports and of the other receipt and issue statistics,
// with the condition the report panel builds from its filters, run against bills this file stores:
// the period's both ends, the audit-state choices, every filter, one-sided type filters, goods and
// partners renamed or deleted after their bills, and NULL quantities and amounts.
#include "inventory/rules/ReportSqlStockBills.h"

#include "support/rules/TestEnv.h"
#include "support/rules/Values.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>

using namespace inventory::linereports;
using reports::AuditChoice;

namespace {

using lztest::DValue;

// The statement as the report frame runs it: the composed or the plain shape, each parameter
// bound once.
struct Built
{
    QString sql;
    reports::SqlParams params;
};

// Adds to "into" the parameters of "more" whose names it does not hold yet. The first value met
// for a name stays, so the order of the merge calls in build decides which one wins.
void merge(reports::SqlParams &into, const reports::SqlParams &more)
{
    for (const auto &p : more) {
        // Names are compared without regard to case, so "B" and "b" count as one parameter, and a
        // second entry differing in case alone is dropped.
        bool known = false;
        for (const auto &q : into)
            known = known || q.first.compare(p.first, Qt::CaseInsensitive) == 0;
        if (!known)
            into.push_back(p);
    }
}

// Turns a statement and the panel's input into SQL text with its parameters. The fixed parameters
// go in first, then those of the conditions, then those of the period; "choice" matters to a
// composed statement alone.
Built build(const Statement &s, const reports::ReportInput &in, int choice)
{
    Built b;
    b.params = s.fixedParams;
    if (s.compose) {
        // The statement composes its own text and calls back for the condition of a side. Two
        // sides can bring the same parameter, say the partner, so the callback merges the
        // parameters instead of appending them.
        b.sql = s.compose(choice, [&](const QString &side) {
            const reports::SqlCondition c = reports::BuildCondition(s.query, in, side);
            merge(b.params, c.params);
            return c.text;
        });
    } else {
        const reports::SqlCondition c = reports::BuildCondition(s.query, in);
        // The condition text is glued on right behind the WHERE expression. A statement without a
        // fixed condition therefore needs the neutral 1=1 in front, or the appended text would
        // have nothing to continue.
        b.sql = s.select + " WHERE " + (s.where.isEmpty() ? QString("1=1") : s.where) + c.text + s.tail;
        merge(b.params, c.params);
    }
    // The period comes last, so a name already taken from the fixed parameters or the conditions
    // keeps its earlier value.
    merge(b.params, reports::PeriodParams(s.query, in));
    return b;
}

// One bill line as a test writes it. Quantity and amount are text, so that 0.0001 reaches the
// database without passing through floating point; nullptr stands for NULL.
struct Line
{
    const char *code;
    const char *qty;
    const char *money;
    const char *name = nullptr;  // the name the line carries; the code when none
};

// A filter of the panel by its tick box, and the value put in its box.
using Ticks = std::vector<std::pair<const char *, QString>>;

// The default period of the input helpers. Tests place bills on these two days and one day outside
// them, 28 February and 1 April, to pin down that both ends belong to the period.
const QDate kFirst(2026, 3, 1);
const QDate kLast(2026, 3, 31);

// Fixture with an account set of its own for each test. The insert helpers store bills directly
// with SQL, input() plays the panel, run() executes the statement, and lineRows() and countRows()
// flatten the result into strings that one comparison can check, row order included.
class StockBillReportSqlTest : public ::testing::Test
{
protected:
    // G1 sits in the root category, G2 in its sub-category and G3 in an unrelated one. A filter on
    // the root must thus find G1 and G2, and one on the sub-category G2 alone. The categories come
    // first because the goods store their ids.
    void SetUp() override
    {
        app.openAccountSet(conn, "REPORTS");
        root = category(0, "根");
        child = category(root, "子类");
        other = category(0, "其它");
        goods("G1", "商品一", root);
        goods("G2", "商品二", child);
        goods("G3", "商品三", other);
    }

    int category(int parent, const QString &name)
    {
        conn.execute("INSERT INTO ZLSPCLASS (PARENTID, CLASSNAME) VALUES (:p, :n)", {{"p", parent}, {"n", name}});
        // The new id is read back as the highest one. This holds while ids ascend and no other
        // connection inserts categories in between, as is the case in these tests.
        return int(conn.scalar("SELECT MAX(ID) FROM ZLSPCLASS").asInt());
    }
    // Model and barcode are derived from the code: G1 gets "G1规格" and "G1690". lines() writes the
    // same values into the bill lines, so an expected row reads alike whether a column comes from
    // the record or from the line, except for the name.
    void goods(const QString &code, const QString &name, int cls)
    {
        conn.execute("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPKG, SPDW, SPSN, SPPINPAI, SPCOLOR, CLASSID) "
                     "VALUES (:c, :n, :kg, '个', :sn, '牌', '红', :k)",
                     {{"c", code}, {"n", name}, {"kg", code + "规格"}, {"sn", code + "690"}, {"k", cls}});
    }
    // Stores the lines of a bill in the given order, numbered from 1; the expected "RK1/2" is the
    // second line of RK1. Stocktaking lines have columns of their own and take the separate
    // branch.
    void lines(const QString &table, const QString &bill, const std::vector<Line> &ls, bool stocktaking = false)
    {
        int sh = 0;
        for (const Line &l : ls) {
            const QString code = QString::fromUtf8(l.code);
            // Without a name of its own the line carries its code as name, "G3" and not "商品三".
            // This lets a test tell the name on the line from the name in the goods record.
            const QString name = QString::fromUtf8(l.name ? l.name : l.code);
            if (stocktaking) {
                // The book quantity is fixed at 10 and the line's quantity is the difference
                // found: "-1.5" is stored as book 10, counted 8.5, difference -1.5. The amount of
                // the line is ignored here.
                const db::Decimal4 book = db::Decimal4::fromString(QStringLiteral("10"));
                conn.execute("INSERT INTO PDBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPSYSQTY, SPPDQTY, SPQTY) "
                             "VALUES (:b, :h, :c, :n, :sys, :pd, :q)",
                             {{"b", bill},
                              {"h", ++sh},
                              {"c", code},
                              {"n", name},
                              {"sys", book},
                              {"pd", book + DValue(l.qty).asDecimal()},
                              {"q", DValue(l.qty)}});
                continue;
            }
            // A table name cannot be a bound parameter, so it is joined into the text; the varying
            // values are bound.
            conn.execute("INSERT INTO " + table +
                             " (BILLCODE, SH, SPCODE, SPNAME, SPKG, SPDW, SPSN, SPPINPAI, SPCOLOR, SPQTY, SPMONEY) "
                             "VALUES (:b, :h, :c, :n, :kg, '个', :sn, '牌', '红', :q, :m)",
                         {{"b", bill},
                          {"h", ++sh},
                          {"c", code},
                          {"n", name},
                          {"kg", code + "规格"},
                          {"sn", code + "690"},
                          {"q", DValue(l.qty)},
                          {"m", DValue(l.money)}});
        }
    }
    // An other receipt ("RK") or issue ("CK").
    void rk(const QString &code, const char *type, const QDate &d, const QString &cusCode, const QString &cusName,
            bool audited, const std::vector<Line> &ls, const QString &man = "张三", const QString &inout = "采购",
            const QString &ck = "主仓")
    {
        // Receipts and issues share the tables RKBILL and RKBILL_2 and differ by BILLTYPE. A null
        // QString as partner code is stored as NULL, while an empty one is stored as an empty
        // string, so both kinds of missing code can be tested.
        conn.execute("INSERT INTO RKBILL (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, BILLMAN, INOUTTYPE, CKNAME, "
                     "ISSH) VALUES (:c, :t, :d, :uc, :un, :m, :io, :k, :s)",
                     {{"c", code},
                      {"t", QString(type)},
                      {"d", d},
                      {"uc", cusCode.isNull() ? db::Value() : db::Value(cusCode)},
                      {"un", cusName},
                      {"m", man},
                      {"io", inout},
                      {"k", ck},
                      {"s", audited}});
        lines("RKBILL_2", code, ls);
    }
    void transfer(const QString &code, const QDate &d, const QString &out, const QString &in, bool audited,
                  const std::vector<Line> &ls)
    {
        // The handler is the same for all transfers, so the handler filter in the transfer test
        // cannot tell them apart by itself and is combined with a goods code there.
        conn.execute("INSERT INTO DBBILL (BILLCODE, DDATE, OUTCK, INCK, BILLMAN, ISSH) VALUES (:c, :d, :o, :i, '李四', :s)",
                     {{"c", code}, {"d", d}, {"o", out}, {"i", in}, {"s", audited}});
        lines("DBBILL_2", code, ls);
    }
    void stocktaking(const QString &code, const QDate &d, const QString &ck, bool audited, const std::vector<Line> &ls)
    {
        conn.execute("INSERT INTO PDBILL (BILLCODE, DDATE, CKNAME, BILLMAN, ISSH) VALUES (:c, :d, :k, '王五', :s)",
                     {{"c", code}, {"d", d}, {"k", ck}, {"s", audited}});
        // The last argument selects the stocktaking columns, so PDBILL_2 gets book, counted and
        // difference quantities in place of an amount.
        lines("PDBILL_2", code, ls, true);
    }

    // The panel's input: the period, the audit choice and the ticked filters; a category gets its
    // sub-categories as the panel gives them.
    reports::ReportInput input(const Statement &s, const Ticks &ticks, AuditChoice audit = AuditChoice::Audited,
                               QDate begin = kFirst, QDate end = kLast)
    {
        reports::ReportInput in;
        in.begin = begin;
        in.end = end;
        in.audit = audit;
        // One value is appended for every filter of the statement, ticked or not, in the order of
        // the filters. The two lists must keep the same length and order to belong together by
        // position.
        for (const reports::ReportFilter &f : s.query.filters) {
            reports::FilterValue v;
            for (const auto &[check, text] : ticks) {
                // Ticks are matched by the name of the tick box, so a test may list them in any
                // order.
                if (f.checkName != QLatin1String(check))
                    continue;
                v.on = true;
                v.text = text;
                // A category arrives as "id)name", for example the root's id followed by ")根". The
                // id is taken out of the text and widened to its whole subtree; a text that gives
                // no id leaves the category list as it was.
                if (f.match == reports::FilterMatch::CategoryTree)
                    if (const auto id = reports::CategoryIdOf(text))
                        v.categoryIds = reports::CategorySubtree(conn, f.pickField, *id);
            }
            in.values << v;
        }
        // A misspelt tick box, or one this report does not have, would otherwise be ignored
        // without a word, and the case would run unfiltered and might still pass.
        for (const auto &[check, text] : ticks) {
            bool found = false;
            for (const reports::ReportFilter &f : s.query.filters)
                found = found || f.checkName == QLatin1String(check);
            EXPECT_TRUE(found) << "no filter " << check;
        }
        return in;
    }

    // Builds, binds and opens the statement and hands the open query to the caller, who then owns
    // it. Plain statements take no notice of the default choice 0.
    std::unique_ptr<db::Query> run(const Statement &s, const reports::ReportInput &in, int choice = 0)
    {
        const Built b = build(s, in, choice);
        auto q = std::make_unique<db::Query>(conn, b.sql);
        // Callers use recordCount() and address rows by index, so the whole result is requested
        // before the query is opened.
        q->setFetchMode(db::FetchMode::All);
        for (const auto &p : b.params)
            q->setParam(p.first, p.second);
        q->open();
        return q;
    }

    // Line report rows as "line's bill code/line number".
    QStringList lineRows(LineReport r, const Ticks &ticks, AuditChoice audit = AuditChoice::Audited,
                         QDate begin = kFirst, QDate end = kLast)
    {
        // The result's order is kept, so a case also checks how the report sorts. The bill code is
        // read from BILLCODE_1 because BILLCODE is the head's column.
        const Statement s = LineReportStatement(r);
        auto q = run(s, input(s, ticks, audit, begin, end));
        QStringList out;
        for (int i = 0; i < q->recordCount(); ++i)
            out << q->value(i, "BILLCODE_1").asString() + "/" + q->value(i, "SH").asString();
        return out;
    }

    // Statistics rows, each its columns joined by "|".
    QStringList countRows(OtherCountGrouping g, const Ticks &ticks, AuditChoice audit = AuditChoice::Audited,
                          QDate begin = kFirst, QDate end = kLast)
    {
        const Statement s = OtherCountStatement();
        // The grouping's numeric value is the choice handed to the composed statement.
        auto q = run(s, input(s, ticks, audit, begin, end), int(g));
        // The rows below are joined by position, so names and order of the columns are checked
        // first; otherwise a swapped pair of columns would show up only as puzzling values.
        EXPECT_EQ(q->fieldNames(), OtherCountColumns(g));
        QStringList out;
        for (int i = 0; i < q->recordCount(); ++i) {
            QStringList cols;
            // Every column takes part, so an expected row spells out the grouping columns, the
            // goods columns and the four sums without a gap.
            for (int c = 0; c < q->fieldCount(); ++c)
                cols << q->value(i, c).asString();
            out << cols.join('|');
        }
        return out;
    }

    // Members are destroyed in reverse order, so the connection goes before the directory that
    // provided its account set. Keep app declared ahead of conn.
    lztest::TempAppDir app;
    db::Connection conn;
    int root = 0, child = 0, other = 0;
};

// ---- Line reports --------------------------------------------------------------------------------

TEST_F(StockBillReportSqlTest, OtherReceiptAndIssueLinesByPeriodStateAndFilters)
{
    // RK1 has two lines, so a filter on goods can keep one line of a bill and drop the other. RK2
    // differs from it in partner, handler, type and warehouse, which gives each of those filters a
    // bill to leave out.
    rk("RK1", "RK", kFirst, "C1", "甲", true, {{"G1", "1", "10"}, {"G2", "2", "20"}}, "张三", "采购", "主仓");
    // The partner name holds a quote and ends in a blank. Looking it up exactly as shown proves
    // that the text is neither broken by the quote nor missed because of the blank.
    rk("RK2", "RK", kLast, "C2", "O'Brien ", true, {{"G3", "3", "30"}}, "李四", "赠品", "分仓");
    rk("RK3", "RK", kFirst.addDays(5), "C1", "甲", false, {{"G1", "4", "40"}});
    // RK0 and RK9 lie one day before and one day after the period and are otherwise ordinary
    // audited receipts, so nothing but the date keeps them out.
    rk("RK0", "RK", kFirst.addDays(-1), "C1", "甲", true, {{"G1", "5", "50"}});
    rk("RK9", "RK", kLast.addDays(1), "C1", "甲", true, {{"G1", "6", "60"}});
    // The issues share day, partner and goods with RK1; BILLTYPE is what must keep them out of the
    // receipt report. Their two issue types serve the type filter.
    rk("CK1", "CK", kFirst, "C1", "甲", true, {{"G1", "7", "70"}}, "张三", "报损");
    rk("CK2", "CK", kFirst, "C1", "甲", true, {{"G2", "8", "80"}}, "张三", "盘亏");

    struct Case
    {
        const char *name;
        LineReport report;
        Ticks ticks;
        AuditChoice audit;
        QStringList rows;
    };
    // The rows are listed in the report's order. With every state, RK3 of 6 March stands between
    // RK1 of 1 March and RK2 of 31 March, so the order follows the date and not the bill code. The
    // handler case shows that blanks typed around a name do not prevent a match, and the colour
    // case expects nothing since all lines are red.
    const Case cases[] = {
        {"audited receipts, both ends of the period", LineReport::SPRK, {}, AuditChoice::Audited,
         {"RK1/1", "RK1/2", "RK2/1"}},
        {"unaudited only", LineReport::SPRK, {}, AuditChoice::NotAudited, {"RK3/1"}},
        {"every state", LineReport::SPRK, {}, AuditChoice::All, {"RK1/1", "RK1/2", "RK3/1", "RK2/1"}},
        {"issues only in the issue report", LineReport::SPCK, {}, AuditChoice::Audited, {"CK1/1", "CK2/1"}},
        {"partner with a quote, as shown", LineReport::SPRK, {{"btnUnit", "O'Brien "}}, AuditChoice::Audited,
         {"RK2/1"}},
        {"partner text that is SQL is a value", LineReport::SPRK, {{"btnUnit", "x' OR '1'='1"}}, AuditChoice::All, {}},
        {"handler", LineReport::SPRK, {{"btnMan", " 李四 "}}, AuditChoice::Audited, {"RK2/1"}},
        {"receipt type", LineReport::SPRK, {{"btnRkType", "采购"}}, AuditChoice::Audited, {"RK1/1", "RK1/2"}},
        {"issue type", LineReport::SPCK, {{"btnRkType", "盘亏"}}, AuditChoice::Audited, {"CK2/1"}},
        {"goods code", LineReport::SPRK, {{"btnSpCode", "G2"}}, AuditChoice::Audited, {"RK1/2"}},
        {"goods name", LineReport::SPRK, {{"btnSpName", "G3"}}, AuditChoice::Audited, {"RK2/1"}},
        {"model (规格型号)", LineReport::SPRK, {{"btnSpKg", "G1规格"}}, AuditChoice::Audited, {"RK1/1"}},
        {"brand", LineReport::SPRK, {{"btnPinPai", "牌"}}, AuditChoice::Audited, {"RK1/1", "RK1/2", "RK2/1"}},
        {"colour", LineReport::SPRK, {{"btnColor", "蓝"}}, AuditChoice::Audited, {}},
        {"barcode", LineReport::SPRK, {{"btnSn", "G3690"}}, AuditChoice::Audited, {"RK2/1"}},
        {"category with its sub-categories", LineReport::SPRK, {{"btnClass", QString("%1)根").arg(root)}},
         AuditChoice::Audited, {"RK1/1", "RK1/2"}},
        {"sub-category alone", LineReport::SPRK, {{"btnClass", QString("%1)子类").arg(child)}},
         AuditChoice::Audited, {"RK1/2"}},
        {"warehouse", LineReport::SPRK, {{"btnCK", "分仓"}}, AuditChoice::Audited, {"RK2/1"}},
        {"ticked but blank adds nothing", LineReport::SPRK, {{"btnCK", "  "}, {"btnUnit", ""}},
         AuditChoice::Audited, {"RK1/1", "RK1/2", "RK2/1"}},
        {"filters together", LineReport::SPRK, {{"btnUnit", "甲"}, {"btnSpCode", "G1"}}, AuditChoice::All,
         {"RK1/1", "RK3/1"}},
    };
    // The case's name is added to a failure, because the comparison itself shows just two lists of
    // rows.
    for (const Case &c : cases)
        EXPECT_EQ(lineRows(c.report, c.ticks, c.audit), c.rows) << c.name;

    // A single day counts its own bills.
    EXPECT_EQ(lineRows(LineReport::SPRK, {}, AuditChoice::Audited, kLast, kLast), QStringList{"RK2/1"});
}

TEST_F(StockBillReportSqlTest, ALineWhoseGoodsRecordIsGoneIsStillListed)
{
    // GX has no record in ZLSPINFO, which for the report is the same as a record deleted after the
    // bill was made. Its line carries its own name.
    rk("RK1", "RK", kFirst, "C1", "甲", true, {{"G1", "1", "10"}, {"GX", "2", "20", "旧商品"}});
    EXPECT_EQ(lineRows(LineReport::SPRK, {}), (QStringList{"RK1/1", "RK1/2"}));
    // A category filter finds no category for it.
    EXPECT_EQ(lineRows(LineReport::SPRK, {{"btnClass", QString("%1)根").arg(root)}}), QStringList{"RK1/1"});

    // The line's columns and the head's stand side by side.
    const Statement s = LineReportStatement(LineReport::SPRK);
    // Run without filters to look at single columns: row 0 is the line of G1, row 1 that of GX.
    auto q = run(s, input(s, {}));
    ASSERT_EQ(q->recordCount(), 2);
    EXPECT_EQ(q->value(1, "BILLCODE").asString(), "RK1");
    EXPECT_EQ(q->value(1, "SPNAME").asString(), "旧商品");
    // The category is not stored on the line but comes from the goods record. For GX it is
    // therefore NULL, while G1 in row 0 has the root's id.
    EXPECT_TRUE(q->value(1, "CLASSID").isNull());
    EXPECT_EQ(q->value(0, "CLASSID").asInt(), root);
    EXPECT_EQ(q->value(0, "CUSNAME").asString(), "甲");
    // These columns need only be present, whatever they hold. Where head and line both have a
    // column of the same name, the second gets a suffix, as FIELD5 and FIELD5_2 show.
    for (const char *f : {"BILLMONEY", "INOUTTYPE", "FIELD5", "SPPRICE", "SPMONEY", "FIELD5_2", "SPNOTE"})
        EXPECT_TRUE(q->hasField(f)) << f;
}

TEST_F(StockBillReportSqlTest, TransferAndStocktakingLines)
{
    // DB1 and DB3 go into 分仓 from different warehouses, and DB2 leaves it. The same warehouse name
    // must thus give two transfers under the "in" filter and one under the "out" filter.
    transfer("DB1", kFirst, "主仓", "分仓", true, {{"G1", "1", "10"}});
    transfer("DB2", kFirst, "分仓", "主仓", true, {{"G2", "2", "20"}});
    transfer("DB3", kFirst, "三仓", "分仓", false, {{"G3", "3", "30"}});
    // Stocktaking lines have no amount, hence the nullptr. PD1 is audited and PD2 is not, so the
    // audit state separates them as well as the warehouse.
    stocktaking("PD1", kFirst, "主仓", true, {{"G1", "-1.5", nullptr}, {"G2", "2", nullptr}});
    stocktaking("PD2", kLast, "分仓", false, {{"G3", "0.25", nullptr}});

    struct Case
    {
        const char *name;
        LineReport report;
        Ticks ticks;
        AuditChoice audit;
        QStringList rows;
    };
    // Cases that test a filter use every audit state, so that DB3 and PD2, both unaudited, can be
    // found; the audited cases check that the two stay out.
    const Case cases[] = {
        {"audited transfers", LineReport::CKDB, {}, AuditChoice::Audited, {"DB1/1", "DB2/1"}},
        {"into a warehouse, whatever the source", LineReport::CKDB, {{"btnInCK", "分仓"}}, AuditChoice::All,
         {"DB1/1", "DB3/1"}},
        {"out of a warehouse", LineReport::CKDB, {{"btnOutCK", "分仓"}}, AuditChoice::All, {"DB2/1"}},
        {"transfer goods", LineReport::CKDB, {{"btnSpCode", "G2"}, {"btnMan", "李四"}}, AuditChoice::All, {"DB2/1"}},
        {"audited stocktaking", LineReport::KCPD, {}, AuditChoice::Audited, {"PD1/1", "PD1/2"}},
        {"stocktaking of a warehouse", LineReport::KCPD, {{"btnCK", "分仓"}}, AuditChoice::All, {"PD2/1"}},
        {"stocktaking by category", LineReport::KCPD, {{"btnClass", QString("%1)子类").arg(child)}},
         AuditChoice::All, {"PD1/2"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lineRows(c.report, c.ticks, c.audit), c.rows) << c.name;

    const Statement s = LineReportStatement(LineReport::KCPD);
    // The default input takes audited bills only, which leaves the two lines of PD1. Row 0 is G1:
    // book 10, counted 8.5, difference -1.5.
    auto q = run(s, input(s, {}));
    ASSERT_EQ(q->recordCount(), 2);
    EXPECT_EQ(q->value(0, "SPSYSQTY"), DValue("10"));
    EXPECT_EQ(q->value(0, "SPPDQTY"), DValue("8.5"));
    EXPECT_EQ(q->value(0, "SPQTY"), DValue("-1.5"));
}

TEST_F(StockBillReportSqlTest, LineReportsPanelsFollowTheirKinds)
{
    // Gives each filter as "tick box:caption" in panel order, so a filter that is missing, moved
    // or renamed changes the list.
    auto checks = [](LineReport r) {
        QStringList out;
        for (const reports::ReportFilter &f : LineReportStatement(r).query.filters)
            out << f.checkName + ":" + f.caption;
        return out;
    };
    // The six goods filters appear in the same order in every panel compared below; what differs
    // is what stands before and after them.
    const QStringList goods{"btnSpCode:货品编码", "btnSpName:货品名称", "btnSpKg:货品规格",
                            "btnPinPai:品牌名称", "btnColor:颜色名称",  "btnSn:条形码"};
    EXPECT_EQ(checks(LineReport::SPRK),
              QStringList({"btnUnit:对方单位", "btnMan:经  手 人", "btnRkType:入库类型"}) + goods +
                  QStringList({"btnClass:商品类别", "btnCK:仓库名称"}));
    // The issue panel keeps the tick box name btnRkType and changes its caption alone, which is
    // why the issue type cases also tick btnRkType.
    EXPECT_EQ(checks(LineReport::SPCK).at(2), "btnRkType:出库类型");
    // Stocktaking has no partner and no type, so its panel starts with the handler.
    EXPECT_EQ(checks(LineReport::KCPD), QStringList{"btnMan:经  手 人"} + goods +
                                            QStringList({"btnClass:商品类别", "btnCK:仓库名称"}));
    // A transfer has two warehouses, so a filter for each replaces the single one.
    EXPECT_EQ(checks(LineReport::CKDB), QStringList{"btnMan:经  手 人"} + goods +
                                            QStringList({"btnClass:商品类别", "btnInCK:调入仓库", "btnOutCK:调出仓库"}));
    EXPECT_EQ(KindOfLineReport(LineReport::KCPD), bills::BillKindId::PD);
    EXPECT_EQ(KindOfLineReport(LineReport::CKDB), bills::BillKindId::DB);
}

// ---- Statistics ----------------------------------------------------------------------------------

TEST_F(StockBillReportSqlTest, StatisticsSumIssuesAndReceiptsSideBySide)
{
    // G1 is both issued and received, G2 only received and G3 only issued. This yields a row with
    // both sides filled and rows where the absent side must read 0.
    rk("CK1", "CK", kFirst, "C1", "甲", true, {{"G1", "3", "30"}}, "张三", "报损");
    // The amount 0.0001 is the smallest step of four decimal places; it must come out of the sum
    // unrounded.
    rk("RK1", "RK", kLast, "C1", "甲", true, {{"G1", "5", "50"}, {"G2", "1.5", "0.0001"}}, "李四", "采购");
    rk("RK2", "RK", kFirst, "C2", "乙", false, {{"G1", "7", "70"}}, "张三", "赠品");
    rk("CK2", "CK", kFirst, "C2", "乙", true, {{"G3", "2", "20"}}, "张三", "盘亏");
    // The quantities of 100 outside the period would be plain to see in the sums: G1 would show
    // 103 issued or 105 received.
    rk("CK0", "CK", kFirst.addDays(-1), "C1", "甲", true, {{"G1", "100", "100"}});
    rk("RK9", "RK", kLast.addDays(1), "C1", "甲", true, {{"G1", "100", "100"}});

    // The goods columns in their order: code, name, model, unit, colour, brand, barcode. The name
    // is the record's, although these lines carry the code as name.
    const QString g1 = "G1|商品一|G1规格|个|红|牌|G1690";
    const QString g2 = "G2|商品二|G2规格|个|红|牌|G2690";
    const QString g3 = "G3|商品三|G3规格|个|红|牌|G3690";
    using G = OtherCountGrouping;
    struct Case
    {
        const char *name;
        G grouping;
        Ticks ticks;
        AuditChoice audit;
        QStringList rows;
    };
    // The four figures after the goods are quantity and amount issued, then quantity and amount
    // received. With every state, G1 has received 5 + 7 = 12 for 50 + 70 = 120. A type filter acts
    // on its own side: receipt type 赠品 leaves RK2's 7 for 70 while the 3 issued stay, and G2
    // disappears because its one receipt has another type.
    const Case cases[] = {
        {"by goods: issued 3 and received 5", G::ByGoods, {}, AuditChoice::Audited,
         {g1 + "|3|30|5|50", g2 + "|0|0|1.5|0.0001", g3 + "|2|20|0|0"}},
        {"by partner", G::ByPartner, {}, AuditChoice::Audited,
         {"C1|甲|" + g1 + "|3|30|5|50", "C1|甲|" + g2 + "|0|0|1.5|0.0001", "C2|乙|" + g3 + "|2|20|0|0"}},
        {"by handler", G::ByHandler, {}, AuditChoice::Audited,
         {"张三|" + g1 + "|3|30|0|0", "张三|" + g3 + "|2|20|0|0", "李四|" + g1 + "|0|0|5|50",
          "李四|" + g2 + "|0|0|1.5|0.0001"}},
        {"unaudited only", G::ByGoods, {}, AuditChoice::NotAudited, {g1 + "|0|0|7|70"}},
        {"every state", G::ByGoods, {}, AuditChoice::All,
         {g1 + "|3|30|12|120", g2 + "|0|0|1.5|0.0001", g3 + "|2|20|0|0"}},
        {"issue type filters the issue side only", G::ByGoods, {{"btnCkType", "盘亏"}}, AuditChoice::Audited,
         {g1 + "|0|0|5|50", g2 + "|0|0|1.5|0.0001", g3 + "|2|20|0|0"}},
        {"receipt type filters the receipt side only", G::ByGoods, {{"btnRkType", "赠品"}}, AuditChoice::All,
         {g1 + "|3|30|7|70", g3 + "|2|20|0|0"}},
        {"partner", G::ByGoods, {{"btnUnit", "乙"}}, AuditChoice::All, {g1 + "|0|0|7|70", g3 + "|2|20|0|0"}},
        {"handler and goods code", G::ByGoods, {{"btnMan", "张三"}, {"btnSpCode", "G1"}}, AuditChoice::All,
         {g1 + "|3|30|7|70"}},
        {"category with its sub-categories", G::ByGoods, {{"btnClass", QString("%1)根").arg(root)}},
         AuditChoice::Audited, {g1 + "|3|30|5|50", g2 + "|0|0|1.5|0.0001"}},
        {"warehouse of no bill", G::ByGoods, {{"btnCK", "分仓"}}, AuditChoice::All, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(countRows(c.grouping, c.ticks, c.audit), c.rows) << c.name;

    // A single day counts its own bills, at either end.
    EXPECT_EQ(countRows(G::ByGoods, {}, AuditChoice::Audited, kLast, kLast),
              (QStringList{g1 + "|0|0|5|50", g2 + "|0|0|1.5|0.0001"}));
    // On the first day G1 shows no receipt, since RK2 of that day is not audited.
    EXPECT_EQ(countRows(G::ByGoods, {}, AuditChoice::Audited, kFirst, kFirst),
              (QStringList{g1 + "|3|30|0|0", g3 + "|2|20|0|0"}));
}

TEST_F(StockBillReportSqlTest, StatisticsGroupByCodesWithTheCurrentNames)
{
    // Goods and partner renamed after their bills: one row under each code with today's names.
    conn.execute("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME) VALUES ('C1', '新甲')");
    // The same goods and the same partner code appear in three bills under different names.
    // Grouping by name would split them; by code they give one row with 1 + 2 = 3 received and 0.5
    // issued.
    rk("RK1", "RK", kFirst, "C1", "旧甲", true, {{"G1", "1", "10", "旧名一"}});
    rk("RK2", "RK", kFirst, "C1", "甲", true, {{"G1", "2", "20", "商品一"}});
    rk("CK1", "CK", kFirst, "C1", "旧甲", true, {{"G1", "0.5", "5", "更旧的名"}});
    // The rename follows the bills, so the lines keep the old name and model while the report must
    // show the new ones.
    conn.execute("UPDATE ZLSPINFO SET SPNAME='新名一', SPKG='新规格' WHERE SPCODE='G1'");
    // A NULL quantity or amount counts as 0, also where it is the only one of its sum.
    rk("RK3", "RK", kFirst, "C1", "新甲", true, {{"G2", "4", nullptr}, {"G2", nullptr, "8"}});
    // Both figures are NULL here. In the partner statistics this is the one line of G3 under C1,
    // and it must still give a row, with zeros.
    rk("CK2", "CK", kFirst, "C1", "新甲", true, {{"G3", nullptr, nullptr}});
    // Goods and partner records deleted: the lines still count, under the names they carry.
    rk("RK4", "RK", kFirst, "C9", "旧客户", true, {{"GX", "6", "60", "旧商品"}});
    // Partners typed without a code stay apart by name.
    rk("RK5", "RK", kFirst, QString(), "散客甲", true, {{"G3", "1", "1"}});
    // RK5 has NULL as partner code and RK6 an empty string. Both show a blank code, yet they must
    // remain two rows because the names differ.
    rk("RK6", "RK", kFirst, "", "散客乙", true, {{"G3", "2", "2"}});

    using G = OtherCountGrouping;
    // G2 adds 4 and NULL to 4, and NULL and 8 to 8. G3 receives 1 + 2 = 3 from the partners
    // without a code, as partners play no part in this grouping.
    EXPECT_EQ(countRows(G::ByGoods, {}),
              (QStringList{"G1|新名一|新规格|个|红|牌|G1690|0.5|5|3|30", "G2|商品二|G2规格|个|红|牌|G2690|0|0|4|8",
                           "G3|商品三|G3规格|个|红|牌|G3690|0|0|3|3", "GX|旧商品|GX规格|个|红|牌|GX690|0|0|6|60"}));
    // Partners with a blank code sort first. G3 appears three times here, once for each of them
    // and once for C1.
    EXPECT_EQ(countRows(G::ByPartner, {}),
              (QStringList{"|散客乙|G3|商品三|G3规格|个|红|牌|G3690|0|0|2|2",
                           "|散客甲|G3|商品三|G3规格|个|红|牌|G3690|0|0|1|1",
                           "C1|新甲|G1|新名一|新规格|个|红|牌|G1690|0.5|5|3|30",
                           "C1|新甲|G2|商品二|G2规格|个|红|牌|G2690|0|0|4|8",
                           "C1|新甲|G3|商品三|G3规格|个|红|牌|G3690|0|0|0|0",
                           "C9|旧客户|GX|旧商品|GX规格|个|红|牌|GX690|0|0|6|60"}));
}

TEST_F(StockBillReportSqlTest, StatisticsRefuseAnUnknownGrouping)
{
    const Statement s = OtherCountStatement();
    // There are three groupings, numbered from 0, so 3 is the first value past the end. The
    // exception comes while the text is composed, before a query exists.
    EXPECT_THROW(build(s, input(s, {}), 3), std::out_of_range);
    EXPECT_EQ(OtherCountGroupingItems(), (QStringList{"按往来单位统计", "按经手人统计", "按商品统计"}));
}

TEST_F(StockBillReportSqlTest, StatisticsFiltersNarrowTheCountedRowsAndTheNamesOfGoneRecords)
{
    // C9 and GX have no records: they show what the counted bills and lines carry.
    rk("RK1", "RK", kFirst, "C9", "旧客户", true, {{"GX", "1", "10", "旧商品"}}, "张三", "采购");
    // The second bill of C9 and GX has another partner name, goods name, handler and warehouse.
    // Whichever of these a filter uses, one of the two bills is left, and the names shown must be
    // from that one.
    rk("CK1", "CK", kFirst, "C9", "改名客户", true, {{"GX", "2", "20", "另一名"}}, "李四", "报损", "分仓");
    rk("RK2", "RK", kFirst, "C1", "甲", true, {{"G1", "3", "30", "旧名一"}}, "张三", "赠品");
    rk("CK2", "CK", kFirst, "C1", "甲", true, {{"G1", "4", "40"}}, "张三", "盘亏");

    const QString g1 = "G1|商品一|G1规格|个|红|牌|G1690";
    // The name is left open because GX has no record; each case fills in the name carried by the
    // lines it counts.
    const QString gx = "GX|%1|GX规格|个|红|牌|GX690";
    using G = OtherCountGrouping;
    struct Case
    {
        const char *name;
        G grouping;
        Ticks ticks;
        QStringList rows;
    };
    // The name filter looks at the line: 旧名一 finds RK2, though the row then shows the record's
    // name 商品一. Partner 甲 with issue type 报损 drops CK2, which has type 盘亏, but leaves the receipt
    // of 3 for 30; receipt type 采购 drops RK2 in the same way and leaves the issue of 4 for 40.
    const Case cases[] = {
        {"a gone partner and goods named by the bills counted", G::ByPartner, {{"btnUnit", "改名客户"}},
         {"C9|改名客户|" + gx.arg("另一名") + "|2|20|0|0"}},
        {"the code finds goods without a record", G::ByHandler, {{"btnSpCode", "GX"}},
         {"张三|" + gx.arg("旧商品") + "|0|0|1|10", "李四|" + gx.arg("另一名") + "|2|20|0|0"}},
        {"goods names as the lines carry them", G::ByGoods, {{"btnSpName", "旧名一"}}, {g1 + "|0|0|3|30"}},
        {"partner and the issue type", G::ByGoods, {{"btnUnit", "甲"}, {"btnCkType", "报损"}}, {g1 + "|0|0|3|30"}},
        {"partner and the receipt type", G::ByGoods, {{"btnUnit", "甲"}, {"btnRkType", "采购"}}, {g1 + "|4|40|0|0"}},
        {"warehouse", G::ByGoods, {{"btnCK", "分仓"}}, {gx.arg("另一名") + "|2|20|0|0"}},
    };
    // The audit state is left at its default, as all four bills are audited.
    for (const Case &c : cases)
        EXPECT_EQ(countRows(c.grouping, c.ticks), c.rows) << c.name;
}

} // namespace
