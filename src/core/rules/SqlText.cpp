/*
 * Turns a text typed into a search into a SQL condition with at most one bound value, and checks
 * names before they are spliced into a statement. SearchColumnKind sorts the column by its field
 * type; SearchColumnTerm takes that kind and compares by words, by a cast or by the bare column,
 * through ExactParamTerm or through ContainsPattern and LikeParamTerm. The typed text itself
 * enters a statement only as a parameter value, while column and parameter names are spliced as
 * passed.
 */
#include "core/rules/SqlText.h"

#include "platform/db/Query.h"

#include <QRegularExpression>
#include <algorithm>
#include <stdexcept>

bool IsSqlIdentifier(const QString &name)
{
    // One letter plus up to 62 more characters makes the limit of 63. A dot is not in the set, so
    // "b.SpCode" fails until its table part is cut off, as SearchColumnKind does.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return re.match(name).hasMatch();
}

QString CheckedIdentifier(const QString &name)
{
    // Trimmed before the check, so " SpCode " passes and comes back as "SpCode"; the error quotes
    // the name as it was given.
    const QString n = name.trimmed();
    if (!IsSqlIdentifier(n))
        throw std::invalid_argument(QStringLiteral("不是有效的表名或列名：%1").arg(name).toStdString());
    return n;
}

QString EscapeLike(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString ContainsPattern(const QString &text)
{
    return QLatin1Char('%') + EscapeLike(text) + QLatin1Char('%');
}

QString LikeParamTerm(const QString &param, const QString &pattern)
{
    // Counted in UTF-16 units: never fewer than the characters, and three bytes a unit cover
    // what a character of the set's Unicode character set takes, four-byte ones included.
    const qsizetype chars = std::max<qsizetype>(pattern.size(), 1);
    // The pattern "%ab%" gives VARCHAR(4). An empty exact text arrives with length 0, which is no
    // valid VARCHAR length, hence the minimum of 1 above.
    return QStringLiteral("LIKE CAST(:%1 AS VARCHAR(%2)) ESCAPE '\\'").arg(param).arg(chars);
}

QString ExactParamTerm(const QString &param, const QString &text, QString *value)
{
    static const QRegularExpression plainNumber(QStringLiteral("^-?[0-9]{1,18}(\\.[0-9]{1,18})?$"));
    if (plainNumber.match(text).hasMatch()) {
        *value = text;
        return QStringLiteral("= CAST(:%1 AS VARCHAR(%2))").arg(param).arg(text.size());
    }
    *value = EscapeLike(text);
    // Sized from the escaped value, not from the text: "a_b" is bound with its backslash and needs
    // VARCHAR(4).
    return LikeParamTerm(param, *value);
}

namespace {

SearchKind SearchKindOf(db::FieldType type)
{
    switch (type) {
    case db::FieldType::Boolean: return SearchKind::Truth;
    case db::FieldType::Integer:
    case db::FieldType::Decimal:
    case db::FieldType::Double:
    case db::FieldType::Date:
    case db::FieldType::Time:
    case db::FieldType::DateTime: return SearchKind::Figure;
    default: return SearchKind::Text;
    }
}

// The field's kind in `ds`, if it is open and has it.
std::optional<SearchKind> SearchKindIn(const db::DataSet &ds, const QString &name)
{
    // An empty result means "no answer", which is not the same as Text: it lets SearchColumnKind
    // go on from the shown dataset to a query of its own.
    if (!ds.isOpen())
        return std::nullopt;
    const int f = ds.fieldIndex(name);
    if (f < 0)
        return std::nullopt;
    return SearchKindOf(ds.fieldDef(f).type);
}

} // namespace

SearchKind SearchColumnKind(db::Connection &conn, const QString &selectSql, const QString &column,
                            const db::DataSet *shown)
{
    const QString name = column.section(QLatin1Char('.'), -1).trimmed();
    if (!IsSqlIdentifier(name))
        return SearchKind::Text;
    if (shown)
        if (const std::optional<SearchKind> kind = SearchKindIn(*shown, name))
            return *kind;
    if (selectSql.trimmed().isEmpty())
        return SearchKind::Text;
    try {
        // The false condition fetches no rows but still describes the columns. It is appended at
        // the end, so selectSql must not carry a WHERE or ORDER BY already.
        db::Query q(conn, selectSql + QStringLiteral(" WHERE 1=0"));
        q.open();
        return SearchKindIn(q, name).value_or(SearchKind::Text);
    } catch (const std::exception &) {
        // The search itself says what is wrong with the statement.
        return SearchKind::Text;
    }
}

SearchTerm SearchColumnTerm(const QString &column, SearchKind kind, const QString &text, bool exact,
                            const QString &param, const db::TruthWords &own)
{
    if (kind == SearchKind::Truth) {
        // The words are matched as a text column holding them would be: a text both values'
        // words contain ("职" in 在职 and 离职) names both.
        bool named[2] = {false, false};
        for (const bool v : {true, false}) {
            const QString &ownWord = v ? own.yes : own.no;
            // An empty word is skipped, so an empty exact text names neither value. An empty
            // contained text is found in any word that is not empty.
            for (const QString &word : {db::TruthWord(v), ownWord})
                if (!word.isEmpty() && (exact ? text == word : word.contains(text)))
                    named[v] = true;
        }
        if (exact && (text == QLatin1String("1") || text == QLatin1String("0")))
            named[text == QLatin1String("1")] = true;
        if (named[true] && named[false])
            return {column + QStringLiteral(" IS NOT NULL"), std::nullopt};
        if (!named[true] && !named[false])
            return {QStringLiteral("1=0"), std::nullopt};
        // Just one value is named here, so named[true] is itself the value to bind: an exact "0"
        // sets only named[false] and binds false.
        return {column + QStringLiteral("=:") + param, db::Value(named[true])};
    }
    // Wide enough for every number, date and time the engine writes.
    const QString subject =
        kind == SearchKind::Figure ? QStringLiteral("CAST(%1 AS VARCHAR(32))").arg(column) : column;
    if (exact) {
        QString key;
        const QString term = ExactParamTerm(param, text, &key);
        return {subject + QLatin1Char(' ') + term, db::Value(key)};
    }
    // The same string sizes the parameter and is bound to it; "12" becomes "%12%" in a VARCHAR(4).
    const QString pattern = ContainsPattern(text);
    return {subject + QLatin1Char(' ') + LikeParamTerm(param, pattern), db::Value(pattern)};
}
