// Stocktaking sheets at audit (the exact difference posts, un-audit takes it back, a goods on two
// lines and a negative count are refused) and the placing of device records on goods and stock rows.
#include "PostingFixture.h"

#include "core/rules/AuditFrame.h"
#include "inventory/rules/StockPosting.h"
#include "inventory/rules/StocktakingRules.h"

using namespace posting;
using inventory::PostDirection;
using inventory::UnplacedReason;

namespace {

struct PdLine
{
    const char *code;
    const char *book;
    const char *counted;
    const char *diff;
    int sh;
};

class StocktakingTest : public PostingTest
{
protected:
    void sheet(const QString &code, const std::vector<PdLine> &lines)
    {
        conn.execute("INSERT INTO PDBILL (BILLCODE, DDATE, BILLMAN, ISSH, ISPRINT, OPERMAN, SHMAN, CKNAME) "
                     "VALUES (:C, CURRENT_DATE, '经手人', FALSE, FALSE, 'admin', '', :W)",
                     {{"C", code}, {"W", ck}});
        for (const PdLine &l : lines) {
            goodsRecord(conn, QString::fromUtf8(l.code));
            conn.execute("INSERT INTO PDBILL_2 (BILLCODE, SPCODE, SPNAME, SPSN, SPSYSQTY, SPPDQTY, SPQTY, SH) "
                         "VALUES (:B, :C, '商品', '690', :K, :P, :Q, :SH)",
                         {{"B", code},
                          {"C", QString::fromUtf8(l.code)},
                          {"K", D(l.book)},
                          {"P", D(l.counted)},
                          {"Q", D(l.diff)},
                          {"SH", l.sh}});
        }
    }
    bool audited(const QString &code)
    {
        return conn.scalar("SELECT ISSH FROM PDBILL WHERE BILLCODE=:C", {{"C", code}}).asBool();
    }
    void goods(const char *code, const char *sn, bool inUse)
    {
        conn.execute("UPDATE OR INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPKG, SPDW, SPSN, SPPINPAI, SPCOLOR, SPNOTE, "
                     "SPSTATE) VALUES (:C, :N, '规格', '个', :S, '牌', '红', ' 备注 ', :U) MATCHING (SPCODE)",
                     {{"C", QString::fromUtf8(code)},
                      {"N", QStringLiteral("品名") + QString::fromUtf8(code)},
                      {"S", QString::fromUtf8(sn)},
                      {"U", inUse}});
    }
};

TEST_F(StocktakingTest, AuditAddsTheExactDifferenceAndUnauditTakesItBack)
{
    setStock(conn, ck, "G1", "10.5", "3");
    setStock(conn, ck, "G3", "5", "2");
    // Book 10.5 counted 10; a goods without a stock row counted 4; a count equal to the book.
    sheet("PD.1", {{"G1", "10.5", "10", "-0.5", 1}, {"G2", "0", "4", "4", 2}, {"G3", "5", "5", "0", 3}});

    bills::AuditStoredBill(conn, bills::BillKindId::PD, "PD.1", true, bills::AuditOrigin::List, op);
    EXPECT_TRUE(audited("PD.1"));
    EXPECT_EQ(stock(conn, ck, "G1").qty.asDecimal(), D("10"));
    EXPECT_EQ(stock(conn, ck, "G1").price.asDecimal(), D("3"));   // the cost never moves
    const StockRow g2 = stock(conn, ck, "G2");
    ASSERT_TRUE(g2.exists);
    EXPECT_EQ(g2.qty.asDecimal(), D("4"));
    EXPECT_TRUE(g2.price.isNull());
    EXPECT_EQ(stock(conn, ck, "G3").qty.asDecimal(), D("5"));

    bills::AuditStoredBill(conn, bills::BillKindId::PD, "PD.1", false, bills::AuditOrigin::List, op);
    EXPECT_FALSE(audited("PD.1"));
    EXPECT_EQ(stock(conn, ck, "G1").qty.asDecimal(), D("10.5"));
    EXPECT_EQ(stock(conn, ck, "G1").price.asDecimal(), D("3"));
    EXPECT_EQ(stock(conn, ck, "G2").qty.asDecimal(), D("0"));
    EXPECT_EQ(stock(conn, ck, "G3").qty.asDecimal(), D("5"));
}

TEST_F(StocktakingTest, AuditRefusesWhatTheEditorRefusesNamingTheBillAndTheLine)
{
    setStock(conn, ck, "G1", "10", "3");
    // Sheets written by another program; each posts once the line at fault is gone.
    const struct
    {
        const char *code;
        std::vector<PdLine> lines;
        const char *refusal;
        int faultySh;
        const char *g1After;   // G1's stock once the sheet without that line is audited
    } cases[] = {
        // The same goods on lines 2 and 5 (once with blanks around).
        {"PD.2", {{"G1", "10", "8", "-2", 2}, {"G2", "0", "1", "1", 3}, {" G1 ", "10", "9", "-1", 5}},
         "盘点单【PD.2】第5行的商品【G1】与第2行重复，一张盘点单中同一商品只能有一行。", 5, "8"},
        // A negative count: a device file with it is refused, and so is the sheet.
        {"PD.3", {{"G1", "8", "7", "-1", 1}, {"G2", "1", "-3", "-4", 4}},
         "盘点单【PD.3】第4行商品【G2】的实际库存“-3”小于零，盘点数量不能是负数。", 4, "7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        sheet(c.code, c.lines);
        const db::Decimal4 g1 = stock(conn, ck, "G1").qty.asDecimal();
        const bool g2Row = stock(conn, ck, "G2").exists;
        try {
            bills::AuditStoredBill(conn, bills::BillKindId::PD, c.code, true, bills::AuditOrigin::List, op);
            ADD_FAILURE() << "audited";
        } catch (const std::exception &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(c.refusal));
        }
        EXPECT_FALSE(audited(c.code));
        EXPECT_EQ(stock(conn, ck, "G1").qty.asDecimal(), g1);
        EXPECT_EQ(stock(conn, ck, "G2").exists, g2Row);

        conn.execute("DELETE FROM PDBILL_2 WHERE BILLCODE=:C AND SH=:S", {{"C", c.code}, {"S", c.faultySh}});
        bills::AuditStoredBill(conn, bills::BillKindId::PD, c.code, true, bills::AuditOrigin::List, op);
        EXPECT_EQ(stock(conn, ck, "G1").qty.asDecimal(), D(c.g1After));
    }
}

TEST_F(StocktakingTest, DeviceRecordsFindTheirGoodsAndStockOrAreListed)
{
    goods("G1", "6901", true);
    goods("G2", "6902", true);
    goods("G3", "6903", false);
    goods("G4", "6905", true);
    goods("G5", "6905", true);
    goods("G6", "6906", true);
    goods("G7", "6906", false);
    setStock(conn, ck, "G1", "10.5", "3");
    setStock(conn, QStringLiteral("别的仓库"), "G2", "7", "1");
    const std::vector<inventory::DeviceRow> rows = {
        {1, "6901", D("2")}, {2, "6999", D("1")}, {3, "6902", D("3")}, {4, "6903", D("1.5")},
        {5, "6905", D("1")}, {6, "6906", D("7")}, {7, " 6901 ", D("0.5")},
    };
    const inventory::DevicePlacement p = inventory::PlaceDeviceRows(conn, QStringLiteral(" 主仓库 "), rows);

    ASSERT_EQ(p.lines.size(), 3u);
    EXPECT_EQ(p.lines[0].spCode, QStringLiteral("G1"));
    EXPECT_EQ(p.lines[0].spName, QStringLiteral("品名G1"));
    EXPECT_EQ(p.lines[0].spNote, QStringLiteral("备注"));
    EXPECT_EQ(p.lines[0].bookQty, D("10.5"));
    EXPECT_EQ(p.lines[0].countedQty, D("2.5"));   // both records of its barcode
    EXPECT_TRUE(p.lines[0].hasStockRow);
    // No stock row in this warehouse (only in another one): book 0.
    EXPECT_EQ(p.lines[1].spCode, QStringLiteral("G2"));
    EXPECT_EQ(p.lines[1].bookQty, D("0"));
    EXPECT_FALSE(p.lines[1].hasStockRow);
    // The one goods in use of a barcode another, stopped goods carries too.
    EXPECT_EQ(p.lines[2].spCode, QStringLiteral("G6"));

    ASSERT_EQ(p.unplaced.size(), 3u);
    EXPECT_EQ(p.unplaced[0].reason, UnplacedReason::UnknownBarcode);
    EXPECT_EQ(p.unplaced[1].reason, UnplacedReason::GoodsDisabled);
    EXPECT_EQ(p.unplaced[2].reason, UnplacedReason::AmbiguousBarcode);
    EXPECT_EQ(inventory::UnplacedText(p.unplaced[0]), QStringLiteral("条码【6999】（数量 1）：系统中没有使用该条码的商品"));
    EXPECT_EQ(inventory::UnplacedText(p.unplaced[1]), QStringLiteral("条码【6903】（数量 1.5）：使用该条码的商品已停用"));
    EXPECT_TRUE(inventory::UnplacedText(p.unplaced[2]).startsWith(QStringLiteral("条码【6905】（数量 1）：有多个商品")));
}

} // namespace
