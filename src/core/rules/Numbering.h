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

// The next bill code of a code head for a day: head + "yyyyMMdd" + "-" + serial. Empty when an
// argument is blank.
QString NextBillCode(db::Connection &conn, const QString &table, const QString &field,
                     const QString &codeHead, const QDate &day);

} // namespace bills
