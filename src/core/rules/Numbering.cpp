/*
 * Numbers new codes by asking the database for the largest serial already stored under a prefix
 * and adding one. The bill variant first builds a prefix from head and day, so each day's serials
 * start again at 1. Nothing is written here.
 */
#include "core/rules/Numbering.h"

#include "core/rules/SqlText.h"
#include "platform/db/Query.h"

namespace bills {

qint64 NextSerial(db::Connection &conn, const QString &table, const QString &field, const QString &prefix)
{
    const QString t = CheckedIdentifier(table);
    const QString f = CheckedIdentifier(field);
    // With prefix "AB-" the serial starts at character 4, and the accepted trimmed length is 4 to
    // 21, so one to 18 digits.
    const int start = int(prefix.size()) + 1;   // first character of the serial, 1-based
    // At most 18 digits: every such serial fits the BIGINT cast.
    const QString sql =
        QStringLiteral("SELECT MAX(CAST(SUBSTRING(TRIM(%1) FROM %3) AS BIGINT)) AS MAXNO FROM %2"
                       " WHERE %1 STARTING WITH :pfx"
                       " AND CHAR_LENGTH(TRIM(%1)) BETWEEN %3 AND %4"
                       " AND SUBSTRING(TRIM(%1) FROM %3) SIMILAR TO '[0-9]+'")
            .arg(f, t)
            .arg(start)
            .arg(start + 17);
    db::Query q(conn, sql);
    q.setParam(QStringLiteral("pfx"), prefix);
    q.open();
    // MAX over no matching row yields null, which counts as 0 and makes the first serial 1.
    const db::Value maxNo = q.isEmpty() ? db::Value() : q.value(0, 0);
    return (maxNo.isNull() ? 0 : maxNo.asInt()) + 1;
}

QString SerialCode(const QString &prefix, qint64 serial)
{
    // Five is a minimum width: 42 gives "00042", while 123456 keeps its six digits.
    return prefix + QStringLiteral("%1").arg(serial, 5, 10, QLatin1Char('0'));
}

QString NextCode(db::Connection &conn, const QString &table, const QString &field, const QString &prefix)
{
    return SerialCode(prefix, NextSerial(conn, table, field, prefix));
}

QString BillCodePrefix(const QString &codeHead, const QDate &day)
{
    if (codeHead.trimmed().isEmpty())
        return {};
    return codeHead.trimmed() + day.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-');
}

QString NextBillCode(db::Connection &conn, const QString &table, const QString &field,
                     const QString &codeHead, const QDate &day)
{
    // Checked before the prefix is built, because a blank head would give an empty prefix and a
    // bare serial as code.
    if (table.trimmed().isEmpty() || field.trimmed().isEmpty() || codeHead.trimmed().isEmpty())
        return {};
    return NextCode(conn, table, field, BillCodePrefix(codeHead, day));
}

} // namespace bills
