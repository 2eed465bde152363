/*
 * Sets the process-wide number locale and converts dates and times to and from the program's fixed
 * text formats.
 */
#include "Formats.h"

#include <QLocale>
#include <QRegularExpression>

namespace fmt {

void InitProcessFormats()
{
    // The C locale gives "." as decimal point and "," for grouping, independent of the host.
    QLocale c(QLocale::C);
    // Numbers formatted through the default locale carry no grouping: 1234 stays 1234, not 1,234.
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(c);
}

QString FormatDate(const QDate &d) { return d.isValid() ? d.toString(kDateFormat) : QString(); }
QString FormatDateTime(const QDateTime &t) { return t.isValid() ? t.toString(kDateTimeFormat) : QString(); }
QString NowStamp() { return FormatDateTime(QDateTime::currentDateTime()); }

QDate ParseDate(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    // The pattern checks only the shape; QDate judges the calendar, so 2024-2-30 matches and still
    // comes back invalid.
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

} // namespace fmt
