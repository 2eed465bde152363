// Goods lines of the bill editors: which price a picked or scanned goods starts with, by the bill
// kind and the settings SXPrice, JHPrice, iOutPriceInCos and iInPriceInCos, the values a goods
// gives its line, and the arithmetic of a line (amount, discount, price from an amount) and of the
// totals. Plain functions, so every rule can be tested without a window.
//
// A line is spoken of by field, never by grid column: its values carry the names of the line
// tables' columns (SPCODE, SPNAME, SPKG, SPDW, SPSN, SPPINPAI, SPCOLOR, SPPRICE, SPQTY, JK,
// JKPRICE, SPMONEY, SPNOTE, SPINPRICE, ...), and each editor shows a field in the column it
// declared for it. The goods fills, a loaded bill and the lines taken from other bills all speak
// this one vocabulary.
//
// Bill kinds are the keys of the kind table (core/rules/BillKinds.h), compared upper-cased; a
// kind's row says which price its lines start with and which fields they carry. A kind the table
// does not know fills the goods' texts only.
#pragma once

#include "core/rules/BillKinds.h"
#include "core/rules/BillStore.h"
#include "platform/db/DataSet.h"
#include "platform/db/Decimal4.h"

#include <QList>
#include <QString>
#include <optional>

namespace db {
class Connection;
}

