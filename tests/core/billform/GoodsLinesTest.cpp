// The price a goods line starts with, by bill kind and settings, and the cells a kind fills.
#include "core/rules/GoodsLines.h"
#include "support/DmFixture.h"
#include "support/OperatorText.h"

namespace {

// Going through text keeps prices such as 8.8 and 6.25 out of binary floating point, so the exact
// comparisons in the tests hold.
db::Decimal4 dec(const char *t)
{
    return db::Decimal4::fromString(QString::fromLatin1(t));
}

// GoogleTest builds a new fixture object for each test, so a test may change g or stock without
// affecting the others.
class GoodsLinesTest : public DmTest
{
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        connect();
        // Each price source gets its own number (in-price 5, out-price 9, level field 7.5,
        // customer list 8.8, stock cost 6.25, bills 4.4 and 11 to 13), so a wrong result shows
        // which source was used. Keep them distinct when adding data.
        g.spCode = QStringLiteral("G1");
        g.inPrice = dec("5");
        g.outPrice = dec("9");
        g.field1 = QStringLiteral("7.5");
        g.field2 = QStringLiteral("x");
        g.spNote = QStringLiteral("备注");
        auto cus = [&](const char *code, const char *level) {
            exec(QStringLiteral("INSERT INTO ZLCUSTOM (CUSCODE, CUSFIELD1) VALUES (:c, :l)"),
                 {{"c", QString::fromUtf8(code)}, {"l", QString::fromUtf8(level)}});
        };
        // The digit before the bracket is the level. Level 2 reads field1 and level 3 reads
        // field2, so the level number is one higher than the field number; level 0 takes the
        // in-price, and 9 stands for a level the rules don't know.
        cus("C1", "2)预设出库价2");
        cus("C2", "0)进价");
        cus("C3", "9)其它");
        cus("C4", "3)预设出库价3");
        exec(QStringLiteral("INSERT INTO CUSTOMPRICE (CUSCODE, SPCODE, SALEPRICE) VALUES ('C1', 'G1', 8.8)"));
        exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY, SPPRICE) VALUES ('W', 'G1', 4, 6.25)"));
        // Deliveries: the newest business date wins, then the higher code; entry order does not count.
        bill("XS", "XS.20240102-00001", "2024-01-02", "C2", "11");
        bill("XS", "XS.20240102-00002", "2024-01-02", "C2", "12");
        bill("XS", "XS.20240101-00009", "2024-01-01", "C1", "13");
        bill("JH", "JH.20230505-00001", "2023-05-05", "C1", "4.4");
        // Read after the STOCKINFO insert, or the row would not be there yet. The spaces around W
        // are deliberate: the 6.25 and 4 expected later depend on the padded name still finding
        // the row stored as W.
        stock = goods::ReadStock(tdm->fdCon, QStringLiteral(" W "), QStringLiteral("G1"));
    }

    // Writes a header and a single G1 line. INPUTDATE is the same for all bills, so it cannot
    // decide which is the latest; only DDATE and BILLCODE differ.
    void bill(const char *type, const char *code, const char *date, const char *cus, const char *price)
    {
        exec(QStringLiteral("INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, CUSCODE, INPUTDATE) VALUES (:c, :t, :d, :u, :i)"),
             {{"c", code}, {"t", type}, {"d", QDate::fromString(QString::fromLatin1(date), Qt::ISODate)},
              {"u", cus}, {"i", QStringLiteral("2030-01-01 00:00:00")}});
        exec(QStringLiteral("INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, JKPRICE) VALUES (:c, 1, 'G1', :p)"),
             {{"c", code}, {"p", dec(price)}});
    }

    goods::GoodsRecord g;
    goods::StockRow stock;
};

} // namespace

