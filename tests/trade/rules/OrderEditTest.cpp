// An order edited while audited receipts or deliveries name it keeps its delivered quantities: the
// edit-save that drops a line carrying one, or gives that line other goods, or gives the order a
// line of a goods it had none of while such a bill holds that goods, is refused naming the bills;
// lowering a quantity and adding or dropping other lines stay allowed. Whatever was saved,
// the un-audit of each bill takes off what its audit added, and the head's delivered total is the
// sum of its lines after every step. Purchase orders with their receipts and customer orders with
// their deliveries alike.
#include "trade/rules/TradeFixture.h"

#include "core/rules/BillPickers.h"

#include <QSet>

#include <algorithm>
#include <functional>
#include <map>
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

// The bills that hold a goods the order has no line of keep it from gaining one: the refusal names
// the goods, the line and those bills (not the other audited bills), and nothing is stored; once
// they are un-audited the same edit saves.
TEST_F(OrderEditTest, AnOrderGainsNoLineOfGoodsThatAuditedBillsHoldAndItHadNone)
{
    const struct
    {
        BillKindId order, bill;
        const char *partner;
    } kinds[] = {{BillKindId::JD, BillKindId::JH, "S1"}, {BillKindId::XD, BillKindId::XS, "K1"}};
    for (const auto &k : kinds) {
        const bills::BillKind &orderKind = bills::KindOf(k.order);
        SCOPED_TRACE(orderKind.code.toStdString());
        const QString partner = QString::fromLatin1(k.partner);
        const QString order = this->order(k.order, partner, {{"A", "10"}});
        const QString first = bill(k.bill, partner, QStringLiteral("仓"), order, {{"C", "4", "1", "4"}});
        const QString other = bill(k.bill, partner, QStringLiteral("仓"), order, {{"A", "2", "1", "2"}});
        const QString third = bill(k.bill, partner, QStringLiteral("仓"), order, {{"A", "1", "1", "1"}, {"C", "3", "1", "3"}});
        for (const QString &b : {first, other, third})
            bills::AuditStoredBill(k.bill, b, true);
        bills::AuditStoredBill(k.order, order, false);

        std::optional<BillDocument> doc = bills::LoadBill(conn, k.order, order);
        ASSERT_TRUE(doc);
        bills::BillLine l;
        l.sh = 2;
        l.values = {{"SPCODE", QStringLiteral("C")}, {"SPQTY", D("10")}};
        doc->lines.push_back(l);
        const QStringList before = lines(order);
        EXPECT_EQ(refusal([&] { bills::UpdateDraft(conn, *doc, op); }),
                  QStringLiteral("%1【%2】已有审核的%3据此%4（%5、%6），其中的商品【C】订单原来没有，不能在第2行加入该商品，"
                                 "订单未保存。如需修改请先去审这些单据。")
                      .arg(orderKind.name, order, bills::KindOf(k.bill).name,
                           k.bill == BillKindId::JH ? QStringLiteral("到货") : QStringLiteral("送货"), first, third));
        EXPECT_EQ(lines(order), before);

        bills::AuditStoredBill(k.bill, first, false);
        bills::AuditStoredBill(k.bill, third, false);
        bills::UpdateDraft(conn, *doc, op);
        EXPECT_EQ(lines(order).size(), 2);
        expectWhole(order, "after the edit");
    }
}

// Sequences of audits, un-audits and the order edits the guards let through, on both order kinds.
// An audit adds a goods' quantity to the order's first line of that goods; an un-audit takes it off
// the lines of the goods that carry a delivered quantity, in line order. After every step no line
// is below zero, the head is the sum of its lines and each goods' progress is what the bills still
// audited added for it; with every bill un-audited everything is 0.
class OrderProgressTest : public OrderEditTest
{
protected:
    enum Op { Audit, Unaudit, OrderOff, OrderOn, Regoods, AddLine, DropLine, Lost, Pick };
    struct Step
    {
        Op op;
        int n = 0;                  // the bill (1 = the first of the case) or the order line
        const char *goods = "";     // Regoods, AddLine
        const char *qty = "";       // AddLine
        const char *expect = "";    // the progress after the step ("head|line,..."), Pick: what it offers
        bool refused = false;       // an edit the guard refuses
    };
    static Step audit(int bill, const char *expect = "") { return {Audit, bill, "", "", expect}; }
    static Step unaudit(int bill, const char *expect = "") { return {Unaudit, bill, "", "", expect}; }
    static Step orderOff() { return {OrderOff}; }
    static Step orderOn() { return {OrderOn}; }
    static Step regoods(int sh, const char *goods, bool refused = false)
    {
        return {Regoods, sh, goods, "", "", refused};
    }
    static Step addLine(int sh, const char *goods, const char *qty, bool refused = false)
    {
        return {AddLine, sh, goods, qty, "", refused};
    }
    static Step dropLine(int sh, bool refused = false) { return {DropLine, sh, "", "", "", refused}; }
    // A line carrying a delivered quantity gone past the guards (stored before they existed), the
    // head kept the sum of the lines.
    static Step lost(int sh) { return {Lost, sh}; }
    // The order pick: each offered line as "goods:quantity brought".
    static Step pick(const char *offered) { return {Pick, 0, "", "", offered}; }

