/*
 * Converts a field value from the one type it holds to the type a caller asks for, and to and from
 * QVariant. Several accessors are inline in the header: they answer at once when the types match
 * and otherwise call the convertTo functions here. Those switch on m_v.index(), the position of
 * the held type in the variant's declaration, so the case numbers, the table in type() and that
 * declaration must change together. Text goes through the small parsers at the top, which return
 * an invalid or empty result instead of throwing.
 */
#include "Value.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace db {

namespace {

std::optional<Decimal4> decimalFromDouble(double d)
{
    // NaN and the infinities have no decimal form, so they give nothing, which convertToDecimal
    // turns into 0.
    if (!std::isfinite(d))
        return std::nullopt;
    // The shortest text that reads back as the same double is what a person typed or saw;
    // rounding that text half to even avoids binary noise such as 0.1 * 3.
    return Decimal4::parse(QString::number(d, 'f', QLocale::FloatingPointShortest));
}

QDate dateFromText(const QString &s)
{
    const QString t = s.trimmed();
    // Only the first ten characters count, so a timestamp yields its date: "2024-03-05 14:30"
    // reads as 2024-03-05.
    QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(t, Qt::ISODate);
    return d;
}

QTime timeFromText(const QString &s)
{
    const QString t = s.trimmed();
    for (const char *f : {"hh:mm:ss.zzz", "hh:mm:ss", "hh:mm"}) {
        QTime tm = QTime::fromString(t, QLatin1String(f));
        if (tm.isValid())
            return tm;
    }
    return {};
}

QDateTime dateTimeFromText(const QString &s)
{
    QString t = s.trimmed();
    t.replace(QLatin1Char('T'), QLatin1Char(' '));
    // fromString has to match the whole text, so each precision needs its own format.
    // "2024-03-05T14:30" has become "2024-03-05 14:30" by now and matches the third.
    for (const char *f : {"yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm"}) {
        QDateTime dt = QDateTime::fromString(t, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    // A date alone counts as midnight, which is therefore also the time asTime finds in such text.
    const QDate d = dateFromText(t);
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

int64_t clampToInt64(double d)
{
    if (!std::isfinite(d))
        return 0;
    // The literal is 2 to the 63rd, one more than the largest int64_t, a number that double cannot
    // hold exactly. Values from there on must be caught before the cast below, because casting a
    // double outside the target's range is undefined behaviour.
    if (d >= 9.2233720368547758e18)
        return std::numeric_limits<int64_t>::max();
    if (d <= -9.2233720368547758e18)
        return std::numeric_limits<int64_t>::min();
    return int64_t(d);  // truncates toward zero
}

} // namespace

QString Value::convertToString() const
{
    switch (m_v.index()) {
    case 0: return {};
    case 1: return std::get<QString>(m_v);
    case 2: return QString::number(std::get<int64_t>(m_v));
    case 3: return std::get<Decimal4>(m_v).toString();
    case 4: return QString::number(std::get<double>(m_v), 'g', QLocale::FloatingPointShortest);
    case 5: return std::get<QDate>(m_v).toString(QStringLiteral("yyyy-MM-dd"));
    // Milliseconds are dropped here and in the timestamp below, so 08:30:15.250 comes out as
    // 08:30:15.
    case 6: return std::get<QTime>(m_v).toString(QStringLiteral("hh:mm:ss"));
    case 7: return std::get<QDateTime>(m_v).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case 8: return std::get<bool>(m_v) ? QStringLiteral("True") : QStringLiteral("False");
    case 9: return QString::fromUtf8(std::get<QByteArray>(m_v));
    }
    return {};
}

int64_t Value::convertToInt() const
{
    switch (m_v.index()) {
    case 1: {
        const QString &s = std::get<QString>(m_v);
        bool ok = false;
        // Whole numbers are read directly first, as int64_t reaches further than a Decimal4 scaled
        // by Scale. "12.7" fails here and goes through the decimal to 12.
        const qlonglong v = s.trimmed().toLongLong(&ok);
        if (ok)
            return v;
        if (auto d = Decimal4::parse(s))
            return d->raw() / Decimal4::Scale;
        return 0;
    }
    case 2: return std::get<int64_t>(m_v);
    // Integer division cuts toward zero, so -2.75 gives -2.
    case 3: return std::get<Decimal4>(m_v).raw() / Decimal4::Scale;
    case 4: return clampToInt64(std::get<double>(m_v));
    case 8: return std::get<bool>(m_v) ? 1 : 0;
    default: return 0;
    }
}

Decimal4 Value::convertToDecimal() const
{
    // An integer skips tryDecimal because value_or would turn one that is too large into 0
    // unnoticed; this way the caller gets an exception.
    if (m_v.index() == 2)
        return Decimal4::fromInt(std::get<int64_t>(m_v));  // throws when too large
    return tryDecimal().value_or(Decimal4());
}

std::optional<Decimal4> Value::tryDecimal() const
{
    switch (m_v.index()) {
    // Null counts as the number zero, whereas dates, times and bytes give nothing.
    case 0: return Decimal4();
    case 1: return Decimal4::parse(std::get<QString>(m_v));
    case 2: {
        const int64_t v = std::get<int64_t>(m_v);
        // The largest whole number that still fits after multiplying by Scale. Testing it first
        // keeps fromInt from throwing, since this method reports failure by returning nothing.
        constexpr int64_t lim = std::numeric_limits<int64_t>::max() / Decimal4::Scale;
        if (v > lim || v < -lim)
            return std::nullopt;
        return Decimal4::fromInt(v);
    }
    case 3: return std::get<Decimal4>(m_v);
    case 4: return decimalFromDouble(std::get<double>(m_v));
    case 8: return Decimal4::fromInt(std::get<bool>(m_v) ? 1 : 0);
    default: return std::nullopt;
    }
}

double Value::asDouble() const
{
    switch (m_v.index()) {
    case 1: {
        bool ok = false;
        const double d = std::get<QString>(m_v).trimmed().toDouble(&ok);
        if (ok)
            return d;
        if (auto dec = Decimal4::parse(std::get<QString>(m_v)))
            return dec->toDouble();
        return 0;
    }
    case 2: return double(std::get<int64_t>(m_v));
    case 3: return std::get<Decimal4>(m_v).toDouble();
    case 4: return std::get<double>(m_v);
    case 8: return std::get<bool>(m_v) ? 1 : 0;
    default: return 0;
    }
}

bool Value::convertToBool() const
{
    switch (m_v.index()) {
    case 1: {
        const QString s = std::get<QString>(m_v).trimmed();
        // Text is matched against these words and not read as a number: "2" is false here,
        // although the integer 2 is true.
        return s == QLatin1String("1") || s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
               s.compare(QLatin1String("t"), Qt::CaseInsensitive) == 0 ||
               s.compare(QLatin1String("y"), Qt::CaseInsensitive) == 0 ||
               s.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
    }
    case 2: return std::get<int64_t>(m_v) != 0;
    case 3: return !std::get<Decimal4>(m_v).isZero();
    case 4: return std::get<double>(m_v) != 0;
    case 8: return std::get<bool>(m_v);
    default: return false;
    }
}

QDate Value::convertToDate() const
{
    switch (m_v.index()) {
    case 1: return dateFromText(std::get<QString>(m_v));
    case 5: return std::get<QDate>(m_v);
    case 7: return std::get<QDateTime>(m_v).date();
    default: return {};
    }
}

QTime Value::asTime() const
{
    switch (m_v.index()) {
    case 1: {
        const QString &s = std::get<QString>(m_v);
        QTime t = timeFromText(s);
        // Text that is not a bare time may be a timestamp, so "2024-03-05 14:30" gives 14:30.
        return t.isValid() ? t : dateTimeFromText(s).time();
    }
    case 6: return std::get<QTime>(m_v);
    case 7: return std::get<QDateTime>(m_v).time();
    default: return {};
    }
}

QDateTime Value::asDateTime() const
{
    switch (m_v.index()) {
    case 1: return dateTimeFromText(std::get<QString>(m_v));
    case 5: return QDateTime(std::get<QDate>(m_v), QTime(0, 0));
    case 7: return std::get<QDateTime>(m_v);
    default: return {};
    }
}

QByteArray Value::asBytes() const
{
    switch (m_v.index()) {
    case 0: return {};
    case 1: return std::get<QString>(m_v).toUtf8();
    case 9: return std::get<QByteArray>(m_v);
    // Other types give the UTF-8 bytes of their text form, so the integer 5 becomes the one
    // character "5".
    default: return asString().toUtf8();
    }
}

QVariant Value::toVariant() const
{
    switch (m_v.index()) {
    case 1: return std::get<QString>(m_v);
    case 2: return QVariant::fromValue<qlonglong>(std::get<int64_t>(m_v));
    // Since a decimal leaves as a string, fromVariant makes a text Value of it, not a decimal one.
    case 3: return std::get<Decimal4>(m_v).toString();
    case 4: return std::get<double>(m_v);
    case 5: return std::get<QDate>(m_v);
    case 6: return std::get<QTime>(m_v);
    case 7: return std::get<QDateTime>(m_v);
    case 8: return std::get<bool>(m_v);
    case 9: return std::get<QByteArray>(m_v);
    default: return {};
    }
}

Value Value::fromVariant(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    const int t = v.typeId();
    // A Value wrapped in a QVariant comes back with its own type, decimals included. Its type id
    // is assigned at run time and so cannot be a case label in the switch below.
    if (t == qMetaTypeId<db::Value>())
        return v.value<db::Value>();
    switch (t) {
    case QMetaType::QString: return v.toString();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return Value(static_cast<long long>(v.toLongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        // Above the int64_t range a cast would wrap, turning 18446744073709551615 into -1. A
        // double keeps the size, though not every digit.
        if (u > qulonglong(std::numeric_limits<int64_t>::max()))
            return Value(double(u));
        return Value(static_cast<long long>(u));
    }
    case QMetaType::Double:
    case QMetaType::Float: return Value(v.toDouble());
    case QMetaType::QDate: return Value(v.toDate());
    case QMetaType::QTime: return Value(v.toTime());
    case QMetaType::QDateTime: return Value(v.toDateTime());
    case QMetaType::Bool: return Value(v.toBool());
    case QMetaType::QByteArray: return Value(v.toByteArray());
    // A type without a text conversion ends up as empty text, which is not null.
    default: return Value(v.toString());
    }
}

} // namespace db
