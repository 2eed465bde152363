#include "core/rules/SqlText.h"

#include <QRegularExpression>
#include <algorithm>
#include <stdexcept>

bool IsSqlIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return re.match(name).hasMatch();
}

QString CheckedIdentifier(const QString &name)
{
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
    return LikeParamTerm(param, *value);
}
