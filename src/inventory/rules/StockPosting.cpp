#include "StockPosting.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QStringList>
#include <stdexcept>

namespace inventory {

using db::Decimal4;

Decimal4 MovingAverage(Decimal4 oldQty, Decimal4 oldPrice, Decimal4 money, bool subtractMoney,
                       Decimal4 newQty)
{
    // In units of 0.0001: qty*price carries 10^-8, so the money is lifted to the same scale and
    // the quotient by a 10^-4 quantity lands back on 10^-4. Floating point would misplace ties.
    using i128 = __int128;
    i128 num = i128(oldQty.raw()) * oldPrice.raw();
    const i128 lifted = i128(money.raw()) * Decimal4::Scale;
    num = subtractMoney ? num - lifted : num + lifted;
    i128 den = newQty.raw();
    if (den == 0)
        throw std::domain_error("MovingAverage: zero quantity");
    if (den < 0) {
        num = -num;
        den = -den;
    }
    i128 q = num / den;
    const i128 r = num % den;
    const i128 twice = 2 * (r < 0 ? -r : r);
    if (twice > den || (twice == den && q % 2 != 0))
        q += num < 0 ? -1 : 1;
    if (q > Decimal4::max().raw() || q < Decimal4::min().raw())
        throw std::overflow_error("库存成本价超出可保存的范围（18 位数字、4 位小数）。");
    return Decimal4::fromRaw(int64_t(q));
}

StockChange ApplyStockRule(StockRule rule, StockBalance old, Decimal4 q, Decimal4 p, Decimal4 m)
{
    StockChange c;
    switch (rule) {
    case StockRule::Receipt:
    case StockRule::ReceiptReversal: {
        const bool reverse = rule == StockRule::ReceiptReversal;
        c.qty = reverse ? old.qty - q : old.qty + q;
        c.priceWritten = true;
        if (old.qty.isZero())
            c.price = p;  // an empty warehouse takes the line price, not m / q
        else if (!c.qty.isZero())
            c.price = MovingAverage(old.qty, old.price, m, reverse, c.qty);
        else
            c.price = old.price;  // back to exactly nothing: the last cost stays
        break;
    }
    case StockRule::Issue:
        c.qty = old.qty - q;
        break;
    case StockRule::IssueReversal:
        c.qty = old.qty + q;
        break;
    }
    return c;
}

// ---- Posting step ---------------------------------------------------------------------------

struct StockPoster::Impl
{
    explicit Impl(db::Connection &c)
        : conn(c),
          read(c, QStringLiteral("SELECT SPQTY, SPPRICE FROM STOCKINFO "
                                 "WHERE CKNAME=:W AND SPCODE=:C WITH LOCK")),
          updateWithPrice(c, QStringLiteral(
                                 "UPDATE STOCKINFO SET CKNAME=:W, SPCODE=:C, SPNAME=:N, SPKG=:KG, "
                                 "SPDW=:DW, SPSN=:SN, SPPINPAI=:PP, SPCOLOR=:CL, SPQTY=:Q, SPPRICE=:P "
                                 "WHERE CKNAME=:W AND SPCODE=:C")),
          updateQty(c, QStringLiteral("UPDATE STOCKINFO SET CKNAME=:W, SPCODE=:C, SPNAME=:N, SPKG=:KG, "
                                      "SPDW=:DW, SPSN=:SN, SPPINPAI=:PP, SPCOLOR=:CL, SPQTY=:Q "
                                      "WHERE CKNAME=:W AND SPCODE=:C")),
          insert(c, QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPKG, SPDW, SPSN, "
                                   "SPPINPAI, SPCOLOR, SPQTY, SPPRICE) "
                                   "VALUES (:W, :C, :N, :KG, :DW, :SN, :PP, :CL, :Q, :P)"))
    {
        read.setFetchMode(db::FetchMode::All);
    }

    static void bindRow(db::Query &q, const QString &w, const QString &c, const StockLine &l,
                        const StockChange &ch)
    {
        q.setParam(QStringLiteral("W"), w);
        q.setParam(QStringLiteral("C"), c);
        q.setParam(QStringLiteral("N"), l.spName.trimmed());
        q.setParam(QStringLiteral("KG"), l.spKg.trimmed());
        q.setParam(QStringLiteral("DW"), l.spDw.trimmed());
        q.setParam(QStringLiteral("SN"), l.spSn.trimmed());
        q.setParam(QStringLiteral("PP"), l.spPinpai.trimmed());
        q.setParam(QStringLiteral("CL"), l.spColor.trimmed());
        q.setParam(QStringLiteral("Q"), ch.qty);
    }