TEST_F(GoodsLinesTest, PriceByKindAndSetting)
{
    using goods::FillMode;
    struct Case
    {
        const char *kind;
        // In the rows below, sx picks the price source for XS and XD, and jh does so for JH, TH
        // and JD. The two flags switch single kinds to the stock cost: LR follows outCos while RK,
        // with the same flag set, keeps the in-price 5. ZZ sets everything and still gets 5.
        int sx, jh, outCos, inCos;
        const char *cus;
        FillMode mode;
        const char *price;
    };
    const FillMode P = FillMode::Picker, B = FillMode::Barcode;
    // With sx 2 the partner is ignored: the row passes C1, yet 12 comes from a C2 bill. Two bills
    // share the date 2024-01-02, and code 00002 beats 00001. With sx 3 only C1's own bill counts,
    // giving the older 13.
    const Case cases[] = {
        {"XS", 1, 1, 0, 0, "C1", P, "7.5"},    // level 2: SPFIELD1
        {"XS", 1, 1, 0, 0, "C1", B, "9"},      // a scan ignores the level
        {"xt", 1, 1, 0, 0, "C2", P, "5"},      // level 0: in-price
        {"XS", 1, 1, 0, 0, "C3", P, "9"},      // unknown level: out-price
        {"XS", 1, 1, 0, 0, "", P, "9"},        // no partner row
        {"XS", 2, 1, 0, 0, "C1", P, "12"},     // last delivery: date desc, then code desc
        {"XD", 2, 1, 0, 0, "", B, "12"},
        {"XS", 3, 1, 0, 0, "C1", P, "13"},     // last delivery to this customer
        {"XS", 3, 1, 0, 0, "C9", P, "9"},      // none: the out-price
        {"XS", 4, 1, 0, 0, "C1", P, "8.8"},    // customer price list
        {"XS", 4, 1, 0, 0, "C2", B, "9"},
        {"JH", 1, 2, 0, 0, "", P, "4.4"},      // last purchase
        {"TH", 1, 3, 0, 0, "C2", P, "5"},      // none from this supplier: the in-price
        {"JD", 1, 4, 0, 0, "", P, "6.25"},     // average cost in the warehouse
        {"JH", 1, 1, 0, 0, "C1", P, "7.5"},    // the supplier's level
        {"CK", 1, 1, 0, 0, "", P, "9"},
        {"LR", 1, 1, 1, 0, "", P, "6.25"},     // iOutPriceInCos: the average cost
        {"RK", 1, 1, 1, 0, "", P, "5"},
        {"SC", 1, 1, 0, 1, "", P, "6.25"},     // iInPriceInCos
        {"PD", 1, 1, 0, 0, "", P, "4"},        // stocktaking: the book quantity
        {"ZZ", 2, 2, 1, 1, "", P, "5"},
        {"BOM", 1, 1, 0, 0, "", P, "5"},
    };
    for (const Case &c : cases) {
        goods::PriceSettings s;
        s.sxPrice = c.sx;
        s.jhPrice = c.jh;
        s.outPriceInCos = c.outCos;
        s.inPriceInCos = c.inCos;
        EXPECT_EQ(goods::LinePrice(tdm->fdCon, QString::fromLatin1(c.kind), g, stock,
                                   QString::fromLatin1(c.cus), s, c.mode),
                  dec(c.price))
            << c.kind << " sx" << c.sx << " jh" << c.jh << " " << c.cus;
    }
    // A goods code with no stock row gives a default quantity instead of an error.
    EXPECT_EQ(goods::ReadStock(tdm->fdCon, QStringLiteral("W"), QStringLiteral("G9")).qty, db::Decimal4());
}

