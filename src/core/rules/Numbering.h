// Codes of bills and master records: a prefix followed by the next serial of at least five digits.
#pragma once

#include <QDate>
#include <QString>

namespace db {
class Connection;
}

namespace bills {

// prefix + the next serial after the largest numeric serial stored under that prefix in
// table.field ("00001" when there is none). Serials compare as numbers, so "100000" counts above
// "99999"; codes whose rest is not all digits (typed by hand) are passed over. Throws
// std::invalid_argument for a table or column name that is not a plain identifier.
QString NextCode(db::Connection &conn, const QString &table, const QString &field, const QString &prefix);
// The serial NextCode gives: one past the largest numeric serial stored under the prefix.
qint64 NextSerial(db::Connection &conn, const QString &table, const QString &field, const QString &prefix);
// prefix + serial, of at least five digits.
QString SerialCode(const QString &prefix, qint64 serial);

// The prefix of a code head's bill codes for a day: head + "yyyyMMdd" + "-"; empty when the head
// is blank.
QString BillCodePrefix(const QString &codeHead, const QDate &day);

// The next bill code of a code head for a day: head + "yyyyMMdd" + "-" + serial. Empty when an
// argument is blank.
QString NextBillCode(db::Connection &conn, const QString &table, const QString &field,
                     const QString &codeHead, const QDate &day);

} // namespace bills
