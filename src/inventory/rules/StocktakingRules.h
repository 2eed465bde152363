// Rules of stocktaking bills (PDBILL) that hold at save and at audit alike, and the placing of a
// counting device's records on a stocktaking sheet.
//
// A line holds the book quantity (SPSYSQTY, the stock when the goods was entered), the counted
// quantity (SPPDQTY) and their difference (SPQTY = counted - book, exact), which the audit adds to
// the stock. One goods appears once per bill: a second line of the same goods would count it
// twice. A counted quantity is never negative. The editor checks the sheet on screen with the
// functions below before it saves; the audit checks the stored sheet with the same ones, so a
// sheet stored by another writer cannot post what the editor refuses.
#pragma once

#include "inventory/rules/DeviceFile.h"

#include "platform/db/Decimal4.h"

#include <QString>
#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace inventory {

// A goods code on a line of a bill (SH: the line number).
struct GoodsOnLine
{
    int sh = 0;
    QString code;
};

// The first goods that appears on a second line: that line and the earlier one.
struct RepeatedGoods
{
    int sh = 0;        // the repeating line
    int firstSh = 0;   // the line the goods appeared on first
    QString code;
};

// The first repetition in line order; codes are compared trimmed, lines without a code are
// skipped. Nothing when every goods appears once.
std::optional<RepeatedGoods> FindRepeatedGoods(const std::vector<GoodsOnLine> &lines);

// The counted quantity of a line.
struct CountOnLine
{
    int sh = 0;
    QString code;
    db::Decimal4 counted;
};

// The first line in line order whose counted quantity is below zero: what is counted is never
// negative (a device file with such a record is refused too). Nothing when there is none.
std::optional<CountOnLine> FindNegativeCount(const std::vector<CountOnLine> &lines);
// "第3行商品【G1】的实际库存“-2”小于零，盘点数量不能是负数。"
QString NegativeCountText(const CountOnLine &line);

// Refuses, with a message naming the bill (and the line where one is at fault), a stored
// stocktaking bill that must not post: one whose goods appears on more than one line, or with a
// negative counted quantity. Runs inside the audit's transaction, before anything is posted.
void CheckStoredStocktaking(db::Connection &conn, const QString &billCode);

// ---- Device import -----------------------------------------------------------------------------

// A sheet line made from a device record: the goods' columns, its stock in the warehouse (the book
// quantity, 0 without a stock row) and the counted quantity.
struct StocktakingLine
{
    QString spCode, spName, spKg, spDw, spSn, spPinPai, spColor, spNote;
    db::Decimal4 bookQty;
    db::Decimal4 countedQty;
    bool hasStockRow = false;
};

// Why a device record found no line.
enum class UnplacedReason {
    UnknownBarcode,   // no goods carries the barcode
    GoodsDisabled,    // only goods no longer in use carry it
    AmbiguousBarcode  // several goods in use carry it
};

struct UnplacedBarcode
{
    DeviceRow row;
    UnplacedReason reason = UnplacedReason::UnknownBarcode;
};

struct DevicePlacement
{
    std::vector<StocktakingLine> lines;     // in the order of the records
    std::vector<UnplacedBarcode> unplaced;  // in the order of the records
};

// "条码【6901】（数量 3）：系统中没有使用该条码的商品"
QString UnplacedText(const UnplacedBarcode &u);

// Looks every record's barcode up among the goods (ZLSPINFO.SPSN) and their stock in warehouse
// `ckName`: a barcode carried by exactly one goods in use gives a line; every other record is
// listed as unplaced with its reason. Records of the same goods are summed into one line.
DevicePlacement PlaceDeviceRows(db::Connection &conn, const QString &ckName,
                                const std::vector<DeviceRow> &rows);

} // namespace inventory
