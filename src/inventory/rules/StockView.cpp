#include "StockView.h"

#include "platform/db/DataSet.h"

namespace stockview {

QString StockListSql()
{
    return QStringLiteral(
        "SELECT a.SpNote, a.SpState, a.imcode, b.CKName, b.SpColor,b.SpPinPai,a.SpLow,a.SpHI, b.SpSN ,b.SpCode,"
        " b.SpName,b.SpKg, b.SpDw, b.SpQty, b.SpPrice,"
        "CAST(COALESCE(b.SpPrice,0) * COALESCE(b.SpQty,0) as DECIMAL(18,4)) AS SpMoney"
        " FROM StockInfo b , ZlSpInfo a WHERE a.SpCode=b.SpCode");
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
        if (!hi.isZero() && qty > hi)
            ++c.aboveHigh;
        if (!low.isZero() && qty < low)
            ++c.belowLow;
    }
    return c;
}

} // namespace stockview
