#include "KeyText.h"

namespace keys {

namespace {

// The ASCII key a character stands for, or the character itself.
QChar asciiKey(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0xFF01 && u <= 0xFF5E)   // the full-width forms of "!" to "~"
        return QChar(char16_t(u - 0xFEE0));
    if (u == 0x3000)   // the ideographic space
        return QLatin1Char(' ');
    if (u == 0x3002)   // "。"
        return QLatin1Char('.');
    return c;
}

bool numberKey(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char(',') ||
           c == QLatin1Char('-');
}

} // namespace

QString AsNumberKeys(const QString &typed)
{
    QString keys = typed;
    for (QChar &c : keys) {
        const QChar key = asciiKey(c);
        if (numberKey(key))
            c = key;
    }
    return keys;
}

QString AsDateKeys(const QString &typed)
{
    QString keys = typed;
    for (QChar &c : keys)
        c = asciiKey(c);
    return keys;
}

} // namespace keys
