// Transfers: the rule the editor and the audit share, the postings of stored transfers through
// real audits and un-audits (quantity and value move from the source to the target and come back),
// and the audit refusing a stored transfer that breaks the rule, with nothing posted.
#include "PostingFixture.h"

#include "core/rules/AuditFrame.h"
#include "inventory/rules/StockPosting.h"
#include "inventory/rules/TransferRules.h"

using namespace posting;
using inventory::CheckTransfer;
using inventory::PostDirection;
using inventory::TransferFault;
using inventory::TransferLineQty;

namespace {

const PostDirection Audit = PostDirection::Audit;
const PostDirection Unaudit = PostDirection::Unaudit;

// Stores a transfer as a save does, and the records of its goods; lines go in reverse so only
// ORDER BY SH gives their order.
void insertTransfer(db::Connection &c, const QString &code, const QString &out, const QString &in,
                    bool audited, const std::vector<Line> &lines)
{
    // The goods record gets the trimmed code while the line below keeps the code as given, so a
    // line stored with blanks around its code still belongs to a known goods.
    for (const Line &l : lines)
        goodsRecord(c, QString::fromUtf8(l.code).trimmed());
    // Only the flag ISSH follows the audited argument. SHMAN stays empty and no stock moves, so a
    // test that stores an already audited transfer must set up the stock rows itself. The
    // warehouses go in untrimmed, which lets a case store one with blanks.
    c.execute("INSERT INTO DBBILL (BILLCODE, DDATE, BILLMAN, ISSH, ISPRINT, OPERMAN, SHMAN, OUTCK, INCK) "
              "VALUES (:C, CURRENT_DATE, '经手人', :S, FALSE, 'admin', '', :O, :I)",
              {{"C", code}, {"S", audited}, {"O", out}, {"I", in}});
    // The index is a signed int so that the countdown can end at -1; with no lines it starts there
    // and nothing is inserted.
    for (int i = int(lines.size()) - 1; i >= 0; --i) {
        const Line &l = lines[size_t(i)];
        // SPKG is stored with blanks around it so that a test can see the audit trim it. SPMONEY
        // is its own value, not price times quantity. A line with sh 0 takes its position: the
        // first line gets 1, while a line with sh 7 keeps 7.
        c.execute("INSERT INTO DBBILL_2 (BILLCODE, SPCODE, SPNAME, SPKG, SPDW, SPSN, SPPINPAI, SPCOLOR, "
                  "SPPRICE, SPQTY, SPMONEY, SH) VALUES (:B, :C, :N, ' 规格 ', '个', '690', '牌', '红', :P, :Q, :M, :SH)",
                  {{"B", code},
                   {"C", QString::fromUtf8(l.code)},
                   {"N", QString::fromUtf8(l.name)},
                   {"P", D(l.price)},
                   {"Q", D(l.qty)},
                   {"M", D(l.money)},
                   {"SH", l.sh ? l.sh : i + 1}});
    }
}

db::Value transferHead(db::Connection &c, const QString &code, const char *field)
{
    // A column name cannot be a bound parameter, so it is put into the text; pass only literal
    // column names here.
    return c.scalar(QStringLiteral("SELECT %1 FROM DBBILL WHERE BILLCODE=:C").arg(field), {{"C", code}});
}

// "qty@cost" of a stock row ("-" for a NULL cost), "none" without one.
QString row(db::Connection &c, const QString &ck, const QString &code)
{
    const StockRow r = stock(c, ck, code);
    if (!r.exists)
        return QStringLiteral("none");
    return r.qty.asDecimal().toString(4) + QLatin1Char('@')
           + (r.price.isNull() ? QStringLiteral("-") : r.price.asDecimal().toString(4));
}

// Gives the tests a source and a target warehouse by name; neither holds stock until a test sets
// it or an audit makes the row.
class TransferTest : public PostingTest
{
protected:
    const QString src = QStringLiteral("南仓");
    const QString dst = QStringLiteral("北仓");
};

} // namespace

