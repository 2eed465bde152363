// The trade rules without a window: what the store writes for goods bills and orders (the kind
// rows' store rules, many lines through the packed insert), and the outstanding amount of the
// lists. The audits of the four goods-bill kinds are the table of TradeAuditTest.cpp; the program
// links no Qt Widgets into any rules library, purchasing's among them.
#include "trade/rules/TradeFixture.h"

#include "trade/rules/GoodsBillRules.h"

#include <link.h>
#include <string>

namespace {

using bills::BillKindId;
using trade::D;

int collect(dl_phdr_info *info, size_t, void *data)
{
    static_cast<std::vector<std::string> *>(data)->emplace_back(info->dlpi_name ? info->dlpi_name : "");
    return 0;
}

TEST(PurchasingRules, LinkNoQtWidgets)
{
    std::vector<std::string> loaded;
    dl_iterate_phdr(&collect, &loaded);
    for (const std::string &lib : loaded)
        EXPECT_EQ(lib.find("Qt6Widgets"), std::string::npos) << lib;
    EXPECT_EQ(trade::OrderKindOf(BillKindId::JH), BillKindId::JD);
}

class GoodsBillStoreTest : public trade::TradeTest
{
};

// Every save of a goods bill or an order writes what its kind's row says, whatever the document
// holds: postings' columns start at 0 and stay as the postings left them, the settled flag is
// cleared, the amount due follows; the lines come back exactly, each line's delivered quantity
// kept by an edit.
TEST_F(GoodsBillStoreTest, SavesKeepWhatPostingsWroteAndTheLinesComeBackExactly)
{
    const struct
    {
        BillKindId kind;
        const char *posted;              // the head column of postings
        const char *discount, *due;      // stored from a document of 100 with 5 off
        const char *discount2, *due2;    // after an edit to 10 off
    } cases[] = {
        {BillKindId::JH, "GETEDMONEY", "5", "95", "10", "90"},
        {BillKindId::TH, "GETEDMONEY", "0", "100", "0", "100"},
        {BillKindId::XS, "GETEDMONEY", "5", "95", "10", "90"},
        {BillKindId::XT, "GETEDMONEY", "0", "100", "0", "100"},
        {BillKindId::JD, "BILLDHQTY", "5", "95", "10", "90"},
        {BillKindId::XD, "BILLDHQTY", "5", "95", "10", "90"},
    };
    for (const auto &c : cases) {
        const bills::BillKind &k = bills::KindOf(c.kind);
        SCOPED_TRACE(k.code.toStdString());
        const bool order = k.headTable == QLatin1String("DBILL");
        const QString posted = QString::fromLatin1(c.posted);
        bills::BillDocument d;
        d.kind = c.kind;
        d.head = {{"DDATE", QDate(2026, 3, 9)},
                  {"CUSCODE", QStringLiteral("P'1")},
                  {"BILLMONEY", D("100")},
                  {"YHMONEY", D("5")},
                  {"YSMONEY", D("1")},
                  {"ISOVER", true},
                  {posted, D("7")}};
        // Enough lines to travel packed, with every sort of value a line holds.
        const char *qty[] = {"2.5", "-0.0001", "99999999999999.9999", "0", "1", "3"};
        goodsRecord(QStringLiteral("Z"));
        for (int i = 0; i < 6; ++i) {
            goodsRecord(QStringLiteral("G'%1").arg(i));
            bills::BillLine l;
            l.sh = 2 * i + 1;
            l.values = {{"SPCODE", QStringLiteral("G'%1").arg(i)},
                        {"SPNAME", QStringLiteral("不锈钢\"螺丝\" %1号").arg(i)},
                        {"SPKG", QString(i == 2 ? 900 : 1, QChar(0x89C4))},
                        {"SPQTY", D(qty[i])},
                        {"SPPRICE", D("12345678901234.5678")},
                        {"JK", D("0.8")},
                        {"SPNOTE", i == 1 ? db::Value() : db::Value(QString())}};
            if (order)
                l.values.push_back({"SPDHQTY", D("9")});
            d.lines.push_back(l);
        }
        const QString code = bills::InsertBill(conn, d, op);
        const std::optional<bills::BillDocument> stored = bills::LoadBill(conn, c.kind, code);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->headValue(posted).asDecimal(), D("0"));
        EXPECT_FALSE(stored->headValue("ISOVER").asBool());
        EXPECT_EQ(stored->headValue("YHMONEY").asDecimal(), D(c.discount));
        EXPECT_EQ(stored->headValue("YSMONEY").asDecimal(), D(c.due));
        ASSERT_EQ(stored->lines.size(), d.lines.size());
        for (size_t i = 0; i < d.lines.size(); ++i) {
            EXPECT_EQ(stored->lines[i].sh, d.lines[i].sh);
            for (const auto &v : d.lines[i].values) {
                if (v.first != QLatin1String("SPDHQTY")) {
                    EXPECT_EQ(stored->lines[i].value(v.first), v.second) << v.first.toStdString() << " of line " << i;
                }
            }
            if (order) {
                EXPECT_EQ(stored->lines[i].value("SPDHQTY").asDecimal(), D("0"));
            }
        }

        // Postings move the bill meanwhile; an editor that loaded it before saves its view.
        conn.execute(QStringLiteral("UPDATE %1 SET %2=3, ISOVER=TRUE WHERE BILLCODE=:c").arg(k.headTable, posted),
                     {{"c", code}});
        if (order)
            conn.execute("UPDATE DBILL_2 SET SPDHQTY=4 WHERE BILLCODE=:c AND SH=1", {{"c", code}});
        bills::BillDocument edit = *stored;
        edit.setHead("YHMONEY", D("10"));
        bills::SetColumnValue(edit.lines[0].values, "SPCODE", QStringLiteral("Z"));
        edit.lines.pop_back();
        bills::BillLine added = edit.lines[1];
        added.sh = 20;
        edit.lines.push_back(added);
        bills::UpdateDraft(conn, edit, op);

        EXPECT_EQ(field(k.headTable, code, posted).asDecimal(), D("3"));
        EXPECT_FALSE(field(k.headTable, code, "ISOVER").asBool());
        EXPECT_EQ(field(k.headTable, code, "YHMONEY").asDecimal(), D(c.discount2));
        EXPECT_EQ(field(k.headTable, code, "YSMONEY").asDecimal(), D(c.due2));
        const std::optional<bills::BillDocument> after = bills::LoadBill(conn, c.kind, code);
        ASSERT_TRUE(after);
        ASSERT_EQ(after->lines.size(), 6u);
        EXPECT_EQ(after->lines.front().value("SPCODE").asString(), QStringLiteral("Z"));
        EXPECT_EQ(after->lines.back().sh, 20);
        if (order) {
            EXPECT_EQ(after->lines.front().value("SPDHQTY").asDecimal(), D("4"));
            EXPECT_EQ(after->lines.back().value("SPDHQTY").asDecimal(), D("0"));
        }
    }
}

