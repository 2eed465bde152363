#include "GoodsLines.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <stdexcept>

namespace goods {

using db::Decimal4;

KindRule RuleOfKind(const QString &billKind)
{
    const QString k = billKind.trimmed().toUpper();
    if (k == QLatin1String("XS") || k == QLatin1String("XT"))
        return {PriceFamily::Sales, true};
    if (k == QLatin1String("XD"))
        return {PriceFamily::Sales, false};
    if (k == QLatin1String("JH") || k == QLatin1String("TH") || k == QLatin1String("JD"))
        return {PriceFamily::Purchase, true};
    if (k == QLatin1String("CK") || k == QLatin1String("LR") || k == QLatin1String("LT"))
        return {PriceFamily::Issue, true};
    if (k == QLatin1String("RK") || k == QLatin1String("SC") || k == QLatin1String("DB"))
        return {PriceFamily::Receipt, true};
    if (k == QLatin1String("PD"))
        return {PriceFamily::BookQty, true};
    if (k == QLatin1String("BOM") || k == QLatin1String("ZZ"))
        return {PriceFamily::InPrice, false};
    return {};
}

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

std::optional<QString> PartnerLevel(db::Connection &conn, const QString &cusCode)
{
    db::Query q(conn, QStringLiteral("SELECT CUSFIELD1 FROM ZLCUSTOM WHERE CUSCODE=:CODE"));
    q.setParam("CODE", cusCode.trimmed());
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    const QString f = q.value(0, 0).asString();
    const qsizetype p = f.indexOf(QLatin1Char(')'));
    return (p < 0 ? f : f.left(p)).trimmed();
}

std::optional<Decimal4> LevelPrice(const QString &level, const GoodsRecord &g)
{
    const QString l = level.trimmed();
    if (l == QLatin1String("0"))
        return g.inPrice;
    if (l == QLatin1String("1"))
        return g.outPrice;
    if (l == QLatin1String("2") || l == QLatin1String("3")) {
        const QString t = l == QLatin1String("2") ? g.field1 : g.field2;
        auto v = Decimal4::parse(t);
        if (!v)
            throw std::invalid_argument(
                QStringLiteral("'%1' is not a valid floating point value").arg(t).toStdString());
        return v;
    }
    return std::nullopt;
}

namespace {

// The price of the sales (XS) or purchase (JH) family.
Decimal4 tradePrice(db::Connection &conn, bool sales, const GoodsRecord &g, const StockRow &stock,
                    const QString &cusCode, const PriceSettings &s, FillMode mode)
{
    const Decimal4 start = sales ? g.outPrice : g.inPrice;
    const int policy = sales ? s.sxPrice : s.jhPrice;
    const QString lastKind = sales ? QStringLiteral("XS") : QStringLiteral("JH");
    switch (policy) {
    case 2:
        return LastPrice(conn, lastKind, g.spCode).value_or(start);
    case 3:
        return LastPrice(conn, lastKind, g.spCode, cusCode).value_or(start);
    case 4:
        if (!sales)
            return stock.cost;
        return CustomerPrice(conn, cusCode, g.spCode).value_or(start);
    default:
        break;
    }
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
        return stock.qty;
    case PriceFamily::InPrice:
        return g.inPrice;
    case PriceFamily::None:
        break;
    }
    return {};
}

QList<LineCell> LineCells(const QString &billKind, const GoodsRecord &g, Decimal4 price,
                          const StockRow &stock)
{
    auto text = [](int c, const QString &t) { LineCell x; x.col = c; x.text = t; return x; };
    auto num = [](int c, Decimal4 v) {
        LineCell x;
        x.col = c;
        x.isNumber = true;
        x.number = v;
        return x;
    };
    const Decimal4 one = Decimal4::fromInt(1);
    QList<LineCell> out = {text(1, g.spCode), text(2, g.spName),    text(3, g.spKg),
                           text(4, g.spDw),   text(5, g.spSn),      text(6, g.spPinPai),
                           text(7, g.spColor)};
    const QString k = billKind.trimmed().toUpper();
    auto is = [&](std::initializer_list<const char *> kinds) {
        for (const char *x : kinds)
            if (k == QLatin1String(x))
                return true;
        return false;
    };
    if (is({"XS", "JH"})) {
        out << num(8, price) << num(9, one) << num(10, one) << num(11, price)
            << text(13, g.spNote) << num(14, stock.cost);
    } else if (is({"XT", "TH"})) {
        out << num(8, price) << num(9, one) << num(10, one) << text(11, g.spNote)
            << text(13, g.spNote) << num(14, stock.cost);
    } else if (is({"XD", "JD"})) {
        // A customer order reads no stock row: its cost column carries 0.
        out << num(8, price) << num(9, one) << num(10, one) << num(11, price)
            << text(14, g.spNote) << num(15, k == QLatin1String("XD") ? Decimal4() : stock.cost);
    } else if (is({"CK", "LR", "LT", "RK", "SC", "DB", "BOM"})) {
        out << num(8, price) << num(9, one) << text(11, g.spNote);
    } else if (k == QLatin1String("PD")) {
        out << num(8, price) << text(9, QString()) << text(10, QString()) << text(11, g.spNote);
    } else if (k == QLatin1String("ZZ")) {
        out << num(8, price) << num(9, one) << text(12, g.spNote);
    }
    return out;
}

Decimal4 LineAmount(Decimal4 price, Decimal4 qty)
{
    return price * qty;
}

Decimal4 DiscountedPrice(Decimal4 price, Decimal4 discount)
{
    return price * discount;
}

std::optional<Decimal4> PriceFromAmount(Decimal4 amount, Decimal4 qty)
{
    if (qty.isZero())
        return std::nullopt;
    return amount / qty;
}

} // namespace goods
