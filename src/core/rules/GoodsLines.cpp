/*
 * Works out what a bill line holds when goods are chosen: the price, the starting values and the
 * figures that follow from them. A goods record and a stock row go into LinePrice, which picks a
 * price by the bill kind's price family and the settings, and GoodsLine then lays the record and
 * that price out as columns. The figure functions at the end only calculate, rounding half up to
 * the places taken from the display masks. The database functions only read, on the caller's
 * connection.
 */
#include "GoodsLines.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <stdexcept>

namespace goods {

using db::Decimal4;

// An unknown kind gives a default rule instead of an error. The braces fill the rule by position,
// so their order must follow its members.
KindRule RuleOfKind(const QString &billKind)
{
    const bills::BillKind *k = bills::FindKind(billKind);
    if (!k)
        return {};
    return {k->linePrice, k->lineReadsStock, k->lineDiscount, k->lineCost};
}

// A column the query did not select gives an empty text or a default decimal, so statements with
// fewer goods columns can use this too.
GoodsRecord GoodsFromRow(const db::DataSet &ds, int row)
{
    auto text = [&](const char *f) {
        const int i = ds.fieldIndex(QLatin1String(f));
        return i < 0 ? QString() : ds.value(row, i).asString().trimmed();
    };
    auto dec = [&](const char *f) {
        const int i = ds.fieldIndex(QLatin1String(f));
        return i < 0 ? Decimal4() : ds.value(row, i).asDecimal();
    };
    GoodsRecord g;
    g.spCode = text("SPCODE");
    g.spName = text("SPNAME");
    g.spKg = text("SPKG");
    g.spDw = text("SPDW");
    g.spSn = text("SPSN");
    g.spPinPai = text("SPPINPAI");
    g.spColor = text("SPCOLOR");
    g.spNote = text("SPNOTE");
    g.inPrice = dec("SPINPRICE");
    g.outPrice = dec("SPOUTPRICE");
    g.field1 = text("SPFIELD1");
    g.field2 = text("SPFIELD2");
    return g;
}

// When the warehouse has no row for the goods, the result keeps its default values; the caller
// cannot tell this from a stored row with the same figures.
StockRow ReadStock(db::Connection &conn, const QString &ckName, const QString &spCode)
{
    db::Query q(conn, QStringLiteral(
        "SELECT SpQty, SpPrice FROM STOCKINFO WHERE CKNAME=:sName and SPCODE=:sCode"));
    q.setParam("sName", ckName.trimmed());
    q.setParam("sCode", spCode.trimmed());
    q.open();
    StockRow r;
    if (!q.isEmpty()) {
        r.qty = q.value(0, 0).asDecimal();
        r.cost = q.value(0, 1).asDecimal();
    }
    return r;
}

// The price after discount from the latest matching bill; when the goods stand on it several
// times, the line with the highest SH counts. Nothing means no such line exists, while a stored
// price of 0 comes back as 0. Only an absent cusCode drops the partner condition; an empty one
// still filters.
std::optional<Decimal4> LastPrice(db::Connection &conn, const QString &billType,
                                  const QString &spCode, const std::optional<QString> &cusCode)
{
    QString sql = QStringLiteral(
        "SELECT FIRST 1 A.JKPRICE FROM BUSBILL B, BUSBILL_2 A WHERE B.BILLCODE=A.BILLCODE"
        " AND B.BILLTYPE=:BILLTYPE AND A.SPCODE=:SPCODE");
    if (cusCode)
        sql += QStringLiteral(" AND B.CUSCODE=:CUSCODE");
    // The most recent bill: business date, then bill code, both descending.
    sql += QStringLiteral(" ORDER BY B.DDATE DESC, B.BILLCODE DESC, A.SH DESC");
    db::Query q(conn, sql);
    q.setParam("BILLTYPE", billType.trimmed().toUpper());
    q.setParam("SPCODE", spCode.trimmed());
    // Must be tested just as above, where the placeholder is added to the statement.
    if (cusCode)
        q.setParam("CUSCODE", cusCode->trimmed());
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    return q.value(0, 0).asDecimal();
}

std::optional<Decimal4> CustomerPrice(db::Connection &conn, const QString &cusCode,
                                      const QString &spCode)
{
    db::Query q(conn, QStringLiteral(
        "SELECT SALEPRICE FROM CUSTOMPRICE WHERE CUSCODE=:sCusCode AND SPCODE=:sSpCode"));
    q.setParam("sCusCode", cusCode.trimmed());
    q.setParam("sSpCode", spCode.trimmed());
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    return q.value(0, 0).asDecimal();
}

// Nothing means the partner has no record; a record with an empty level gives an empty text, which
// LevelPrice then matches to no price.
std::optional<QString> PartnerLevel(db::Connection &conn, const QString &cusCode)
{
    db::Query q(conn, QStringLiteral("SELECT CUSFIELD1 FROM ZLCUSTOM WHERE CUSCODE=:CODE"));
    q.setParam("CODE", cusCode.trimmed());
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    const QString f = q.value(0, 0).asString();
    const qsizetype p = f.indexOf(QLatin1Char(')'));
    // The level is what stands before the first ")": "2)abc" gives "2". Without a bracket the
    // whole text is the level.
    return (p < 0 ? f : f.left(p)).trimmed();
}

// Levels 0 and 1 use the record's decimal prices, 2 and 3 its two text fields. Any other level
// gives nothing, and tradePrice falls back to its starting price.
std::optional<Decimal4> LevelPrice(const QString &level, const GoodsRecord &g)
{
    const QString l = level.trimmed();
    if (l == QLatin1String("0"))
        return g.inPrice;
    if (l == QLatin1String("1"))
        return g.outPrice;
    if (l == QLatin1String("2") || l == QLatin1String("3")) {
        const bool second = l == QLatin1String("2");
        const QString t = second ? g.field1 : g.field2;
        auto v = Decimal4::parse(t);
        // Throwing here keeps a missing or unreadable price from passing as "no level price",
        // which the caller would quietly replace with the starting price.
        if (!v) {
            // The goods record holds this price as text: say which goods and which price to mend.
            const QString goods = g.spName.trimmed().isEmpty()
                                      ? QStringLiteral("“%1”").arg(g.spCode.trimmed())
                                      : QStringLiteral("“%1 %2”").arg(g.spCode.trimmed(), g.spName.trimmed());
            const QString price = second ? QStringLiteral("预设出库价2") : QStringLiteral("预设出库价3");
            const QString what = t.trimmed().isEmpty()
                                     ? QStringLiteral("商品%1没有填写%2").arg(goods, price)
                                     : QStringLiteral("商品%1的%2“%3”不是有效的数字").arg(goods, price, t);
            throw std::invalid_argument(
                (what + QStringLiteral("，无法按往来单位的价格等级取价。请在商品资料中改正该商品的%1后再选取。")
                            .arg(price))
                    .toStdString());
        }
        return v;
    }
    return std::nullopt;
}

namespace {

// The price of the sales (XS) or purchase (JH) family.
Decimal4 tradePrice(db::Connection &conn, bool sales, const GoodsRecord &g, const StockRow &stock,
                    const QString &cusCode, const PriceSettings &s, FillMode mode)
{
    // The fallback whenever a policy finds nothing. With policy 3 on a sale, for example, goods
    // this partner never bought on an XS bill get the record's outPrice.
    const Decimal4 start = sales ? g.outPrice : g.inPrice;
    const int policy = sales ? s.sxPrice : s.jhPrice;
    const QString lastKind = sales ? QStringLiteral("XS") : QStringLiteral("JH");
    switch (policy) {
    case 2:
        return LastPrice(conn, lastKind, g.spCode).value_or(start);
    case 3:
        return LastPrice(conn, lastKind, g.spCode, cusCode).value_or(start);
    case 4:
        // Policy 4 depends on the side: a purchase takes the stock cost, a sale the price stored
        // for this customer and these goods.
        if (!sales)
            return stock.cost;
        return CustomerPrice(conn, cusCode, g.spCode).value_or(start);
    default:
        break;
    }
    // Policies 2 to 4 have returned by now, so barcode entry skips only the partner's price level.
    if (mode == FillMode::Barcode)
        return start;
    const std::optional<QString> level = PartnerLevel(conn, cusCode);
    if (!level)
        return start;
    return LevelPrice(*level, g).value_or(start);
}

} // namespace

Decimal4 LinePrice(db::Connection &conn, const QString &billKind, const GoodsRecord &g,
                   const StockRow &stock, const QString &cusCode, const PriceSettings &s,
                   FillMode mode)
{
    switch (RuleOfKind(billKind).family) {
    case PriceFamily::Sales:
        return tradePrice(conn, true, g, stock, cusCode, s, mode);
    case PriceFamily::Purchase:
        return tradePrice(conn, false, g, stock, cusCode, s, mode);
    case PriceFamily::Issue:
        return s.outPriceInCos == 1 ? stock.cost : g.outPrice;
    case PriceFamily::Receipt:
        return s.inPriceInCos == 1 ? stock.cost : g.inPrice;
    case PriceFamily::BookQty:
        // For this family the "price" is the book quantity; GoodsLine expects it in its price
        // argument and stores it as SPSYSQTY.
        return stock.qty;
    case PriceFamily::InPrice:
        return g.inPrice;
    case PriceFamily::None:
        break;
    }
    return {};
}

// The price must come from LinePrice for the same kind, since the family decides which column it
// goes into.
LineValues GoodsLine(const QString &billKind, const GoodsRecord &g, Decimal4 price, const StockRow &stock)
{
    LineValues v = {{QStringLiteral("SPCODE"), g.spCode},  {QStringLiteral("SPNAME"), g.spName},
                    {QStringLiteral("SPKG"), g.spKg},      {QStringLiteral("SPDW"), g.spDw},
                    {QStringLiteral("SPSN"), g.spSn},      {QStringLiteral("SPPINPAI"), g.spPinPai},
                    {QStringLiteral("SPCOLOR"), g.spColor}};
    const KindRule rule = RuleOfKind(billKind);
    // A kind without a price family gets the descriptive columns alone, without quantity, price or
    // note.
    if (rule.family == PriceFamily::None)
        return v;
    const Decimal4 one = Decimal4::fromInt(1);
    if (rule.family == PriceFamily::BookQty) {
        // Stocktaking: the book quantity; what is counted, and so the difference, is still open.
        v.emplace_back(QStringLiteral("SPSYSQTY"), price);
        v.emplace_back(QStringLiteral("SPPDQTY"), db::Value());
        v.emplace_back(QStringLiteral("SPQTY"), db::Value());
    } else {
        v.emplace_back(QStringLiteral("SPPRICE"), price);
        v.emplace_back(QStringLiteral("SPQTY"), one);
    }
    // A factor of 1 makes the price after discount equal the price, so the new line starts
    // consistent.
    if (rule.discount) {
        v.emplace_back(QStringLiteral("JK"), one);
        v.emplace_back(QStringLiteral("JKPRICE"), price);
    }
    if (rule.cost)
        v.emplace_back(QStringLiteral("SPINPRICE"), rule.readsStock ? stock.cost : Decimal4());
    v.emplace_back(QStringLiteral("SPNOTE"), g.spNote);
    return v;
}

LinePlaces PlacesOfMasks(const QString &priceMask, const QString &moneyMask)
{
    return {Decimal4::maskDecimals(priceMask), Decimal4::maskDecimals(moneyMask)};
}

// Rounded half up to the money places: 2.5 × 1.25 = 3.125 becomes 3.13 with two places.
Decimal4 LineAmount(Decimal4 price, Decimal4 qty, const LinePlaces &places)
{
    return price.mulHalfUp(qty, places.money);
}

Decimal4 DiscountedPrice(Decimal4 price, Decimal4 discount, const LinePlaces &places)
{
    return price.mulHalfUp(discount, places.price);
}

// Zero quantity gives nothing, as there is no price to derive. Rounding can lose the amount: 10
// over 3 gives 3.33, and 3 × 3.33 is 9.99.
std::optional<Decimal4> PriceFromAmount(Decimal4 amount, Decimal4 qty, const LinePlaces &places)
{
    if (qty.isZero())
        return std::nullopt;
    return amount.divHalfUp(qty, places.price);
}

// Works on its own copy of the line. A line without JKPRICE, or with a null one, comes back
// unchanged; JK and JKPRICE themselves are left as they were.
LineValues PricedAfterDiscount(LineValues line)
{
    const db::Value after = bills::ColumnValue(line, QStringLiteral("JKPRICE"));
    if (!after.isNull())
        bills::SetColumnValue(line, QStringLiteral("SPPRICE"), after);
    return line;
}

// The discounted price is rounded before it is multiplied, so the amount agrees with the price
// shown. With two places, 9.99 × 0.85 = 8.4915 becomes 8.49, and ten pieces cost 84.90, not 84.92.
LineFigures FiguresForward(Decimal4 price, Decimal4 qty, Decimal4 discount, const LinePlaces &places)
{
    LineFigures f{price, qty, discount, {}, {}};
    f.discounted = DiscountedPrice(price, discount, places);
    f.amount = LineAmount(f.discounted, qty, places);
    return f;
}

LineFigures FiguresForward(Decimal4 price, Decimal4 qty, const LinePlaces &places)
{
    return {price, qty, Decimal4::fromInt(1), price, LineAmount(price, qty, places)};
}

// Works backwards from a given amount, which is kept as it is. Amount 100, quantity 3, discount
// 0.9 and two places give a discounted price of 33.33 and a price of 37.03, although 3 × 33.33 is
// 99.99.
LineFigures FiguresFromAmount(Decimal4 amount, Decimal4 qty, Decimal4 discount, const LinePlaces &places)
{
    const Decimal4 one = Decimal4::fromInt(1);
    // A zero quantity or discount is replaced by 1, in the result too, so neither division below
    // meets a zero.
    LineFigures f{{}, qty.isZero() ? one : qty, discount.isZero() ? one : discount, {}, amount};
    f.discounted = amount.divHalfUp(f.qty, places.price);
    f.price = f.discounted.divHalfUp(f.discount, places.price);
    return f;
}

// The difference is not held at zero: a discount of 120 on a total of 100 gives -20.
Decimal4 AmountDue(Decimal4 total, Decimal4 billDiscount)
{
    return total - billDiscount;
}

} // namespace goods