    void expectSound(const QString &order, const std::string &step)
    {
        SCOPED_TRACE(step);
        expectWhole(order, "");
        for (const QString &l : lines(order))
            EXPECT_FALSE(l.section(QLatin1Char(':'), 3).startsWith(QLatin1Char('-'))) << l.toStdString();
    }

    // Each goods' delivered quantity on the order.
    std::map<QString, db::Decimal4> progressByGoods(const QString &order)
    {
        std::map<QString, db::Decimal4> out;
        for (const QString &l : lines(order))
            out[l.section(QLatin1Char(':'), 1, 1)] += db::Decimal4::fromString(l.section(QLatin1Char(':'), 3));
        return out;
    }
    // "goods:quantity,..." by goods, goods at 0 left out.
    static QString byGoods(const std::map<QString, db::Decimal4> &m)
    {
        QStringList out;
        for (const auto &[g, q] : m)
            if (!q.isZero())
                out << g + QLatin1Char(':') + q.toString();
        return out.join(QLatin1Char(','));
    }

    // What the order pick offers for the order: the ticked lines as the editor takes them.
    QString offered(BillKindId orderKind, const QString &partner, const QString &order)
    {
        auto open = [&](db::Query &q, const pickers::Statement &s) {
            for (const auto &p : s.params)
                q.setParam(p.first, p.second);
            q.open();
            q.fetchAll();
        };
        const pickers::Statement hs = pickers::SourceHeadStatement(
            pickers::kSourceOrders, bills::KindOf(orderKind).code, partner, QDate::currentDate(), QDate::currentDate());
        db::Query heads(conn, hs.sql);
        open(heads, hs);
        int row = -1;
        for (int r = 0; r < heads.recordCount(); ++r)
            if (heads.value(r, 0).asString().trimmed() == order)
                row = r;
        if (row < 0)
            return QStringLiteral("(not offered)");
        db::Query ls(conn, pickers::SourceLineStatement(pickers::kSourceOrders, order).sql);
        open(ls, pickers::SourceLineStatement(pickers::kSourceOrders, order));
        QList<int> all;
        for (int r = 0; r < ls.recordCount(); ++r)
            all << r;
        QStringList out;
        for (const goods::LineValues &l : pickers::SourcePick(pickers::kSourceOrders, heads, row, ls, all).lines)
            out << bills::ColumnValue(l, QStringLiteral("SPCODE")).asString() + QLatin1Char(':') +
                       bills::ColumnValue(l, QStringLiteral("SPQTY")).asDecimal().toString();
        return out.join(QLatin1Char(','));
    }
};