    db::Connection &conn;
    db::Query read;
    db::Query updateWithPrice;
    db::Query updateQty;
    db::Query insert;
};

StockPoster::StockPoster(db::Connection &conn) : d(std::make_unique<Impl>(conn)) {}

StockPoster::~StockPoster() = default;

StockChange StockPoster::post(const StockLine &line, StockRule rule)
{
    if (!d->conn.activeTransaction())
        throw std::logic_error("StockPoster::post needs an active transaction");
    const QString w = line.ckName.trimmed();
    const QString c = line.spCode.trimmed();

    d->read.setParam(QStringLiteral("W"), w);
    d->read.setParam(QStringLiteral("C"), c);
    d->read.open();
    const bool found = d->read.recordCount() > 0;
    StockBalance old;
    if (found) {
        old.qty = d->read.value(0, 0).asDecimal();    // NULL reads as 0
        old.price = d->read.value(0, 1).asDecimal();
    }
    d->read.close();

    const StockChange ch = ApplyStockRule(rule, old, line.qty, line.price, line.money);
    if (found) {
        db::Query &u = ch.priceWritten ? d->updateWithPrice : d->updateQty;
        Impl::bindRow(u, w, c, line, ch);
        if (ch.priceWritten)
            u.setParam(QStringLiteral("P"), ch.price);
        u.exec();
    } else {
        Impl::bindRow(d->insert, w, c, line, ch);
        // A row first created by an issue has no cost yet.
        d->insert.setParam(QStringLiteral("P"), ch.priceWritten ? db::Value(ch.price) : db::Value());
        d->insert.exec();
    }
    return ch;
}

StockChange PostStockLine(db::Connection &conn, const StockLine &line, StockRule rule)
{
    db::Transaction tr(conn);
    StockPoster poster(conn);
    const StockChange ch = poster.post(line, rule);
    tr.commit();
    return ch;
}

// ---- Rule use by bill kind ------------------------------------------------------------------

namespace {

// Column list without repeats, and where each name landed.
struct Columns
{
    QStringList names;
    int add(const QString &n)
    {
        const int i = int(names.indexOf(n));
        if (i >= 0)
            return i;
        names << n;
        return int(names.size()) - 1;
    }
};

const char *const kGoodsColumns[] = {"SPCODE", "SPNAME", "SPKG", "SPDW", "SPSN", "SPPINPAI", "SPCOLOR"};

// Where a step finds its values in a row of the head or line query.
struct StepCols
{
    int warehouse = -1;   // in the head query unless the step takes the line's warehouse
    int price = -1;
    int money = -1;
};

StockLine goodsFrom(const db::Query &q, int row, const int goods[7], int qtyCol)
{
    StockLine l;
    l.spCode = q.value(row, goods[0]).asString().trimmed();
    l.spName = q.value(row, goods[1]).asString().trimmed();
    l.spKg = q.value(row, goods[2]).asString().trimmed();
    l.spDw = q.value(row, goods[3]).asString().trimmed();
    l.spSn = q.value(row, goods[4]).asString().trimmed();
    l.spPinpai = q.value(row, goods[5]).asString().trimmed();
    l.spColor = q.value(row, goods[6]).asString().trimmed();
    l.qty = q.value(row, qtyCol).asDecimal();
    return l;
}

} // namespace

const bills::BillKind &PostingFor(BillKind kind)
{
    const bills::BillKind &k = bills::KindOf(kind);
    if (!k.movesStock())
        throw std::invalid_argument("PostingFor: this kind of bill moves no stock");
    return k;
}

