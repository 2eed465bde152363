// Goods lines of the bill editors: which price a picked or scanned goods starts with, by the bill
// kind and the settings SXPrice, JHPrice, iOutPriceInCos and iInPriceInCos, which cells of a line a
// goods fills, and the arithmetic of a line (amount, discount, price from an amount) and of the
// totals. Plain functions, so every rule can be tested without a window.
//
// Bill kinds are texts compared upper-cased: "XS", "XT", "XD" (sales family), "JH", "TH", "JD"
// (purchase family), "CK", "LR", "LT" (issue), "RK", "SC", "DB" (receipt), "PD" (stocktaking: the
// book quantity), "BOM" and "ZZ" (the goods' purchase price). Any other kind fills the goods
// columns only.
#pragma once

#include "platform/db/DataSet.h"
#include "platform/db/Decimal4.h"

#include <QList>
#include <QString>
#include <optional>

namespace db {
class Connection;
}

namespace goods {

enum class PriceFamily { None, Sales, Purchase, Issue, Receipt, BookQty, InPrice };

struct KindRule
{
    PriceFamily family = PriceFamily::None;
    bool readsStock = false;   // the warehouse's stock row is read for the line
};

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
// for any other level. Throws std::invalid_argument when SPFIELD1/2 is not a number.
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

// One cell a goods writes into its line.
struct LineCell
{
    int col = 0;
    bool isNumber = false;
    db::Decimal4 number;
    QString text;
};

// The cells of a line of the kind: goods columns 1 to 7, then price, quantity, discount, notes and
// cost by the kind's layout.
QList<LineCell> LineCells(const QString &billKind, const GoodsRecord &g, db::Decimal4 price,
                          const StockRow &stock);

// ---- Line arithmetic -------------------------------------------------------------------------
// Exact: every product and quotient rounds half to even at four places; overflow throws
// std::overflow_error.

// The amount of a line: price x quantity.
db::Decimal4 LineAmount(db::Decimal4 price, db::Decimal4 qty);
// The price after a discount factor (0.8 for 20 % off).
db::Decimal4 DiscountedPrice(db::Decimal4 price, db::Decimal4 discount);
// The price an amount typed for a quantity gives (amount / quantity); nothing for a zero quantity.
std::optional<db::Decimal4> PriceFromAmount(db::Decimal4 amount, db::Decimal4 qty);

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