// The same level lookup as above, but with field text that cannot serve as a price: the call must
// throw rather than fall back to the out-price or in-price.
TEST_F(GoodsLinesTest, ALevelPriceThatIsNoNumberStopsTheFillNamingTheGoodsAndThePrice)
{
    struct Case
    {
        const char *kind, *cus, *name, *field1, *field2;
        const char *starts;   // the refusal's beginning: goods, price, text
    };
    // In each row the field that the level does not read differs from the bad one, so the price
    // named in the message proves which field was used. "12.5元" must be refused whole, not cut to
    // 12.5. With an empty name the message has the code alone, without a trailing space.
    const Case cases[] = {
        {"XS", "C4", "苹果", "7.5", "x", "商品“G1 苹果”的预设出库价3“x”不是有效的数字"},
        {"JH", "C1", "苹果", "12.5元", "1", "商品“G1 苹果”的预设出库价2“12.5元”不是有效的数字"},
        {"XD", "C1", "", "", "1", "商品“G1”没有填写预设出库价2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.starts);
        // Set all three fields on every pass, since g keeps its values from the previous case.
        g.spName = QString::fromUtf8(c.name);
        g.field1 = QString::fromUtf8(c.field1);
        g.field2 = QString::fromUtf8(c.field2);
        try {
            // Default settings must lead to the partner's level price here, for sales and purchase
            // kinds alike; otherwise the bad field is never read and nothing is thrown.
            goods::LinePrice(tdm->fdCon, QString::fromLatin1(c.kind), g, stock, QString::fromLatin1(c.cus),
                             goods::PriceSettings{}, goods::FillMode::Picker);
            ADD_FAILURE() << "the fill went on";
        } catch (const std::invalid_argument &e) {
            const QString text = QString::fromUtf8(e.what());
            EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.starts))) << text.toStdString();
            // What to do, in Chinese, and nothing of the conversion's English.
            EXPECT_TRUE(text.contains(QStringLiteral("请在商品资料中改正"))) << text.toStdString();
            EXPECT_TRUE(lztest::EnglishOnlyInDetail(text)) << text.toStdString();
        }
    }
}

TEST_F(GoodsLinesTest, CellsByKind)
{
    auto find = [](const goods::LineValues &line, const char *field) { return bills::ColumnValue(line, field); };
    // Tells a column that is present but null from one that is absent, which the null check alone
    // does not establish.
    auto has = [](const goods::LineValues &line, const char *field) {
        return std::any_of(line.begin(), line.end(), [&](const auto &v) { return v.first == QLatin1String(field); });
    };
    const auto xs = goods::GoodsLine(QStringLiteral("XS"), g, dec("9"), stock);
    EXPECT_EQ(find(xs, "JKPRICE").asDecimal(), dec("9"));
    EXPECT_EQ(find(xs, "JK").asDecimal(), dec("1"));
    EXPECT_EQ(find(xs, "SPNOTE").asString(), QStringLiteral("备注"));
    // The cost comes from the stock row, not from the goods record, whose in-price is 5.
    EXPECT_EQ(find(xs, "SPINPRICE").asDecimal(), dec("6.25"));
    // A customer order carries the warehouse's cost, as a purchase order does.
    const auto xd = goods::GoodsLine(QStringLiteral("XD"), g, dec("9"), stock);
    EXPECT_EQ(find(xd, "SPINPRICE").asDecimal(), dec("6.25"));
    EXPECT_EQ(find(xd, "SPNOTE").asString(), QStringLiteral("备注"));
    // Stocktaking leaves the counted quantity and the difference empty.
    const auto pd = goods::GoodsLine(QStringLiteral("PD"), g, dec("4"), stock);
    EXPECT_EQ(find(pd, "SPSYSQTY").asDecimal(), dec("4"));
    EXPECT_TRUE(has(pd, "SPPDQTY") && find(pd, "SPPDQTY").isNull());
    EXPECT_TRUE(has(pd, "SPQTY") && find(pd, "SPQTY").isNull());
    EXPECT_EQ(find(goods::GoodsLine(QStringLiteral("ZZ"), g, dec("5"), stock), "SPNOTE").asString(), QStringLiteral("备注"));
    // An unknown kind still yields a line, with a fixed set of seven cells; adding a cell common
    // to all kinds changes this count.
    EXPECT_EQ(goods::GoodsLine(QStringLiteral("??"), g, dec("5"), stock).size(), 7);
}
