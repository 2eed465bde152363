/*
 * Supplies the stock list's query, works out each row's value in memory and counts rows outside
 * their limits. A list loaded with StockListSql gets its SPMONEY field from AddStockValueField,
 * which passes each row's price and quantity to StockValue. CountAlerts reads the loaded rows by
 * column name and changes nothing.
 */
#include "StockView.h"

#include "platform/db/DataSet.h"

#include <stdexcept>

namespace stockview {

QString StockListSql()
{
    // The inner join leaves out a stock row whose goods code has no ZLSPINFO row.
    return QStringLiteral(
        "SELECT a.SpNote, a.SpState, a.imcode, b.CKName, b.SpColor,b.SpPinPai,a.SpLow,a.SpHI, b.SpSN ,b.SpCode,"
        " b.SpName,b.SpKg, b.SpDw, b.SpQty, b.SpPrice"
        " FROM StockInfo b , ZlSpInfo a WHERE a.SpCode=b.SpCode");
}

db::Value StockValue(const db::Value &price, const db::Value &qty)
{
    try {
        return db::Value(price.asDecimal() * qty.asDecimal());
    } catch (const std::overflow_error &) {
        return db::Value();
    }
}

void AddStockValueField(db::DataSet &ds)
{
    // Columns are looked up by name at each calculation, so a list lacking either one shows NULL
    // instead of failing.
    ds.addCalcField(QStringLiteral("SPMONEY"), db::FieldType::Decimal, [](const db::DataSet &d, int row) {
        const int price = d.fieldIndex(QStringLiteral("SPPRICE"));
        const int qty = d.fieldIndex(QStringLiteral("SPQTY"));
        if (price < 0 || qty < 0)
            return db::Value();
        return StockValue(d.value(row, price), d.value(row, qty));
    });
}

AlertCounts CountAlerts(const db::DataSet &ds)
{
    AlertCounts c;
    if (!ds.isOpen())
        return c;
    const int qtyCol = ds.requireField(QStringLiteral("SPQTY"));
    const int hiCol = ds.requireField(QStringLiteral("SPHI"));
    const int lowCol = ds.requireField(QStringLiteral("SPLOW"));
    for (int r = 0; r < ds.recordCount(); ++r) {
        const db::Decimal4 qty = ds.value(r, qtyCol).asDecimal();
        const db::Decimal4 hi = ds.value(r, hiCol).asDecimal();
        const db::Decimal4 low = ds.value(r, lowCol).asDecimal();
        if (qty.isNegative())
            ++c.negative;
        // The tests are independent and strict: quantity -1 with lower limit 5 counts as both
        // negative and below, while a quantity equal to a limit counts as neither.
        if (!hi.isZero() && qty > hi)
            ++c.aboveHigh;
        if (!low.isZero() && qty < low)
            ++c.belowLow;
    }
    return c;
}

} // namespace stockview