// Calls CheckTransfer alone, without the fixture, so no stored bill or stock takes part.
TEST(TransferRule, SameWarehouseFirstThenTheFirstNegativeLine)
{
    // The line numbers have a gap, so a line's number and its position differ. The second line is
    // below zero by the smallest four-place amount, and the third is far lower but must not be the
    // one reported.
    const std::vector<TransferLineQty> negative = {
        {1, "A", D("2")}, {3, " B ", D("-0.0001")}, {4, "C", D("-5")}};
    const struct
    {
        const char *what;
        QString out, in;
        std::vector<TransferLineQty> lines;
        std::optional<TransferFault::Kind> kind;
        int line;
        QString message;
    } cases[] = {
        {"different warehouses, lines of 0 and more", "南仓", "北仓", {{1, "A", D("0")}, {2, "B", D("3.5")}},
         std::nullopt, -1, {}},
        {"no lines", "南仓", "北仓", {}, std::nullopt, -1, {}},
        {"same warehouse", "南仓", "南仓", {}, TransferFault::Kind::SameWarehouse, -1, "调出与调入仓库不能相同"},
        {"same once trimmed", " 南仓", "南仓 ", {}, TransferFault::Kind::SameWarehouse, -1, "调出与调入仓库不能相同"},
        {"same warehouse before a negative line", "南仓", "南仓", negative, TransferFault::Kind::SameWarehouse, -1,
         "调出与调入仓库不能相同"},
        {"first negative line, named by its number and goods", "南仓", "北仓", negative,
         TransferFault::Kind::NegativeQty, 1, "第3行商品【B】的调货数量不能为负数。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto f = CheckTransfer(c.out, c.in, c.lines);
        ASSERT_EQ(f.has_value(), c.kind.has_value());
        // The assertion above has made sure that the case expects no fault either; going on would
        // read an empty optional.
        if (!f)
            continue;
        EXPECT_EQ(f->kind, *c.kind);
        EXPECT_EQ(f->line, c.line);
        EXPECT_EQ(f->message, c.message);
    }
}

TEST_F(TransferTest, AuditMovesQuantityAndValueFromSourceToTarget)
{
    struct Case
    {
        const char *what;
        // Without a value the warehouse has no stock row at all, which is not the same as a row
        // holding 0.
        std::optional<std::pair<const char *, const char *>> srcBefore, dstBefore;  // qty, cost
        Line line;
        const char *srcAfter, *dstAfter;
    };
    // The target's new cost is its old value plus the line amount, divided by the new quantity:
    // (10 × 5 + 40) / 15 = 6, and with an amount of 30, 80 / 15 = 5.3333. A target holding 0 takes
    // the line price instead: 2 goods for 25 cost 10 each, not 12.5.
    const Case cases[] = {
        {"target averages from the line amount, source keeps its cost", {{"20", "3"}}, {{"10", "5"}},
         {"G", "5", "8", "40"}, "15.0000@3.0000", "15.0000@6.0000"},
        {"the amount, not price x quantity, values the goods", {{"20", "3"}}, {{"10", "5"}},
         {"G", "5", "8", "30"}, "15.0000@3.0000", "15.0000@5.3333"},
        {"no rows: target at the line price, source negative without cost", std::nullopt, std::nullopt,
         {"G", "4", "2.5", "10"}, "-4.0000@-", "4.0000@2.5000"},
        {"target holding 0 takes the line price whatever its old cost", {{"9", "1"}}, {{"0", "7"}},
         {"G", "2", "10", "25"}, "7.0000@1.0000", "2.0000@10.0000"},
        {"quantity 0 into an empty target sets its cost", {{"9", "1"}}, {{"0", "7"}}, {"G", "0", "4", "0"},
         "9.0000@1.0000", "0.0000@4.0000"},
        {"quantity 0 into a held target changes nothing", {{"9", "1"}}, {{"3", "7"}}, {"G", "0", "4", "0"},
         "9.0000@1.0000", "3.0000@7.0000"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        const QString code = QStringLiteral("DB.20240101-%1").arg(n, 5, 10, QChar('0'));
        // Each case has its own goods, so the stock left by one case cannot change the next.
        const QString goods = QStringLiteral("G%1").arg(n);
        const QByteArray g = goods.toUtf8();
        Line l = c.line;
        // The line holds only a pointer into g, so g must live until insertTransfer has read the
        // code.
        l.code = g.constData();
        if (c.srcBefore)
            setStock(conn, src, goods, c.srcBefore->first, c.srcBefore->second);
        if (c.dstBefore)
            setStock(conn, dst, goods, c.dstBefore->first, c.dstBefore->second);
        insertTransfer(conn, code, src, dst, false, {l});

        bills::AuditStoredBill(conn, bills::BillKindId::DB, code, true, bills::AuditOrigin::List, op);

        EXPECT_EQ(row(conn, src, goods), QString::fromLatin1(c.srcAfter));
        EXPECT_EQ(row(conn, dst, goods), QString::fromLatin1(c.dstAfter));
        EXPECT_TRUE(transferHead(conn, code, "ISSH").asBool());
        EXPECT_EQ(transferHead(conn, code, "SHMAN").asString(), op);
    }
    // The descriptive columns of a created row come from the line, trimmed.
    EXPECT_EQ(stock(conn, dst, "G3").kg, QStringLiteral("规格"));
    // G3 is the case that started without rows, so the audit made the source row too, at minus 4.
    EXPECT_EQ(stock(conn, src, "G3").kg, QStringLiteral("规格"));
}

TEST_F(TransferTest, AuditThenUnauditRestoresEveryRow)
{
    setStock(conn, src, "A", "30", "4");
    setStock(conn, dst, "A", "10", "5");     // averages without rounding: its cost comes back
    setStock(conn, src, "B", "5", "2");
    setStock(conn, dst, "B", "3", "2.5");    // rounds: its quantity comes back exactly
    setStock(conn, dst, "C", "0", "7");      // held nothing: the cost stays at the line price
    setStock(conn, "第三仓", "A", "1", "1"); // another warehouse is not touched
    // A stands on two lines, which a transfer allows: 5 and 2.5 leave the source together, from 30
    // down to 22.5.
    insertTransfer(conn, "DB.1", src, dst, false,
                   {{"A", "5", "8", "40"}, {"B", "3", "3.3333", "10"}, {"C", "2", "11", "22"},
                    {"A", "2.5", "6", "15"}, {"D", "1.5", "4", "6"}});

    bills::AuditStoredBill(conn, bills::BillKindId::DB, "DB.1", true, bills::AuditOrigin::List, op);
    EXPECT_EQ(row(conn, src, "A"), "22.5000@4.0000");
    EXPECT_EQ(row(conn, dst, "A"), "17.5000@6.0000");   // (50 + 40 + 15) / 17.5
    EXPECT_EQ(row(conn, dst, "D"), "1.5000@4.0000");
    EXPECT_EQ(row(conn, src, "D"), "-1.5000@-");
    bills::AuditStoredBill(conn, bills::BillKindId::DB, "DB.1", false, bills::AuditOrigin::List, op);

    // Three rows are joined without a separator: A in the source, A in the target, B in the
    // source. The target's cost is back at (105 - 55) / 10 = 5.
    EXPECT_EQ(row(conn, src, "A") + row(conn, dst, "A") + row(conn, src, "B"),
              "30.0000@4.000010.0000@5.00005.0000@2.0000");
    // The audit's average 17.5 / 6 does not fit four places, so the cost that comes back may be
    // off in the last place; only the quantity is compared.
    EXPECT_EQ(row(conn, dst, "B").left(7), "3.0000@");
    EXPECT_EQ(row(conn, dst, "C"), "0.0000@11.0000");
    // The source had no row for C; the one the audit made stays after the un-audit, at 0 and
    // without a cost.
    EXPECT_EQ(row(conn, src, "C"), "0.0000@-");
    EXPECT_EQ(row(conn, dst, "D"), "0.0000@4.0000");
    EXPECT_EQ(row(conn, src, "D"), "0.0000@-");
    EXPECT_EQ(row(conn, "第三仓", "A"), "1.0000@1.0000");
    EXPECT_FALSE(transferHead(conn, "DB.1", "ISSH").asBool());
    EXPECT_EQ(transferHead(conn, "DB.1", "SHMAN").asString(), op);
}

TEST_F(TransferTest, UnauditBringingTheTargetToZeroKeepsItsCost)
{
    insertTransfer(conn, "DB.1", src, dst, false, {{"A", "4", "5", "20"}});
    bills::AuditStoredBill(conn, bills::BillKindId::DB, "DB.1", true, bills::AuditOrigin::List, op);
    // Moved on meanwhile: the target's cost is 6 now.
    conn.execute("UPDATE STOCKINFO SET SPPRICE=6 WHERE CKNAME=:W AND SPCODE='A'", {{"W", dst}});
    // The target is worth 4 × 6 = 24 now and the line takes back 20, which leaves a value on no
    // quantity. No average can be formed, so the cost stays 6.
    bills::AuditStoredBill(conn, bills::BillKindId::DB, "DB.1", false, bills::AuditOrigin::List, op);
    EXPECT_EQ(row(conn, dst, "A"), "0.0000@6.0000");
    EXPECT_EQ(row(conn, src, "A"), "0.0000@-");
}

TEST_F(TransferTest, AStoredTransferBreakingTheRuleIsRefusedAtAuditWithNothingPosted)
{
    setStock(conn, src, "A", "10", "5");
    const struct
    {
        const char *code;
        QString out, in;
        std::vector<Line> lines;
        QString message;
    } cases[] = {
        {"DB.SAME", src, src, {{"A", "2", "8", "16"}}, "调货单【DB.SAME】不能审核：调出与调入仓库不能相同。"},
        {"DB.BLANKS", src + "  ", src, {{"A", "2", "8", "16"}},
         "调货单【DB.BLANKS】不能审核：调出与调入仓库不能相同。"},
        // Line 7 is the first negative line; line 1 would post before it if nothing checked.
        {"DB.NEG", src, dst, {{"A", "2", "8", "16"}, {"A", "-3", "8", "-24", "商品", 7}, {"A", "-1", "8", "-8", "商品", 9}},
         "调货单【DB.NEG】不能审核：第7行商品【A】的调货数量不能为负数。"},
        {"DB.NOOUT", "", dst, {{"A", "2", "8", "16"}}, "调货单【DB.NOOUT】不能审核：没有调出仓库。"},
        {"DB.NOIN", src, " ", {{"A", "2", "8", "16"}}, "调货单【DB.NOIN】不能审核：没有调入仓库。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        insertTransfer(conn, c.code, c.out, c.in, false, c.lines);
        try {
            bills::AuditStoredBill(conn, bills::BillKindId::DB, c.code, true, bills::AuditOrigin::List, op);
            // This records a failure without throwing, so the handler below does not catch it and
            // the checks after it still run.
            ADD_FAILURE() << "posted";
        } catch (const std::exception &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), c.message);
        }
        EXPECT_FALSE(transferHead(conn, c.code, "ISSH").asBool());
        EXPECT_EQ(transferHead(conn, c.code, "SHMAN").asString(), QString());
        EXPECT_EQ(row(conn, src, "A"), "10.0000@5.0000");
        // The target starts without a row, so even one line posted before the refusal would show
        // here as a new row.
        EXPECT_EQ(row(conn, dst, "A"), "none");
        // The transfers without a source or target must not leave a row under an empty warehouse
        // name either.
        EXPECT_EQ(row(conn, QString(), "A"), "none");
    }

    // The state is checked before the rule: a missing bill is reported as missing.
    try {
        bills::AuditStoredBill(conn, bills::BillKindId::DB, "DB.GONE", true, bills::AuditOrigin::List, op);
        ADD_FAILURE() << "posted";
    } catch (const bills::BillStateError &e) {
        EXPECT_EQ(e.reason(), bills::BillStateError::Reason::NotFound);
    }
}

TEST_F(TransferTest, AnAuditedTransferBreakingTheRuleCanStillBeUnaudited)
{
    // Audited before the rule held (stored so by another writer): its un-audit takes it back.
    setStock(conn, src, "A", "8", "5");
    // This is the stock as the audit of minus 3 left it: the source went from 5 up to 8, the
    // target from 0 down to -3. The un-audit goes back the same way.
    setStock(conn, dst, "A", "-3", "5");
    insertTransfer(conn, "DB.OLD", src, dst, true, {{"A", "-3", "5", "-15"}});
    bills::AuditStoredBill(conn, bills::BillKindId::DB, "DB.OLD", false, bills::AuditOrigin::List, op);
    EXPECT_EQ(row(conn, src, "A"), "5.0000@5.0000");
    EXPECT_EQ(row(conn, dst, "A"), "0.0000@5.0000");
    EXPECT_FALSE(transferHead(conn, "DB.OLD", "ISSH").asBool());
    // Audited again, the rule holds.
    EXPECT_ANY_THROW(bills::AuditStoredBill(conn, bills::BillKindId::DB, "DB.OLD", true, bills::AuditOrigin::List, op));
    EXPECT_EQ(row(conn, src, "A"), "5.0000@5.0000");
}
