// Small helpers for the SQL the program builds: which names may be spliced into a statement, and
// search texts that match literally.
#pragma once

#include <QString>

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
