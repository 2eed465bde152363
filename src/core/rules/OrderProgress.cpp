/*
 * Judges an order from two quantities that may be null; the text reuses the completion test, so
 * both agree.
 */
#include "core/rules/OrderProgress.h"

namespace bills {

bool OrderComplete(const db::Value &ordered, const db::Value &done)
{
    if (ordered.isNull() || done.isNull())
        return false;
    return done.asDecimal() >= ordered.asDecimal();
}

QString OrderProgressText(const db::Value &ordered, const db::Value &done)
{
    if (ordered.isNull() || done.isNull())
        return {};
    // Tested first, so 0 ordered and 0 done reads as complete.
    if (OrderComplete(ordered, done))
        return QStringLiteral("已完成");
    if (!done.asDecimal().isZero())
        return QStringLiteral("部份到货");
    return QStringLiteral("未到货");
}

} // namespace bills