TEST_F(OrderProgressTest, NoLineBelowZeroAndEverythingBackToZero)
{
    struct Case
    {
        const char *what;
        std::vector<trade::OrderLine> order;
        std::vector<std::vector<trade::Line>> bills;   // bill 1, 2, ... against the order
        std::vector<Step> steps;
        std::vector<trade::Line> returned = {};        // a return naming the order, audited after step 1
    };
    const std::vector<Case> cases = {
        {"a line that carries nothing gets the goods of one that does",
         {{"G2", "5"}, {"G1", "10"}},
         {{{"G1", "4", "1", "4"}}},
         {audit(1, "4|0,4"), orderOff(), regoods(1, "G1"), orderOn(), pick("G1:5,G1:6"),
          unaudit(1, "0|0,0"), pick("G1:5,G1:10"),
          // Audited again, the quantity goes to what is now the first line of the goods.
          audit(1, "4|4,0"), unaudit(1, "0|0,0")}},
        {"two bills on two lines of one goods, un-audited first to last",
         {{"G2", "5"}, {"G1", "5"}},
         {{{"G1", "4", "1", "4"}}, {{"G1", "3", "1", "3"}}},
         {audit(1, "4|0,4"), orderOff(), regoods(1, "G1"), orderOn(), audit(2, "7|3,4"),
          unaudit(1, "3|0,3"), unaudit(2, "0|0,0")}},
        {"two bills on two lines of one goods, un-audited last to first",
         {{"G2", "5"}, {"G1", "5"}},
         {{{"G1", "4", "1", "4"}}, {{"G1", "3", "1", "3"}}},
         {audit(1, "4|0,4"), orderOff(), regoods(1, "G1"), orderOn(), audit(2, "7|3,4"),
          unaudit(2, "4|0,4"), unaudit(1, "0|0,0")}},
        {"a bill audited while the order had no line of its goods keeps the order from gaining one",
         {{"G1", "10"}},
         {{{"G3", "4", "1", "4"}, {"G4", "-2", "1", "-2"}}, {{"G3", "5", "1", "5"}}},
         {audit(1, "0|0"), orderOff(), addLine(2, "G3", "10", true), regoods(1, "G3", true),
          // Of a goods the bill holds no positive quantity of, a line may be added.
          addLine(2, "G4", "3"), orderOn(), audit(2, "0|0,0"), unaudit(1, "0|0,0"), pick("G1:10,G4:3"),
          orderOff(), addLine(3, "G3", "10", true), unaudit(2, "0|0,0"), addLine(3, "G3", "10"), orderOn(),
          audit(2, "5|0,0,5"), pick("G1:10,G4:3,G3:5"), unaudit(2, "0|0,0,0")}},
        {"lines of one goods, goods not on the order and a negative net in one bill",
         {{"G1", "10"}, {"G2", "5"}},
         {{{"G1", "3", "1", "3"}, {"G9", "7", "1", "7"}, {"G1", "2", "1", "2"}, {"G2", "-1", "1", "-1"}},
          {{"G2", "4", "1", "4"}, {"G2", "-1", "1", "-1"}}},
         {audit(1, "5|5,0"), audit(2, "8|5,3"), unaudit(1, "3|0,3"), unaudit(2, "0|0,0")}},
        {"more than ordered, then the guards refuse what would lose it",
         {{"G1", "3"}, {"G2", "5"}},
         {{{"G1", "5", "1", "5"}}, {{"G1", "2", "1", "2"}}},
         {audit(1, "5|5,0"), audit(2, "7|7,0"), pick("G2:5"), orderOff(), dropLine(1, true),
          regoods(1, "G2", true), dropLine(2), addLine(3, "G1", "4"), orderOn(), unaudit(1, "2|2,0"),
          unaudit(2, "0|0,0")}},
        {"a return naming the order moves nothing",
         {{"G1", "10"}},
         {{{"G1", "4", "1", "4"}}},
         {audit(1, "4|4"), unaudit(1, "0|0")},
         {{"G1", "2", "1", "2"}}},
        {"a delivered line lost past the guards",
         {{"G1", "6"}, {"G2", "5"}},
         {{{"G1", "4", "1", "4"}, {"G2", "2", "1", "2"}}},
         {audit(1, "6|4,2"), lost(1), unaudit(1, "0|0")}},
    };
    const struct
    {
        BillKindId order, bill, ret;
        const char *partner;
    } kinds[] = {{BillKindId::JD, BillKindId::JH, BillKindId::TH, "S1"},
                 {BillKindId::XD, BillKindId::XS, BillKindId::XT, "K1"}};
    for (const auto &k : kinds) {
        for (const Case &c : cases) {
            SCOPED_TRACE(bills::KindOf(k.order).code.toStdString() + ": " + c.what);
            const QString partner = QString::fromLatin1(k.partner);
            for (const trade::OrderLine &l : c.order)
                goodsRecord(QString::fromUtf8(l.goods));
            const QString order = this->order(k.order, partner, c.order);
            std::vector<QString> bills;
            for (const std::vector<trade::Line> &b : c.bills)
                bills.push_back(bill(k.bill, partner, QStringLiteral("仓"), order, b));
            // What each audited bill's audit added, by goods: its positive net quantity of each
            // goods the order had a line of at that audit. Exact until a line is lost past the guards.
            std::vector<std::map<QString, db::Decimal4>> added(c.bills.size());
            bool exact = true;
            int n = 0;
            for (const Step &s : c.steps) {
                const std::string at = "step " + std::to_string(++n);
                switch (s.op) {
                case Audit:
                case Unaudit: {
                    std::map<QString, db::Decimal4> &a = added[size_t(s.n - 1)];
                    a.clear();
                    if (s.op == Audit) {
                        QSet<QString> onOrder;
                        for (const QString &l : lines(order))
                            onOrder.insert(l.section(QLatin1Char(':'), 1, 1).trimmed());
                        std::map<QString, db::Decimal4> net;
                        for (const trade::Line &l : c.bills[size_t(s.n - 1)])
                            net[QString::fromUtf8(l.goods)] += D(l.qty);
                        for (const auto &[g, q] : net)
                            if (onOrder.contains(g) && q > db::Decimal4())
                                a[g] = q;
                    }
                    bills::AuditStoredBill(k.bill, bills[size_t(s.n - 1)], s.op == Audit);
                    break;
                }
                case OrderOff:
                case OrderOn:
                    bills::AuditStoredBill(k.order, order, s.op == OrderOn);
                    break;
                case Regoods:
                case AddLine:
                case DropLine: {
                    std::optional<BillDocument> doc = bills::LoadBill(conn, k.order, order);
                    ASSERT_TRUE(doc) << at;
                    goodsRecord(QString::fromUtf8(s.goods));
                    if (s.op == Regoods) {
                        bills::SetColumnValue(lineOf(*doc, s.n)->values, "SPCODE", QString::fromUtf8(s.goods));
                    } else if (s.op == AddLine) {
                        bills::BillLine l;
                        l.sh = s.n;
                        l.values = {{"SPCODE", QString::fromUtf8(s.goods)}, {"SPQTY", D(s.qty)}};
                        doc->lines.push_back(l);
                    } else {
                        drop(*doc, s.n);
                    }
                    const QStringList before = lines(order);
                    const QString refused = refusal([&] { bills::UpdateDraft(conn, *doc, op); });
                    EXPECT_EQ(refused.isEmpty(), !s.refused) << at << ": " << refused.toStdString();
                    if (s.refused) {
                        EXPECT_EQ(lines(order), before) << at;
                    }
                    break;
                }
                case Lost: {
                    exact = false;
                    const db::Value carried = conn.scalar("SELECT SPDHQTY FROM DBILL_2 WHERE BILLCODE=:c AND SH=:s",
                                                          {{"c", order}, {"s", s.n}});
                    conn.execute("DELETE FROM DBILL_2 WHERE BILLCODE=:c AND SH=:s", {{"c", order}, {"s", s.n}});
                    conn.execute("UPDATE DBILL SET BILLDHQTY = BILLDHQTY - :q WHERE BILLCODE=:c",
                                 {{"q", carried}, {"c", order}});
                    break;
                }
                case Pick:
                    EXPECT_EQ(offered(k.order, partner, order), QString::fromLatin1(s.expect)) << at;
                    break;
                }
                if (s.op != Pick && *s.expect) {
                    EXPECT_EQ(progress(order), QString::fromLatin1(s.expect)) << at;
                }
                expectSound(order, at);
                if (exact) {
                    std::map<QString, db::Decimal4> sum;
                    for (const auto &a : added)
                        for (const auto &[g, q] : a)
                            sum[g] += q;
                    EXPECT_EQ(byGoods(progressByGoods(order)), byGoods(sum)) << at << ": what the audited bills added";
                }
                if (n == 1 && !c.returned.empty()) {
                    const QString before = progress(order);
                    const QString ret = bill(k.ret, partner, QStringLiteral("仓"), order, c.returned);
                    bills::AuditStoredBill(k.ret, ret, true);
                    EXPECT_EQ(progress(order), before) << "the return's audit";
                    bills::AuditStoredBill(k.ret, ret, false);
                    EXPECT_EQ(progress(order), before) << "the return's un-audit";
                }
            }
            // Every bill un-audited (the steps left none audited): nothing has arrived.
            for (const QString &b : bills)
                EXPECT_FALSE(field(QStringLiteral("BUSBILL"), b, QStringLiteral("ISSH")).asBool()) << b.toStdString();
            EXPECT_EQ(field(QStringLiteral("DBILL"), order, QStringLiteral("BILLDHQTY")).asDecimal(), D("0"));
            for (const QString &l : lines(order))
                EXPECT_TRUE(l.endsWith(QStringLiteral(":0"))) << l.toStdString();
        }
    }
}

} // namespace
