// An order edited while audited receipts or deliveries name it keeps its delivered quantities: the
// edit-save that drops a line carrying one, or gives that line other goods, is refused naming the
// bills; lowering a quantity and adding or dropping other lines stay allowed. Whatever was saved,
// the un-audit of each bill takes off what its audit added, and the head's delivered total is the
// sum of its lines after every step. Purchase orders with their receipts and customer orders with
// their deliveries alike.
#include "trade/rules/TradeFixture.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace {

using bills::BillDocument;
using bills::BillKindId;
using trade::D;

class OrderEditTest : public trade::TradeTest
{
protected:
    // The order's lines as "SH:goods:ordered:delivered".
    QStringList lines(const QString &order)
    {
        db::Query q(conn, QStringLiteral("SELECT SH, SPCODE, SPQTY, SPDHQTY FROM DBILL_2 WHERE BILLCODE=:c ORDER BY SH"));
        q.setParam(QStringLiteral("c"), order);
        q.open();
        q.fetchAll();
        QStringList out;
        for (int r = 0; r < q.recordCount(); ++r)
            out << QStringLiteral("%1:%2:%3:%4")
                       .arg(q.value(r, 0).asInt())
                       .arg(q.value(r, 1).asString().trimmed(), q.value(r, 2).asDecimal().toString(),
                            q.value(r, 3).asDecimal().toString());
        return out;
    }
    // The head's delivered total is the sum of its lines'.
    void expectWhole(const QString &order, const char *step)
    {
        const db::Decimal4 head = field(QStringLiteral("DBILL"), order, QStringLiteral("BILLDHQTY")).asDecimal();
        const db::Decimal4 sum =
            conn.scalar(QStringLiteral("SELECT SUM(COALESCE(SPDHQTY, 0)) FROM DBILL_2 WHERE BILLCODE=:c"),
                        {{QStringLiteral("c"), order}})
                .asDecimal();
        EXPECT_EQ(head.toString(), sum.toString()) << step << ": " << lines(order).join(QLatin1Char(' ')).toStdString();
    }
};

bills::BillLine *lineOf(BillDocument &d, int sh)
{
    for (bills::BillLine &l : d.lines)
        if (l.sh == sh)
            return &l;
    return nullptr;
}

void drop(BillDocument &d, int sh)
{
    d.lines.erase(std::remove_if(d.lines.begin(), d.lines.end(), [sh](const bills::BillLine &l) { return l.sh == sh; }),
                  d.lines.end());
}

TEST_F(OrderEditTest, AnOrderKeepsItsDeliveredQuantitiesWhileAuditedBillsNameIt)
{
    struct Kinds
    {
        BillKindId order, bill;
        const char *partner;
    };
    const Kinds kinds[] = {{BillKindId::JD, BillKindId::JH, "S1"}, {BillKindId::XD, BillKindId::XS, "K1"}};
    struct Case
    {
        const char *what;
        std::function<void(BillDocument &)> edit;
        // Refused: the line named, its goods and delivered quantity; 0: saved.
        int line = 0;
        const char *goods = "", *done = "";
    };
    const std::vector<Case> cases = {
        {"drop a line carrying a delivered quantity", [](BillDocument &d) { drop(d, 1); }, 1, "A", "4"},
        {"give that line other goods",
         [](BillDocument &d) { bills::SetColumnValue(lineOf(d, 1)->values, "SPCODE", QStringLiteral("C")); }, 1, "A",
         "4"},
        {"drop the other delivered line and lower the first",
         [](BillDocument &d) {
             bills::SetColumnValue(lineOf(d, 1)->values, "SPQTY", D("1"));
             drop(d, 2);
         },
         2, "B", "2"},
        {"lower a delivered line below what came",
         [](BillDocument &d) { bills::SetColumnValue(lineOf(d, 1)->values, "SPQTY", D("1")); }},
        {"add a line of goods already on the order",
         [](BillDocument &d) {
             bills::BillLine l = *lineOf(d, 2);
             l.sh = 9;
             bills::SetColumnValue(l.values, "SPDHQTY", D("5"));   // the store starts it at 0
             d.lines.push_back(l);
         }},
        {"drop and re-goods a line nothing came on",
         [](BillDocument &d) {
             drop(d, 3);
             bills::SetColumnValue(lineOf(d, 4)->values, "SPCODE", QStringLiteral("F"));
         }},
    };
    for (const Kinds &k : kinds) {
        const bills::BillKind &orderKind = bills::KindOf(k.order);
        const bills::BillKind &billKind = bills::KindOf(k.bill);
        for (const Case &c : cases) {
            SCOPED_TRACE(orderKind.code.toStdString() + ": " + c.what);
            const QString partner = QString::fromLatin1(k.partner);
            const QString order = this->order(k.order, partner, {{"A", "10"}, {"B", "5"}, {"E", "3"}, {"G", "1"}});
            // Two bills against it, audited one after the other.
            const QString first = bill(k.bill, partner, QStringLiteral("仓"), order, {{"A", "4", "1", "4"}});
            const QString second = bill(k.bill, partner, QStringLiteral("仓"), order, {{"B", "2", "1", "2"}});
            bills::AuditStoredBill(k.bill, first, true);
            bills::AuditStoredBill(k.bill, second, true);
            ASSERT_EQ(progress(order), QStringLiteral("6|4,2,0,0"));
            // Un-audited to be edited: the bills stay audited.
            bills::AuditStoredBill(k.order, order, false);

            std::optional<BillDocument> doc = bills::LoadBill(conn, k.order, order);
            ASSERT_TRUE(doc);
            c.edit(*doc);
            const QStringList before = lines(order);
            if (c.line) {
                EXPECT_EQ(refusal([&] { bills::UpdateDraft(conn, *doc, op); }),
                          QStringLiteral("%1【%2】已有审核的%3据此%4（%5、%6），第%7行商品【%8】已%4%9，"
                                         "不能删除该行或更换该行的商品，订单未保存。如需修改请先去审这些单据。")
                              .arg(orderKind.name, order, billKind.name,
                                   k.bill == BillKindId::JH ? QStringLiteral("到货") : QStringLiteral("送货"), first,
                                   second)
                              .arg(c.line)
                              .arg(QString::fromLatin1(c.goods), QString::fromLatin1(c.done)));
                EXPECT_EQ(lines(order), before);
            } else {
                bills::UpdateDraft(conn, *doc, op);
                EXPECT_NE(lines(order), before);
            }
            expectWhole(order, "after the edit");

            // Each bill's un-audit takes off what its audit added, from the line it added it to.
            bills::AuditStoredBill(k.bill, second, false);
            expectWhole(order, "after the second bill's un-audit");
            bills::AuditStoredBill(k.bill, first, false);
            expectWhole(order, "after the first bill's un-audit");
            for (const QString &l : lines(order))
                EXPECT_TRUE(l.endsWith(QStringLiteral(":0"))) << l.toStdString();
            EXPECT_TRUE(progress(order).startsWith(QStringLiteral("0|")));

            // With no audited bill naming it, the same edit is the order's own business.
            if (c.line) {
                bills::UpdateDraft(conn, *doc, op);
                expectWhole(order, "after the edit once the bills were un-audited");
            }
        }
    }
}

} // namespace
