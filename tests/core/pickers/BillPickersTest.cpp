// The pickers' statements, run against stored bills: which orders, bills of materials, bills and
// opening balances each picker offers, with which lines and under which column names.
#include "PickerBillsFixture.h"

#include "core/rules/BillKinds.h"
#include "core/rules/BillPickers.h"

#include <stdexcept>

namespace {

// kFrom and kTo bound the period and both belong to it; kBefore and kAfter are the days directly
// outside, so an off-by-one at either end shows up.
const QDate kFrom(2024, 3, 1);
const QDate kTo(2024, 3, 31);
const QDate kIn(2024, 3, 15);
const QDate kBefore(2024, 2, 29);
const QDate kAfter(2024, 4, 1);

} // namespace

// Tests store rows through the base fixture, then execute a picker's statement with run() or
// codes(). Both share the single query q, so a result is valid until the next call of either.
class BillPickersStatementTest : public PickerBillsTest
{
protected:
    // Runs a statement and gives the query back open with every row.
    db::Query &run(const pickers::Statement &s)
    {
        // Replacing q destroys the previous query, and any reference an earlier run() returned
        // dangles from here on. Read everything needed from one result before running the next
        // statement.
        q = std::make_unique<db::Query>(tdm->fdCon, s.sql);
        // Parameters are bound by name before opening, the way the statement hands them over
        // beside its SQL.
        for (const auto &p : s.params)
            q->setParam(p.first, p.second);
        q->open();
        q->fetchAll();
        return *q;
    }
    QStringList codes(const pickers::Statement &s, const QString &field = QStringLiteral("单据编号"))
    {
        return column(run(s), field);
    }

    std::unique_ptr<db::Query> q;
};

