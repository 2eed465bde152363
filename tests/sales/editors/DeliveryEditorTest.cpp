// The sales delivery's lines carry what their goods cost in the delivery's warehouse now: lines
// taken from a receipt (whose stored cost is the cost before that receipt, 0 for goods received
// for the first time), an other or production receipt, or a customer order get that warehouse's
// cost, and every line gets it again when another warehouse is chosen. The stored cost is what a
// delivery's profit is measured against.
#include "purchasing/editors/TradeEditorFixture.h"

#include <QAction>
#include <QComboBox>

using namespace trade;

namespace {

// A line as the pickers give it, by field.
goods::LineValues line(const char *code, const char *price, const char *qty, const char *discount,
                       const char *cost)
{
    const db::Decimal4 p = D(price), q = D(qty), k = D(discount);
    return {{"SPCODE", QString::fromLatin1(code)}, {"SPNAME", QStringLiteral("品名") + QLatin1String(code)},
            {"SPPRICE", p}, {"SPQTY", q}, {"JK", k}, {"JKPRICE", p * k}, {"SPMONEY", p * k * q},
            {"SPINPRICE", D(cost)}};
}

} // namespace

TEST_F(TradeEditorTest, ADeliveryCarriesTheCostOfItsWarehouseAsItIsNow)
{
    setStock(QStringLiteral("主仓"), "G1", "10", "6.25");
    setStock(QStringLiteral("北仓"), "G1", "4", "7.5");
    setStock(QStringLiteral("北仓"), "G2", "3", "2");
    // A first purchase receipt of both goods stored the cost before it: 0.
    const std::vector<goods::LineValues> fromReceipt = {line("G1", "5", "3", "0.9", "0"), line("G2", "3", "1", "1", "0")};
    // Other and production receipts have no cost of their own: their price stands in.
    const std::vector<goods::LineValues> fromOther = {line("G1", "5", "3", "1", "5"), line("G2", "3", "1", "1", "3")};
    QString pickedKind;
    BillHooks().selectOtherBillLines = [&](const QString &kind) {
        pickedKind = kind;
        return std::optional<std::vector<goods::LineValues>>(kind == QLatin1String("JH") ? fromReceipt : fromOther);
    };
    BillHooks().selectSourceBill = [&](const QString &, const QString &, const QString &) {
        pickers::PickedBill b;
        b.head = {{"CUSCODE", "C1"}, {"CUSNAME", "客户一"}, {"CKNAME", "主仓"}, {"DBILLCODE", "XD.1"}};
        b.lines = fromReceipt;   // a customer order's lines carry no cost
        return std::optional<pickers::PickedBill>(b);
    };
    exec(QStringLiteral("INSERT INTO DBILL (BILLCODE, BILLTYPE, ISSH, CUSCODE, BILLQTY, BILLDHQTY)"
                        " VALUES ('XD.1', 'XS', TRUE, 'C1', 4, 0)"));

    const char *sources[] = {"N4", "N5", "N6", "order"};
    for (const char *source : sources) {
        SCOPED_TRACE(source);
        auto e = newBill(BillKindId::XS);
        auto *s = dynamic_cast<TfrmSXCHBill *>(e.get());
        ASSERT_NE(s, nullptr);
        if (QLatin1String(source) == QLatin1String("order"))
            s->Goods().edtDBillCode->actions().first()->trigger();
        else
            e->findChild<QAction *>(QLatin1String(source))->trigger();
        ASSERT_EQ(e->strGrid->cell(1, 2), QStringLiteral("G2"));
        EXPECT_EQ(num(*e, "SPINPRICE", 1), D("6.25"));
        EXPECT_EQ(num(*e, "SPINPRICE", 2), D("0"));   // 主仓 holds no G2
        EXPECT_EQ(num(*e, "SPPRICE", 1), D("5"));      // the prices are the source's until the operator sets them
        EXPECT_EQ(shownIn(*e, "JK", 1), QLatin1String(QLatin1String(source) == QLatin1String("N4") ||
                                                              QLatin1String(source) == QLatin1String("order")
                                                          ? "0.9"
                                                          : "1"));

        // Another warehouse chosen: every line takes its cost there.
        QComboBox *ck = warehouseOf(*e);
        e->Goods().FillCkInfo(ck);
        ck->setCurrentIndex(ck->findText(QStringLiteral("北仓")));
        emit ck->activated(ck->currentIndex());
        EXPECT_EQ(num(*e, "SPINPRICE", 1), D("7.5"));
        EXPECT_EQ(num(*e, "SPINPRICE", 2), D("2"));
        const QString code = save(*e, false);
        EXPECT_EQ(lines(BillKindId::XS, code, QStringLiteral("SPCODE || ':' || SPQTY || ':' || SPINPRICE || ':' || SPINMONEY")),
                  QStringLiteral("G1:3.0000:7.5000:22.5000/G2:1.0000:2.0000:2.0000"));
    }
    EXPECT_EQ(pickedKind, QStringLiteral("SC"));

    // A receipt's lines keep the cost they were filled with when the warehouse changes: its own
    // audit computes the new cost from its prices.
    auto r = newBill(BillKindId::JH);
    wanted = {QStringLiteral("G1")};
    r->Goods().btnSelectSPClick();
    ASSERT_EQ(num(*r, "SPINPRICE", 1), D("6.25"));
    QComboBox *ck = warehouseOf(*r);
    r->Goods().FillCkInfo(ck);
    ck->setCurrentIndex(ck->findText(QStringLiteral("北仓")));
    emit ck->activated(ck->currentIndex());
    EXPECT_EQ(num(*r, "SPINPRICE", 1), D("6.25"));
}