namespace goods {

// A goods line by field: the field names of the line tables, in upper case, and their values.
using LineValues = bills::ColumnValues;

using PriceFamily = bills::LinePriceRule;

// The goods-line facts of a kind's row.
struct KindRule
{
    PriceFamily family = PriceFamily::None;
    bool readsStock = false;   // the warehouse's stock row is read for the line
    bool discount = false;     // lines carry a discount (JK) and the price after it (JKPRICE)
    bool cost = false;         // lines carry the warehouse's average cost (SPINPRICE)
};

// The rule of the kind with that key; an empty rule for a key the table does not know.
KindRule RuleOfKind(const QString &billKind);

// The goods columns a line is filled from (a row of ZLSPINFO).
struct GoodsRecord
{
    QString spCode, spName, spKg, spDw, spSn, spPinPai, spColor, spNote;
    db::Decimal4 inPrice;    // SPINPRICE, the preset purchase price
    db::Decimal4 outPrice;   // SPOUTPRICE, the preset sale price
    QString field1, field2;  // SPFIELD1, SPFIELD2: the second and third sale prices, as text
};

GoodsRecord GoodsFromRow(const db::DataSet &ds, int row);

// Quantity and average cost of the goods in the warehouse; both 0 without a stock row.
struct StockRow
{
    db::Decimal4 qty;
    db::Decimal4 cost;
};

StockRow ReadStock(db::Connection &conn, const QString &ckName, const QString &spCode);

// The price after discount (JKPRICE) of the goods on the most recent bill of the kind ('XS' sales
// deliveries, 'JH' purchase receipts), audited or not: latest business date first, then the
// highest bill code, then the last line. With a partner code only that partner's bills count.
// Nothing when there is no such line.
std::optional<db::Decimal4> LastPrice(db::Connection &conn, const QString &billType,
                                      const QString &spCode,
                                      const std::optional<QString> &cusCode = std::nullopt);

// The partner's own sale price of the goods (CUSTOMPRICE); nothing without a row.
std::optional<db::Decimal4> CustomerPrice(db::Connection &conn, const QString &cusCode,
                                          const QString &spCode);

// The partner's price level: the text of CUSFIELD1 before the first ")"; nothing when the partner
// has no row.
std::optional<QString> PartnerLevel(db::Connection &conn, const QString &cusCode);

// The goods' price for a level: "0" in-price, "1" out-price, "2" SPFIELD1, "3" SPFIELD2. Nothing
// for any other level. Throws std::invalid_argument when SPFIELD1/2 is not a number, its text
// naming the goods and the price for the operator.
std::optional<db::Decimal4> LevelPrice(const QString &level, const GoodsRecord &g);

struct PriceSettings
{
    int sxPrice = 1;
    int jhPrice = 1;
    int outPriceInCos = 0;
    int inPriceInCos = 0;
};

enum class FillMode {
    Picker,   // goods chosen in the picker: the partner's price level applies
    Barcode   // a scanned barcode: start from the preset price, the level is not used
};

// The price (or, for stocktaking, the book quantity) that a line of this kind starts with. Where a
// rule finds nothing (no earlier bill, no customer price, no partner row or a level other than
// "0" to "3") the preset price of the family stands: the out-price for sales, the in-price for
// purchases.
db::Decimal4 LinePrice(db::Connection &conn, const QString &billKind, const GoodsRecord &g,
                       const StockRow &stock, const QString &cusCode, const PriceSettings &s,
                       FillMode mode);

// The line a goods starts with in a bill of the kind, by field: the goods' SPCODE, SPNAME, SPKG,
// SPDW, SPSN, SPPINPAI and SPCOLOR; for a kind of the table also its SPNOTE and
// - the price in SPPRICE and quantity 1 in SPQTY; stocktaking instead puts the book quantity (its
//   "price") in SPSYSQTY and leaves the counted quantity SPPDQTY and the difference SPQTY empty;
// - where the kind's lines carry a discount: JK 1 and JKPRICE the price;
// - where they carry the cost: SPINPRICE the warehouse's average cost (0 when no stock row was read).
// `price` is what LinePrice gave.
LineValues GoodsLine(const QString &billKind, const GoodsRecord &g, db::Decimal4 price, const StockRow &stock);

// A line taken into a layout without a discount (a return from a delivery, an issue from a
// receipt) goes at the price after its discount: SPPRICE becomes its JKPRICE when it has one.
LineValues PricedAfterDiscount(LineValues line);

// ---- Line arithmetic -------------------------------------------------------------------------
// What the operator types (price, quantity, discount factor, an amount) is used exactly as typed.
// A figure derived on a line (the price after discount, a price from a typed amount, the line
// amount, an assembly's unit cost) is rounded half up to the decimals of its column's display
// format when it is derived, and is used further as rounded: so the line shows, stores, prints and
// settles the same figure, and a bill's total is the sum of the amounts its lines show.
// Overflow throws std::overflow_error.

// The decimals derived figures keep: those of the price mask (PriceSet) and of the amount mask
// (MoneySet).
struct LinePlaces
{
    int price = 4;
    int money = 4;
};
LinePlaces PlacesOfMasks(const QString &priceMask, const QString &moneyMask);

// The amount of a line: price x quantity, at the amount's decimals.
db::Decimal4 LineAmount(db::Decimal4 price, db::Decimal4 qty, const LinePlaces &places);
// The price after a discount factor (0.8 for 20 % off), at the price's decimals.
db::Decimal4 DiscountedPrice(db::Decimal4 price, db::Decimal4 discount, const LinePlaces &places);
// The price an amount gives for a quantity (amount / quantity), at the price's decimals; nothing
// for a zero quantity. Also an assembly's unit cost: its lines' amounts over its quantity.
std::optional<db::Decimal4> PriceFromAmount(db::Decimal4 amount, db::Decimal4 qty, const LinePlaces &places);

// The figures of one line. A layout without a discount has discount 1 and discounted = price.
struct LineFigures
{
    db::Decimal4 price, qty, discount, discounted, amount;
};

// Forward, from price, quantity and discount: discounted = price x discount, then
// amount = quantity x discounted as rounded.
LineFigures FiguresForward(db::Decimal4 price, db::Decimal4 qty, db::Decimal4 discount, const LinePlaces &places);
// Forward in a layout without a discount: amount = quantity x price; nothing else is derived.
LineFigures FiguresForward(db::Decimal4 price, db::Decimal4 qty, const LinePlaces &places);
// Back from an amount typed for the line, which is kept: a zero quantity becomes 1, discounted =
// amount / quantity, a zero discount becomes 1, then price = discounted (as rounded) / discount.
LineFigures FiguresFromAmount(db::Decimal4 amount, db::Decimal4 qty, db::Decimal4 discount, const LinePlaces &places);

// What the partner owes or is owed on a bill: its total less the discount on the whole bill
// (YSMONEY = BILLMONEY - YHMONEY); a discount above the total gives a negative amount.
db::Decimal4 AmountDue(db::Decimal4 total, db::Decimal4 billDiscount);

// The totals of a bill's lines.
struct LineTotals
{
    db::Decimal4 qty;
    db::Decimal4 money;
    void add(db::Decimal4 lineQty, db::Decimal4 lineMoney)
    {
        qty += lineQty;
        money += lineMoney;
    }
};

} // namespace goods