// An order is offered when it is audited, belongs to the partner, falls in the period and has
// delivered less than ordered. Each stored order that must stay out breaks one of these
// conditions.
TEST_F(BillPickersStatementTest, OrdersOfTheCallersKindThatAreNotCompletelyDelivered)
{
    addOrder("PO1", "JH", "C1", kIn, "10", D("5"));
    addOrder("PO2", "JH", "C1", kFrom, "10", db::Value());      // nothing delivered yet (NULL)
    addOrder("PO3", "JH", "C1", kIn, "10", D("10"));            // complete
    addOrder("PO4", "JH", "C1", kIn, "10", D("12"));            // over-delivered
    addOrder("PO5", "JH", "C1", kIn, "10", D("0"), false);      // not audited
    addOrder("PO6", "JH", "C2", kIn, "10", D("0"));             // another partner
    addOrder("PO7", "JH", "C1", kBefore, "10", D("0"));         // before the period
    addOrder("PO8", "JH", "C1", kAfter, "10", D("0"));          // after it
    // Short by 0.0001 and dated on the last day, so it is still offered.
    addOrder("PO9", "JH", "C1", kTo, "10", D("9.9999"));
    addOrder("CO1", "XS", "C1", kIn, "5", D("0"));              // a customer order of the same partner
    addOrder("CO2", "XS", "O'Neil", kIn, "5", db::Value());

    struct Case
    {
        QString orderKind, partner;
        QStringList offered;
    };
    // JD selects orders stored as JH, and XD those stored as XS. Mode, kind and partner tolerate
    // case or surrounding spaces as shown. Quotes in a partner code are plain text: O'Neil finds
    // CO2, while the code made of quotes and OR matches nothing, as does an empty one. PO1 comes
    // before PO2 although PO2 is dated earlier, so the heads are sorted by code.
    const Case cases[] = {
        {"JD", "C1", {"PO1", "PO2", "PO9"}},
        {"jd", " C1 ", {"PO1", "PO2", "PO9"}},   // the partner code as the box gives it
        {"XD", "C1", {"CO1"}},
        {"JD", "C2", {"PO6"}},
        {"XD", "O'Neil", {"CO2"}},
        {"XD", "' OR ''='", {}},
        {"XD", "", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(codes(pickers::SourceHeadStatement("DH", c.orderKind, c.partner, kFrom, kTo)), c.offered)
            << c.orderKind.toStdString() << " " << c.partner.toStdString();

    // A never-delivered order shows 0 delivered; the heads carry the names the editors read.
    db::Query &h = run(pickers::SourceHeadStatement("dh", "JD", "C1", kFrom, kTo));
    // Row 1 is PO2, whose delivered quantity was stored as NULL.
    EXPECT_EQ(h.value(1, "已交货数量").asDecimal(), db::Decimal4());
    EXPECT_EQ(h.fieldNames(),
              QStringList({"单据编号", "业务日期", "交货日期", "经手人", "往来单位编码", "往来单位名称", "业务仓库",
                           "结算方式", "送货方式", "送货车号", "联系人", "联系电话", "联系地址", "订货数量",
                           "已交货数量", "单据金额", "优惠金额", "应收付款金额", "物流费用", "摘要说明"}));
}

// Lines are stored out of order to show that the statement sorts by line number, and PO2 has a
// line of its own to show that other orders' lines stay out.
TEST_F(BillPickersStatementTest, OrderAndBomLinesInLineOrder)
{
    addOrder("PO1", "JH", "C1", kIn, "21", D("13"));
    addOrderLine("PO1", 2, "G2", "4");
    addOrderLine("PO1", 1, "G1", "6");
    addOrderLine("PO1", 3, "G3", "4", D("4"));     // delivered in full
    addOrderLine("PO1", 4, "G4", "4", D("6"));     // delivered beyond
    addOrderLine("PO1", 5, "G5", "3", D("1.5"));
    addOrderLine("PO2", 1, "G9", "1");
    db::Query &l = run(pickers::SourceLineStatement("DH", " PO1 "));
    // Only what is still to deliver comes, never a negative quantity.
    EXPECT_EQ(column(l, "商品编码"), QStringList({"G1", "G2", "G5"}));
    EXPECT_EQ(l.value(0, "已交货数量").asDecimal(), db::Decimal4());   // NULL delivered reads 0
    {
        // The heads get a query of their own, because run() would replace q and invalidate l,
        // which SourcePick still needs below.
        const pickers::Statement h = pickers::SourceHeadStatement("DH", "JD", "C1", kFrom, kTo);
        db::Query heads(tdm->fdCon, h.sql);
        for (const auto &p : h.params)
            heads.setParam(p.first, p.second);
        heads.open();
        heads.fetchAll();
        // Takes head row 0, which is PO1, and the three line rows that remained after the
        // delivered ones were dropped.
        const pickers::PickedBill picked = pickers::SourcePick("DH", heads, 0, l, {0, 1, 2});
        QStringList qty;
        for (const goods::LineValues &v : picked.lines)
            qty << bills::ColumnValue(v, QStringLiteral("SPQTY")).asDecimal().toString();
        // The picked quantity is ordered minus delivered: G1 gives 6 - 0 = 6, G2 4 - 0 = 4 and G5
        // 3 - 1.5 = 1.5. NULL has to count as 0 here, or the first two would have no quantity.
        EXPECT_EQ(qty, QStringList({"6", "4", "1.5"}));
    }
    EXPECT_EQ(l.value(0, pickers::kSourceCostColumn).asDecimal(), db::Decimal4::fromString(u"1.5"));
    EXPECT_EQ(l.fieldNames(), QStringList({"商品编码", "商品名称", "规格型号", "单位", "条形码", "品牌", "颜色",
                                           "订货数量", "成本", "已交货数量", "单价", "折扣", "折后价", "金额",
                                           "备注说明"}));

    addBomLine("B1", 3, "M3");
    addBomLine("B1", 1, "M1");
    // Replaces the query behind l, so the order lines can't be read after this.
    db::Query &b = run(pickers::SourceLineStatement("bom", "B1"));
    EXPECT_EQ(column(b, "物料编码"), QStringList({"M1", "M3"}));
    EXPECT_EQ(b.fieldNames(), QStringList({"物料编码", "物料名称", "规格型号", "单位", "条形码", "品牌", "颜色",
                                           "所需数量", "单价", "金额", "备注说明"}));
}

// A bill of materials has to be audited, in use and dated in the period. B2 is stored first but B1
// is listed first.
TEST_F(BillPickersStatementTest, BillsOfMaterialsAuditedAndInUse)
{
    addBom("B2", kIn, true, true);
    addBom("B1", kFrom, true, true);
    addBom("B3", kIn, false, true);    // stopped
    addBom("B4", kIn, true, false);    // not audited
    addBom("B5", kAfter, true, true);
    // The order kind and partner play no part in this mode: an empty kind is accepted and
    // "whatever" filters nothing out.
    EXPECT_EQ(codes(pickers::SourceHeadStatement("BOM", QString(), "whatever", kFrom, kTo)),
              QStringList({"B1", "B2"}));
    EXPECT_EQ(run(pickers::SourceHeadStatement("BOM", {}, {}, kFrom, kTo)).fieldNames(),
              QStringList({"单据编号", "业务日期", "经手人", "产品编码", "产品名称", "规格型号", "单位", "条形码",
                           "品牌", "颜色", "组装数量", "成本单价", "成本金额", "产品备注", "摘要说明"}));
}

// The codes a caller passes (JD, XD) differ from the bill types stored on the orders (JH, XS).
// Passing a stored type is refused with an exception instead of giving an empty list.
TEST_F(BillPickersStatementTest, SourceModesAndOrderKindsOutsideTheListAreRefused)
{
    for (const char *kind : {"", "XS", "JH", "DH", "RK"})
        EXPECT_THROW(pickers::SourceHeadStatement("DH", kind, "C1", kFrom, kTo), std::invalid_argument) << kind;
    EXPECT_THROW(pickers::SourceHeadStatement("XX", "JD", "C1", kFrom, kTo), std::invalid_argument);
    EXPECT_THROW(pickers::SourceLineStatement("", "PO1"), std::invalid_argument);
    // The lookup returns a pointer, so it is checked for null before the lines below dereference
    // it.
    ASSERT_NE(pickers::SourceOrderKind(" xd "), nullptr);
    EXPECT_EQ(pickers::SourceOrderKind("XD")->billType.asString(), "XS");
    EXPECT_EQ(pickers::SourceOrderKind("JD")->billType.asString(), "JH");
}

// Unlike the source orders, these heads are neither filtered by audit state nor by partner. For
// each type the suffix tells the case: -1 is audited, -0 is not, and -9 lies outside the period
// and must not appear.
TEST_F(BillPickersStatementTest, OtherBillsOfEachKindInThePeriodWhateverTheirState)
{
    for (const char *t : {"XS", "XT", "JH", "TH"}) {
        addGoodsBill(QStringLiteral("%1-1").arg(t), t, "C1", kIn, true);
        addGoodsBill(QStringLiteral("%1-0").arg(t), t, "C2", kFrom, false);
        addGoodsBill(QStringLiteral("%1-9").arg(t), t, "C1", kAfter, true);
    }
    for (const char *t : {"RK", "CK"}) {
        // RK and CK share the RKBILL table, so the bill type has to separate them; without that
        // filter each list would also show the other's bills.
        addStockBill("RKBILL", QStringLiteral("%1-1").arg(t), t, kTo, true);
        addStockBill("RKBILL", QStringLiteral("%1-0").arg(t), t, kIn, false);
        addStockBill("RKBILL", QStringLiteral("%1-9").arg(t), t, kBefore, true);
    }
    // LT is stored beside LR and SC but is not a kind the picker offers: its rows must stay out of
    // both lists, and asking for it throws.
    for (const char *t : {"LR", "SC", "LT"}) {
        addStockBill("LRBILL", QStringLiteral("%1-1").arg(t), t, kIn, true);
        addStockBill("LRBILL", QStringLiteral("%1-0").arg(t), t, kIn, false);
    }

    // The three head layouts differ: goods bills carry settlement and order columns, stock bills
    // have an in/out type instead, and production bills have neither these nor a partner.
    const QStringList goodsHead{"单据编号", "经手人", "业务日期", "单位编码", "单位名称", "结算方式", "送货方式",
                                "订单号码", "仓库名称", "审核状态", "审核人", "录入时间", "最后修改时间", "单据金额",
                                "单据数量", "优惠金额", "应结算金额", "已结算金额", "摘要说明"};
    const QStringList stockHead{"单据编号", "经手人", "业务日期", "单位编码", "单位名称", "出入库类型", "仓库名称",
                                "审核状态", "审核人", "录入时间", "最后修改时间", "单据金额", "单据数量",
                                "摘要说明"};
    const QStringList productionHead{"单据编号", "经手人", "业务日期", "仓库名称", "审核状态", "审核人",
                                     "录入时间", "最后修改时间", "单据金额", "单据数量", "摘要说明"};
    struct Case
    {
        QString kind;
        QStringList offered;
        QStringList columns;
    };
    const Case cases[] = {
        {"XS", {"XS-0", "XS-1"}, goodsHead},      {"xt", {"XT-0", "XT-1"}, goodsHead},
        {"JH", {"JH-0", "JH-1"}, goodsHead},      {"TH", {"TH-0", "TH-1"}, goodsHead},
        {" RK ", {"RK-0", "RK-1"}, stockHead},    {"CK", {"CK-0", "CK-1"}, stockHead},
        {"LR", {"LR-0", "LR-1"}, productionHead}, {"SC", {"SC-0", "SC-1"}, productionHead},
    };
    for (const Case &c : cases) {
        // h is valid for this pass alone, since the next run() replaces the query. Both checks
        // therefore read from it here.
        db::Query &h = run(pickers::OtherBillHeadStatement(c.kind, kFrom, kTo));
        EXPECT_EQ(column(h, "单据编号"), c.offered) << c.kind.toStdString();
        EXPECT_EQ(h.fieldNames(), c.columns) << c.kind.toStdString();
    }
    for (const char *kind : {"LT", "DB", "JD", "", "BOM"})
        EXPECT_THROW(pickers::OtherBillHeadStatement(kind, kFrom, kTo), std::invalid_argument) << kind;
}

// Goods lines carry discount columns that stock and production lines lack, but both end with the
// cost column. Lines are stored in reverse to check the sort by line number.
TEST_F(BillPickersStatementTest, OtherBillLinesWithTheirHiddenCost)
{
    addGoodsLine("XS-1", 2, "G2");
    addGoodsLine("XS-1", 1, "G1");
    db::Query &g = run(pickers::OtherBillLineStatement("XS", "XS-1 "));
    EXPECT_EQ(column(g, "商品编码"), QStringList({"G1", "G2"}));
    EXPECT_EQ(g.fieldNames(), QStringList({"商品编码", "商品名称", "规格型号", "计量单位", "颜色", "品牌", "条形码",
                                           "数量", "单价", "折扣", "折后价", "金额", "备注", "SPINPRICE"}));
    // A goods line brings its stored cost, whereas the stock lines further down read 0 in the same
    // column.
    EXPECT_EQ(g.value(0, pickers::kOtherBillCostColumn).asDecimal(), db::Decimal4::fromString(u"6.5"));

    // Both tables use the bill code B-1. On the second pass RKBILL_2 still holds its rows, so
    // getting just G1 and G2 shows that LR reads its own table.
    const std::pair<QString, QString> stockKinds[] = {{"RKBILL_2", "RK"}, {"LRBILL_2", "LR"}};
    for (const auto &[table, kind] : stockKinds) {
        addStockLine(table, "B-1", 2, "G2", "1.25", "3", "3.75", "备注二");
        addStockLine(table, "B-1", 1, "G1", "2", "2", "4");
        db::Query &l = run(pickers::OtherBillLineStatement(kind, "B-1"));
        EXPECT_EQ(column(l, "商品编码"), QStringList({"G1", "G2"})) << kind.toStdString();
        EXPECT_EQ(l.fieldNames(), QStringList({"商品编码", "商品名称", "规格型号", "计量单位", "颜色", "品牌",
                                               "条形码", "数量", "单价", "金额", "备注", "SPINPRICE"}));
        EXPECT_EQ(l.value(1, "单价").asDecimal(), db::Decimal4::fromString(u"1.25"));
        EXPECT_EQ(l.value(1, "备注").asString(), "备注二");
        EXPECT_EQ(l.value(1, pickers::kOtherBillCostColumn).asDecimal(), db::Decimal4());
    }
}

// A bill is offered when it is audited, belongs to the partner, lies in the period and has a
// nonzero amount left after settlement. The test is for nonzero, not positive, so overpaid bills,
// returns and negative openings stay in.
TEST_F(BillPickersStatementTest, UnsettledBillsOfThePartnerWithAnAmountOutstanding)
{
    addGoodsBill("XS.1", "XS", "C1", kIn, true, D("100"), db::Value());             // never settled
    // 100 - 40 leaves 60 open. The missing settled flag must not hide the bill; XS.8 covers the
    // same with an explicit false.
    addGoodsBill("XS.2", "XS", "C1", kFrom, true, D("100"), D("40"));               // part settled, ISOVER NULL
    addGoodsBill("XS.3", "XS", "C1", kIn, true, D("100"), D("100"), db::Value(true));  // settled
    addGoodsBill("XS.4", "XS", "C1", kIn, false, D("100"), db::Value());            // not audited
    addGoodsBill("XS.5", "XS", "C2", kIn, true, D("100"), db::Value());             // another partner
    addGoodsBill("XS.6", "XS", "C1", kAfter, true, D("100"), db::Value());          // after the period
    addGoodsBill("XS.7", "XS", "C1", kIn, true, D("100"), D("120"));                // overpaid
    addGoodsBill("XS.8", "XS", "C1", kTo, true, D("100"), D("0"), db::Value(false));
    addGoodsBill("XT.1", "XT", "C1", kIn, true, D("20"), db::Value());              // a return
    addGoodsBill("JH.1", "JH", "C1", kIn, true, D("70"), D("10"));
    addGoodsBill("TH.1", "TH", "C1", kTo, true, D("5"), db::Value());
    addGoodsBill("JH.2", "JH", "C1", kIn, true, D("70"), D("70"));
    // Openings of type 1 are listed with the XS bills and those of type 2 with the JH bills.
    addOpening("QC.1", 1, "C1", kIn, "50", db::Value());                            // never settled
    addOpening("QC.2", 1, "C1", kIn, "50", D("50"));                                // settled
    addOpening("QC.3", 2, "C1", kIn, "80", D("30"));
    addOpening("QC.4", 1, "C1", kBefore, "50", db::Value());
    addOpening("QC.5", 1, "C1", kIn, "-50", db::Value());                           // negative, never settled
    // -50 - (-50) = 0, so nothing is left and the opening is dropped, while QC.5 keeps its -50.
    addOpening("QC.6", 1, "C1", kIn, "-50", D("-50"));                              // negative, settled

    // Outstanding amounts of either sign are offered; a return's count against the partner.
    struct Case
    {
        QString kind;
        QStringList offered;   // by date, then code
    };
    // XS gathers sales, sales returns and type 1 openings; JH gathers purchases, their returns and
    // type 2 openings. By date, XS.2 on the first day leads and XS.8 on the last day closes, with
    // the bills of the 15th between them in code order.
    const Case cases[] = {
        {"XS", {"XS.2", "QC.1", "QC.5", "XS.1", "XS.7", "XT.1", "XS.8"}},
        {" jh ", {"JH.1", "QC.3", "TH.1"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(codes(pickers::UnsettledBillsStatement(c.kind, " C1", kFrom, kTo), "BILLCODE"), c.offered)
            << c.kind.toStdString();

    // Sorts by the open amount, largest first, with the column name given in lower case: 100, 100,
    // 60, 50, -20, -20, -50. The row numbers used in the checks below depend on this order.
    db::Query &r = run(pickers::UnsettledBillsStatement("XS", "C1", kFrom, kTo, "nomoney", true));
    EXPECT_EQ(r.fieldNames(), pickers::UnsettledBillColumns());
    EXPECT_EQ(column(r, "BILLCODE"), QStringList({"XS.1", "XS.8", "XS.2", "QC.1", "XS.7", "XT.1", "QC.5"}));
    EXPECT_EQ(column(r, "BILLKIND"), QStringList({"销售送货单", "销售送货单", "销售送货单", "期初应收款",
                                                  "销售送货单", "销售退货单", "期初应收款"}));
    auto money = [&](int row, const char *f) { return r.value(row, f).asDecimal().toString(); };
    // What is owed over all of them, as the outstanding report counts it.
    db::Decimal4 owed;
    // 100 + 100 + 60 + 50 - 20 - 20 - 50 = 220. The signs matter: adding the return as +20 would
    // give 260.
    for (int row = 0; row < r.recordCount(); ++row)
        owed += r.value(row, "NOMONEY").asDecimal();
    EXPECT_EQ(owed.toString(), "220");
    // A never-settled bill: its whole amount is open and nothing counts as settled.
    EXPECT_EQ(money(0, "GETEDMONEY"), "0");
    EXPECT_EQ(money(0, "NOMONEY"), "100");
    EXPECT_EQ(money(2, "NOMONEY"), "60");
    // An opening balance: no discount, the amount due is its amount.
    EXPECT_EQ(money(3, "YHMONEY"), "0");
    EXPECT_EQ(money(3, "YSMONEY"), "50");
    EXPECT_EQ(money(3, "NOMONEY"), "50");
    EXPECT_EQ(money(3, "GETEDMONEY"), "0");
    // Overpaid: the excess is outstanding the other way.
    EXPECT_EQ(money(4, "NOMONEY"), "-20");
    // A return: every amount with its sign.
    for (const char *f : {"BILLMONEY", "YSMONEY", "NOMONEY"})
        EXPECT_EQ(money(5, f), "-20") << f;
    // Nothing was settled on the return, so this stays 0 while the other amounts turn negative.
    EXPECT_EQ(money(5, "GETEDMONEY"), "0");
    EXPECT_EQ(money(6, "NOMONEY"), "-50");

    // Without the last argument the order is ascending. Sorting by code brings the openings to the
    // front, as QC sorts before XS.
    EXPECT_EQ(codes(pickers::UnsettledBillsStatement("XS", "C1", kFrom, kTo, "BILLCODE"), "BILLCODE"),
              QStringList({"QC.1", "QC.5", "XS.1", "XS.2", "XS.7", "XS.8", "XT.1"}));
    // XT is refused as a kind of its own, although returns of that type are listed under XS.
    EXPECT_THROW(pickers::UnsettledBillsStatement("XT", "C1", kFrom, kTo), std::invalid_argument);
    // Beginning with a valid column name is not enough; the sort argument is refused when further
    // text follows it.
    EXPECT_THROW(pickers::UnsettledBillsStatement("XS", "C1", kFrom, kTo, "BILLCODE; DELETE FROM BUSBILL"),
                 std::invalid_argument);
}