int PostBillLines(db::Connection &conn, BillKind kind, const QString &billCode, PostDirection dir)
{
    const bills::BillKind &k = PostingFor(kind);
    const QString code = billCode.trimmed();
    const bool audit = dir == PostDirection::Audit;

    db::Transaction tr(conn);
    StockPoster poster(conn);
    int posted = 0;

    // The head: warehouses of head-warehouse steps, and the product of assembly bills.
    Columns headCols;
    std::vector<StepCols> lineStepHead(k.lineSteps.size());
    for (size_t i = 0; i < k.lineSteps.size(); ++i)
        if (!k.lineSteps[i].warehouseFromLine)
            lineStepHead[i].warehouse = headCols.add(QLatin1String(k.lineSteps[i].warehouseColumn));
    StepCols headStepCols;
    int headGoods[7] = {};
    int headQty = -1;
    if (k.hasHeadStep) {
        headStepCols.warehouse = headCols.add(QLatin1String(k.headStep.warehouseColumn));
        for (int g = 0; g < 7; ++g)
            headGoods[g] = headCols.add(QLatin1String(kGoodsColumns[g]));
        headQty = headCols.add(QStringLiteral("SPQTY"));
        if (k.headStep.priceColumn) {
            headStepCols.price = headCols.add(QLatin1String(k.headStep.priceColumn));
            headStepCols.money = headCols.add(QLatin1String(k.headStep.moneyColumn));
        }
    }
    db::Query head(conn);
    if (!headCols.names.isEmpty()) {
        head.setSql(QStringLiteral("SELECT ") + headCols.names.join(QStringLiteral(", ")) +
                    QStringLiteral(" FROM ") + k.headTable +
                    QStringLiteral(" WHERE BILLCODE=:C"));
        head.setParam(QStringLiteral("C"), code);
        head.open();
        if (head.recordCount() == 0)
            throw std::runtime_error("单据不存在，原因：没保存或已被删除。");
    }

    if (k.hasHeadStep) {
        StockLine l = goodsFrom(head, 0, headGoods, headQty);
        l.ckName = head.value(0, headStepCols.warehouse).asString().trimmed();
        if (headStepCols.price >= 0) {
            l.price = head.value(0, headStepCols.price).asDecimal();
            l.money = head.value(0, headStepCols.money).asDecimal();
        }
        poster.post(l, audit ? k.headStep.audit : k.headStep.unaudit);
        ++posted;
    }

    Columns lineCols;
    int goods[7];
    for (int g = 0; g < 7; ++g)
        goods[g] = lineCols.add(QLatin1String(kGoodsColumns[g]));
    const int qtyCol = lineCols.add(QStringLiteral("SPQTY"));
    std::vector<StepCols> stepCols(k.lineSteps.size());
    for (size_t i = 0; i < k.lineSteps.size(); ++i) {
        const PostingStep &s = k.lineSteps[i];
        if (s.warehouseFromLine)
            stepCols[i].warehouse = lineCols.add(QLatin1String(s.warehouseColumn));
        if (s.priceColumn) {
            stepCols[i].price = lineCols.add(QLatin1String(s.priceColumn));
            stepCols[i].money = lineCols.add(QLatin1String(s.moneyColumn));
        }
    }
    QStringList headWarehouse;
    for (size_t i = 0; i < k.lineSteps.size(); ++i)
        headWarehouse << (k.lineSteps[i].warehouseFromLine
                              ? QString()
                              : head.value(0, lineStepHead[i].warehouse).asString().trimmed());

    db::Query lines(conn, QStringLiteral("SELECT ") + lineCols.names.join(QStringLiteral(", ")) +
                              QStringLiteral(" FROM ") + k.lineTable +
                              QStringLiteral(" WHERE BILLCODE=:C ORDER BY SH"));
    lines.setFetchMode(db::FetchMode::All);
    lines.setParam(QStringLiteral("C"), code);
    lines.open();
    const int n = lines.recordCount();
    for (int r = 0; r < n; ++r) {
        StockLine l = goodsFrom(lines, r, goods, qtyCol);
        for (size_t i = 0; i < k.lineSteps.size(); ++i) {
            const PostingStep &s = k.lineSteps[i];
            const StepCols &sc = stepCols[i];
            l.ckName = s.warehouseFromLine ? lines.value(r, sc.warehouse).asString().trimmed()
                                           : headWarehouse[int(i)];
            if (sc.price >= 0) {
                l.price = lines.value(r, sc.price).asDecimal();
                l.money = lines.value(r, sc.money).asDecimal();
            } else {
                l.price = l.money = Decimal4();
            }
            poster.post(l, audit ? s.audit : s.unaudit);
            ++posted;
        }
    }
    lines.close();
    head.close();
    tr.commit();
    return posted;
}

} // namespace inventory
