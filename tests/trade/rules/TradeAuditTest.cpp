// The audits of purchase receipts and returns, sales deliveries and returns as one table of cases,
// each bill stored through the bill store and audited through its kind's auditor as the list and
// as the editor audit it: the stock, the progress of the order the bill names and the head after
// each path; both paths leave the same except the settled flag, which only the list's audit of a
// receipt or delivery sets; un-audit restores what was there; an order of another kind, another
// partner or not audited refuses the audit and nothing moves; a receipt or payment that names the
// bill keeps it audited; an order goods came against is not deleted.
#include "trade/rules/TradeFixture.h"

#include <optional>

namespace {

using bills::AuditOrigin;
using bills::BillKindId;
using trade::Line;
using trade::OrderLine;

struct StockSeed
{
    const char *goods, *qty, *cost;
};

struct OrderSeed
{
    BillKindId kind;
    const char *partner;
    std::vector<OrderLine> lines;
    bool audited = true;
};

struct Case
{
    const char *what;
    BillKindId kind;
    const char *partner;
    std::vector<StockSeed> stock;
    std::optional<OrderSeed> order;
    std::vector<Line> lines;
    const char *discount;
    // After the audit: the warehouse's stock and the order's progress ("total|line,...").
    QStringList stockAfter;
    QString progressAfter;
    bool settledByList = false;
    // A receipt or payment that names the bill once it is audited.
    const char *settlement = nullptr;
    // The audit is refused with this text (%1: the order's code) and nothing moves.
    QString refused = QString();
};

class TradeAuditTest : public trade::TradeTest
{
protected:
    struct Snapshot
    {
        QString head;
        QStringList stock;
        QString progress;
    };
    Snapshot snap(const QString &code, const QString &warehouse, const QString &orderCode,
                  const QStringList &without = {QStringLiteral("ISOVER")})
    {
        return {head(QStringLiteral("BUSBILL"), code, without), stock(warehouse), progress(orderCode)};
    }
    // The stock as before, but for rows the audit created: their quantity is back to 0.
    void expectRestored(const QStringList &before, const QStringList &now)
    {
        QStringList kept;
        for (const QString &row : now) {
            const QString goods = row.section(QLatin1Char(':'), 0, 0) + QLatin1Char(':');
            const bool wasThere =
                std::any_of(before.begin(), before.end(), [&](const QString &b) { return b.startsWith(goods); });
            if (wasThere)
                kept << row;
            else
                EXPECT_TRUE(row.startsWith(goods + QStringLiteral("0@"))) << row.toStdString();
        }
        EXPECT_EQ(kept, before);
    }
    void audit(BillKindId kind, const QString &code, bool on, AuditOrigin origin = AuditOrigin::List)
    {
        bills::AuditStoredBill(kind, code, on, origin);
    }
};

TEST_F(TradeAuditTest, BothPathsPostTheSameAndUnauditRestoresEverything)
{
    using I = BillKindId;
    const std::vector<Case> cases = {
        {"receipt into stock at the moving average, its order's line advances", I::JH, "S1",
         {{"A", "5", "6"}},
         OrderSeed{I::JD, "S1", {{"A", "20"}, {"C", "5"}}},
         {{"A", "10", "9", "90"}, {"B", "4", "2.5", "10"}}, "0",
         {"A:15@8", "B:4@2.5"}, "10|10,0"},
        {"receipt whose whole amount is taken off: settled by the list's audit", I::JH, "S2",
         {{"D", "2", "3"}}, std::nullopt,
         {{"D", "3", "10", "30"}}, "30",
         {"D:5@7.2"}, {}, true, "FK.20260101-00001"},
        {"receipt into negative stock", I::JH, "S3",
         {{"A", "-10", "6"}}, std::nullopt,
         {{"A", "4", "8", "32"}}, "0",
         {"A:-6@4.6667"}, {}},
        {"return at its own price", I::TH, "S1",
         {{"A", "10", "5"}}, std::nullopt,
         {{"A", "2", "6", "12"}}, "0",
         {"A:8@4.75"}, {}},
        {"delivery by quantity below zero; only the first order line of a goods advances", I::XS, "K1",
         {{"A", "10", "12.5"}, {"B", "3", "12.5"}, {"E", "4", "1"}},
         OrderSeed{I::XD, "K1", {{"A", "10"}, {"B", "5"}, {"A", "3"}}},
         {{"A", "8", "20", "160"}, {"A", "2", "20", "40"}, {"B", "5", "20", "100"}, {"E", "1", "20", "20"}}, "20",
         {"A:0@12.5", "B:-2@12.5", "E:3@1"}, "15|10,5,0"},
        {"delivery beyond the order counts in full", I::XS, "K2",
         {{"A", "50", "2"}},
         OrderSeed{I::XD, "K2", {{"A", "5", "4"}}},
         {{"A", "3", "9", "27"}}, "0",
         {"A:47@2"}, "7|7", false, "SK.20260101-00001"},
        {"sales return by quantity, a new stock row without cost", I::XT, "K1",
         {{"A", "2", "12.5"}}, std::nullopt,
         {{"A", "3", "20", "60"}, {"F", "1", "20", "20"}}, "0",
         {"A:5@12.5", "F:1@-"}, {}},
        {"a delivery naming a purchase order", I::XS, "K1",
         {{"A", "9", "1"}},
         OrderSeed{I::JD, "K1", {{"A", "5"}}},
         {{"A", "1", "2", "2"}}, "0", {}, {}, false, nullptr,
         "找不到客户订货单【%1】，单据未审核。请改正单据的订单号后再审核。"},
        {"a receipt naming another supplier's order", I::JH, "S1",
         {{"A", "9", "1"}},
         OrderSeed{I::JD, "S9", {{"A", "5"}}},
         {{"A", "1", "2", "2"}}, "0", {}, {}, false, nullptr,
         "采购订货单【%1】不是本单据供应商的订单，单据未审核。请改正单据的订单号后再审核。"},
        {"a delivery naming an order not audited", I::XS, "K1",
         {{"A", "9", "1"}},
         OrderSeed{I::XD, "K1", {{"A", "5"}}, false},
         {{"A", "1", "2", "2"}}, "0", {}, {}, false, nullptr,
         "客户订货单【%1】还没有审核，单据未审核。请先审核该订单。"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString warehouse = QStringLiteral("仓%1").arg(++n);
        for (const StockSeed &s : c.stock)
            setStock(warehouse, s.goods, s.qty, s.cost);
        QString orderCode;
        if (c.order) {
            std::vector<OrderLine> lines = c.order->lines;
            orderCode = order(c.order->kind, QString::fromUtf8(c.order->partner), lines, c.order->audited);
        }
        const QString code = bill(c.kind, QString::fromUtf8(c.partner), warehouse, orderCode, c.lines, c.discount);
        const Snapshot before = snap(code, warehouse, orderCode, {});
        const QString headSaved = head(QStringLiteral("BUSBILL"), code, {QStringLiteral("SHMAN")});

        if (!c.refused.isEmpty()) {
            for (AuditOrigin origin : {AuditOrigin::List, AuditOrigin::Editor}) {
                EXPECT_EQ(refusal([&] { audit(c.kind, code, true, origin); }), c.refused.arg(orderCode));
                const Snapshot now = snap(code, warehouse, orderCode, {});
                EXPECT_EQ(now.head, before.head);
                EXPECT_EQ(now.stock, before.stock);
                EXPECT_EQ(now.progress, before.progress);
            }
            continue;
        }

        // From the list.
        audit(c.kind, code, true, AuditOrigin::List);
        const Snapshot listed = snap(code, warehouse, orderCode);
        EXPECT_EQ(listed.stock, c.stockAfter);
        EXPECT_EQ(listed.progress, c.progressAfter);
        EXPECT_EQ(field("BUSBILL", code, "ISSH").asBool(), true);
        EXPECT_EQ(field("BUSBILL", code, "ISOVER").asBool(), c.settledByList);
        if (c.settlement) {
            // A receipt or payment names the bill, audited or not: un-audit is refused, naming it.
            conn.execute("INSERT INTO SKFKBILL_2 (BILLCODE, SH, BUSBILLCODE) VALUES (:s, 1, :c)",
                         {{"s", QString::fromLatin1(c.settlement)}, {"c", code}});
            const QString text = c.kind == I::JH
                                     ? QStringLiteral("单据去审失败，已发生付款核销记录。如需去审请删除相关的采购付款单：")
                                     : QStringLiteral("单据去审失败，已发生收款核销记录。如需去审请删除相关的销售收款单：");
            EXPECT_EQ(refusal([&] { audit(c.kind, code, false); }), text + c.settlement);
            EXPECT_EQ(snap(code, warehouse, orderCode).stock, c.stockAfter);
            conn.execute("DELETE FROM SKFKBILL_2 WHERE BILLCODE=:s", {{"s", QString::fromLatin1(c.settlement)}});
        }
        if (c.order) {
            // The order goods came against under an audited bill stays, un-audited or not.
            const bills::BillKind &ok = bills::KindOf(c.order->kind);
            audit(c.order->kind, orderCode, false);
            EXPECT_EQ(refusal([&] { bills::DeleteDraft(conn, c.order->kind, orderCode); }),
                      QStringLiteral("%1【%2】已有审核的%3据此%4（%5），不能删除。如需删除请先去审这些单据。")
                          .arg(ok.name, orderCode, bills::KindOf(c.kind).name,
                               c.kind == I::JH ? QStringLiteral("到货") : QStringLiteral("送货"), code));
            audit(c.order->kind, orderCode, true);
        }

        // Un-audit: the head as saved, but SHMAN names who un-audited.
        audit(c.kind, code, false);
        const Snapshot undone = snap(code, warehouse, orderCode, {QStringLiteral("SHMAN")});
        EXPECT_EQ(undone.head, headSaved);
        EXPECT_EQ(field("BUSBILL", code, "SHMAN").asString(), op);
        expectRestored(before.stock, undone.stock);
        EXPECT_EQ(undone.progress, before.progress);

        // From the editor: the same postings; the settled flag stays as saved.
        audit(c.kind, code, true, AuditOrigin::Editor);
        const Snapshot edited = snap(code, warehouse, orderCode);
        EXPECT_EQ(edited.head, listed.head);
        EXPECT_EQ(edited.stock, listed.stock);
        EXPECT_EQ(edited.progress, listed.progress);
        EXPECT_FALSE(field("BUSBILL", code, "ISOVER").asBool());
        audit(c.kind, code, false);
        expectRestored(before.stock, stock(warehouse));
        EXPECT_EQ(progress(orderCode), before.progress);
    }
}

} // namespace
