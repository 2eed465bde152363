// Small helpers for the SQL the program builds: which names may be spliced into a statement, and
// search texts that match literally.
#pragma once

#include "platform/db/Value.h"

#include <QString>
#include <optional>

namespace db {
class Connection;
class DataSet;
}

// True for a plain SQL identifier (letter first, then letters, digits, "_" or "$", at most 63
// characters). Table and column names are spliced into SQL only after this check.
bool IsSqlIdentifier(const QString &name);

// The name when IsSqlIdentifier accepts it; throws std::invalid_argument naming it otherwise.
QString CheckedIdentifier(const QString &name);

// Escapes the LIKE wildcards of a search text so it matches literally; use with " ESCAPE '\\'".
QString EscapeLike(const QString &text);

// The LIKE pattern that finds text anywhere in a value, its own wildcards matched literally.
QString ContainsPattern(const QString &text);

// "LIKE CAST(:param AS VARCHAR(n)) ESCAPE '\\'" for the parameter that will hold pattern. The
// parameter is typed by the pattern's own length, not by the compared column: the wildcards and
// escapes around a text as long as the column hold are not refused as too long.
QString LikeParamTerm(const QString &param, const QString &pattern);

// The condition (after the column) of an exact search for a typed text, and the value its
// parameter takes. A plain number ("12", "-3.5") is compared as "=", so a number column converts
// it and a text column compares it as it is; any other text is matched literally through LIKE, the
// column written as text, so a text no number column could hold finds nothing there instead of
// making the engine refuse the search. Either way the parameter is typed by the text's own length:
// a text longer than the column finds nothing.
QString ExactParamTerm(const QString &param, const QString &text, QString *value);

// How a search compares a column with a typed text, by what the column holds.
enum class SearchKind {
    Text,    // text: compared as it is
    Figure,  // a number, date or time: compared as the engine writes it as text, so any text
             // finds rows or none and the engine never has to read a number from it
    Truth,   // true/false: the text names a value by the word its grid shows for it
};

// The kind of column (it may name its table: "b.SpCode") among the rows of selectSql, a SELECT
// without its condition, as the statement's own result describes it; Text when it cannot say.
// `shown`, the list's open dataset of that statement, describes it without another round trip.
SearchKind SearchColumnKind(db::Connection &conn, const QString &selectSql, const QString &column,
                            const db::DataSet *shown = nullptr);

// A search condition and the value of its one parameter, if it takes one.
struct SearchTerm
{
    QString condition;
    std::optional<db::Value> value;
};

// The condition that finds the rows whose column holds the typed text (exact) or contains it,
// the column compared as its kind says. A true/false column is found by the words its grid shows
// when it writes its check box out ("是", "否") and by the words its editor offers for them
// (`own`, if any), a text contained in one or equal to it, and matched exactly also by its stored
// value written as a number ("1", "0"); a text contained in words of both values finds every row
// that holds a value, and a text that names no value finds no row.
SearchTerm SearchColumnTerm(const QString &column, SearchKind kind, const QString &text, bool exact,
                            const QString &param, const db::TruthWords &own = {});
