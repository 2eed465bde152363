// The process-wide text formats of the program, fixed at start-up and never taken from the
// operating system's regional settings: every date, time and money text goes through here.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace fmt {

inline const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
inline const QString kTimeFormat = QStringLiteral("hh:mm:ss");
inline const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
inline const QChar kDateSeparator = QLatin1Char('-');
inline const QChar kTimeSeparator = QLatin1Char(':');
inline const QString kCurrencySymbol = QStringLiteral("￥");
inline const QChar kThousandSeparator = QLatin1Char(',');

// Applies the formats process-wide (the default QLocale uses "." and "," whatever the system says).
void InitProcessFormats();

QString FormatDate(const QDate &d);
QString FormatDateTime(const QDateTime &t);
// The entry stamp of bills ("yyyy-mm-dd hh:mm:ss" of now).
QString NowStamp();
// Parses "yyyy-mm-dd" (also single-digit month and day); invalid QDate when it is not a date.
QDate ParseDate(const QString &text);

} // namespace fmt