// The outstanding amount of a row and the sum the lists' footers take over a whole search agree.
TEST_F(GoodsBillStoreTest, OutstandingAmountOfARowAndOfASearch)
{
    const struct
    {
        const char *due, *settled, *outstanding;  // nullptr: null
    } cases[] = {
        {"95", "0", "95"},
        {"50", nullptr, "50"},
        {nullptr, "5", nullptr},
        {"95", "100", "-5"},
    };
    db::Decimal4 sum;
    int n = 0;
    for (const auto &c : cases) {
        auto v = [](const char *s) { return s ? db::Value(D(s)) : db::Value(); };
        const db::Value got = trade::OutstandingAmount(v(c.due), v(c.settled));
        EXPECT_EQ(got, v(c.outstanding)) << (c.due ? c.due : "null") << " - " << (c.settled ? c.settled : "null");
        sum += got.asDecimal();
        conn.execute("INSERT INTO BUSBILL (BILLCODE, BILLTYPE, YSMONEY, GETEDMONEY) VALUES (:c, 'XS', :y, :g)",
                     {{"c", QStringLiteral("XS.%1").arg(++n)}, {"y", v(c.due)}, {"g", v(c.settled)}});
    }
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT SUM(%1) FROM BUSBILL").arg(trade::OutstandingAmountSql()))
                  .asDecimal(),
              sum);
}

} // namespace
