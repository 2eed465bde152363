/*
 * Checks the lines of a stocktaking bill and turns rows of barcode and quantity into such lines.
 * FindRepeatedGoods and FindNegativeCount work on lines in memory and stop at the first offender;
 * CheckStoredStocktaking reads a stored bill, runs both on it and throws with the line at fault.
 * PlaceDeviceRows looks up each barcode and merges rows of the same goods, so its result has one
 * line per goods code. Rows it cannot place come back with a reason, which UnplacedText puts into
 * words. The database is only read here.
 */
#include "inventory/rules/StocktakingRules.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QHash>
#include <stdexcept>

namespace inventory {

std::optional<RepeatedGoods> FindRepeatedGoods(const std::vector<GoodsOnLine> &lines)
{
    QHash<QString, int> first;
    for (const GoodsOnLine &l : lines) {
        const QString code = l.code.trimmed();
        // Lines without a code are skipped, otherwise two blank lines would count as a repeat.
        if (code.isEmpty())
            continue;
        auto it = first.constFind(code);
        if (it != first.constEnd())
            return RepeatedGoods{l.sh, *it, code};
        first.insert(code, l.sh);
    }
    return std::nullopt;
}

std::optional<CountOnLine> FindNegativeCount(const std::vector<CountOnLine> &lines)
{
    // A count of zero passes.
    for (const CountOnLine &l : lines)
        if (l.counted.isNegative())
            return l;
    return std::nullopt;
}

QString NegativeCountText(const CountOnLine &line)
{
    // The two texts go in through one arg call, so a "%3" inside a goods code is not taken for a
    // placeholder.
    return QStringLiteral("第%1行商品【%2】的实际库存“%3”小于零，盘点数量不能是负数。")
        .arg(line.sh)
        .arg(line.code.trimmed(), line.counted.toString());
}

void CheckStoredStocktaking(db::Connection &conn, const QString &billCode)
{
    const QString code = billCode.trimmed();
    // Reading in SH order makes the reported line the first offending one of the bill.
    db::Query q(conn, QStringLiteral("SELECT SH, SPCODE, SPPDQTY FROM PDBILL_2 WHERE BILLCODE=:C ORDER BY SH"));
    q.setParam(QStringLiteral("C"), code);
    q.open();
    q.fetchAll();
    std::vector<GoodsOnLine> lines;
    std::vector<CountOnLine> counts;
    lines.reserve(size_t(q.recordCount()));
    counts.reserve(size_t(q.recordCount()));
    for (int r = 0; r < q.recordCount(); ++r) {
        const int sh = int(q.value(r, 0).asInt());
        lines.push_back({sh, q.value(r, 1).asString()});
        // A line without a count counts nothing (NULL: 0).
        counts.push_back({sh, q.value(r, 1).asString(), q.value(r, 2).asDecimal()});
    }
    // Repeats are tested first, so a bill with both faults reports the repeat.
    if (const auto rep = FindRepeatedGoods(lines)) {
        throw std::runtime_error(
            QStringLiteral("盘点单【%1】第%2行的商品【%3】与第%4行重复，一张盘点单中同一商品只能有一行。")
                .arg(code)
                .arg(rep->sh)
                .arg(rep->code)
                .arg(rep->firstSh)
                .toStdString());
    }
    if (const auto neg = FindNegativeCount(counts))
        throw std::runtime_error((QStringLiteral("盘点单【%1】").arg(code) + NegativeCountText(*neg)).toStdString());
}

QString UnplacedText(const UnplacedBarcode &u)
{
    QString why;
    switch (u.reason) {
    case UnplacedReason::UnknownBarcode:
        why = QStringLiteral("系统中没有使用该条码的商品");
        break;
    case UnplacedReason::GoodsDisabled:
        why = QStringLiteral("使用该条码的商品已停用");
        break;
    case UnplacedReason::AmbiguousBarcode:
        why = QStringLiteral("有多个商品使用该条码，请在盘点单中扫描或选择");
        break;
    }
    return QStringLiteral("条码【%1】（数量 %2）：%3").arg(u.row.barcode.trimmed(), u.row.qty.toString(), why);
}

DevicePlacement PlaceDeviceRows(db::Connection &conn, const QString &ckName,
                                const std::vector<DeviceRow> &rows)
{
    DevicePlacement out;
    // The warehouse condition belongs in the ON clause: goods with no stock row in this warehouse
    // still come back, with NULL stock columns. In the WHERE clause it would drop them, and their
    // barcodes would look unknown.
    db::Query q(conn, QStringLiteral(
                          "SELECT a.SPCODE, a.SPNAME, a.SPKG, a.SPDW, a.SPSN, a.SPPINPAI, a.SPCOLOR, a.SPNOTE,"
                          " a.SPSTATE, b.SPQTY, b.CKNAME FROM ZLSPINFO a"
                          " LEFT JOIN STOCKINFO b ON b.SPCODE=a.SPCODE AND b.CKNAME=:CK"
                          " WHERE a.SPSN=:SN ORDER BY a.SPCODE"));
    const QString ck = ckName.trimmed();
    QHash<QString, size_t> lineOfCode;
    for (const DeviceRow &row : rows) {
        q.close();
        q.setParam(QStringLiteral("CK"), ck);
        q.setParam(QStringLiteral("SN"), row.barcode.trimmed());
        q.open();
        q.fetchAll();
        // Only goods in use compete for a barcode: one shared by an active and a disabled goods is
        // placed on the active one.
        int inUse = -1, inUseCount = 0;
        for (int r = 0; r < q.recordCount(); ++r) {
            if (q.value(r, QStringLiteral("SPSTATE")).asBool()) {
                if (inUse < 0)
                    inUse = r;
                ++inUseCount;
            }
        }
        if (inUseCount != 1) {
            UnplacedReason why = UnplacedReason::AmbiguousBarcode;
            // No match at all means unknown, matches that are all disabled mean disabled, and two
            // or more in use stay ambiguous.
            if (inUseCount == 0)
                why = q.recordCount() == 0 ? UnplacedReason::UnknownBarcode : UnplacedReason::GoodsDisabled;
            out.unplaced.push_back({row, why});
            continue;
        }
        auto text = [&](const char *f) { return q.value(inUse, QLatin1String(f)).asString().trimmed(); };
        const QString code = text("SPCODE");
        auto it = lineOfCode.constFind(code);
        // A further row for goods already placed only adds to the count: 3 and then 5 give one
        // line of 8. An out-of-range sum throws, so no partial placement is returned.
        if (it != lineOfCode.constEnd()) {
            StocktakingLine &l = out.lines[*it];
            const db::Decimal4 sum = l.countedQty + row.qty;
            if (sum > db::Decimal4::max() || sum < db::Decimal4::min())
                throw std::overflow_error(
                    QStringLiteral("商品【%1】的数量合计超出了可以记录的范围。").arg(code).toStdString());
            l.countedQty = sum;
            continue;
        }
        StocktakingLine l;
        l.spCode = code;
        l.spName = text("SPNAME");
        l.spKg = text("SPKG");
        l.spDw = text("SPDW");
        l.spSn = text("SPSN");
        l.spPinPai = text("SPPINPAI");
        l.spColor = text("SPCOLOR");
        l.spNote = text("SPNOTE");
        // CKNAME comes from the joined stock row, so NULL here means no such row; a row whose
        // SPQTY is NULL still counts as present, with book quantity 0.
        l.hasStockRow = !q.value(inUse, QStringLiteral("CKNAME")).isNull();
        l.bookQty = q.value(inUse, QStringLiteral("SPQTY")).isNull()
                        ? db::Decimal4()
                        : q.value(inUse, QStringLiteral("SPQTY")).asDecimal();
        l.countedQty = row.qty;
        // The index is taken before push_back, when the size equals the new line's position. An
        // index stays valid when the vector grows, which a pointer would not.
        lineOfCode.insert(code, out.lines.size());
        out.lines.push_back(l);
    }
    q.close();
    return out;
}

} // namespace inventory
