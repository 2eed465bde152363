#include "core/rules/SqlText.h"

#include <QRegularExpression>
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
