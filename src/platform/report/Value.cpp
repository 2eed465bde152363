/*
 * Converts report values between the variant held in m_v, exact decimals, doubles, booleans,
 * display text and QVariant. The conversions out of a value switch on type(), which is the
 * variant's index, so the Type enumerators and the variant's alternatives must keep the same
 * order. Data enters through fromVariant() and integer(), which prefer exact decimals, and leaves
 * through toVariant() or the toText() overloads. A value that does not suit the requested type
 * yields an empty optional, zero or its plain text.
 */
#include "Value.h"

#include <QMetaType>
#include <cmath>
#include <mutex>

namespace report {

namespace {

// Decimals travel through QVariant as themselves, yet callers may still ask for a double or text.
void registerDecimalConverters()
{
    // Qt keeps converters process-wide and refuses a second one for the same pair of types, so
    // call_once lets toVariant() ask for them on every call and from any thread.
    static std::once_flag once;
    std::call_once(once, [] {
        QMetaType::registerConverter<db::Decimal4, double>([](const db::Decimal4 &d) { return d.toDouble(); });
        QMetaType::registerConverter<db::Decimal4, QString>([](const db::Decimal4 &d) { return d.toString(); });
    });
}

std::optional<db::Decimal4> decimalFromDouble(double d)
{
    // The test precedes the scaling because llround has no defined result for NaN, infinity or a
    // number outside long long.
    if (!std::isfinite(d) || std::fabs(d) >= 9.0e13)
        return std::nullopt;
    return db::Decimal4::fromRaw(std::llround(d * double(db::Decimal4::Scale)));
}

QString floatText(double d)
{
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 is held as 0.30000000000000004 and
    // comes out as 0.3.
    return QString::number(d, 'g', 15);
}

} // namespace

Value Value::integer(qint64 i)
{
    // Dividing the limits, rather than multiplying i first, keeps the test itself from
    // overflowing; past it, i * Scale lies within Decimal4's raw range.
    if (i > db::Decimal4::max().raw() / db::Decimal4::Scale || i < db::Decimal4::min().raw() / db::Decimal4::Scale)
        return Value(double(i));
    return Value(db::Decimal4::fromRaw(i * db::Decimal4::Scale));
}

// Null and blank text count as zero. An empty optional means a date, a time, text that does not
// parse or a float outside the decimal range.
std::optional<db::Decimal4> Value::toDecimal() const
{
    switch (type()) {
    case Type::Null: return db::Decimal4();
    case Type::Number: return *decimal();
    case Type::Float: return decimalFromDouble(std::get<double>(m_v));
    case Type::Bool: return db::Decimal4::fromInt(std::get<bool>(m_v) ? 1 : 0);
    case Type::Text: {
        const QString &s = std::get<QString>(m_v);
        if (s.trimmed().isEmpty())
            return db::Decimal4();
        return db::Decimal4::parse(s);
    }
    default: return std::nullopt;
    }
}

double Value::toDouble() const
{
    switch (type()) {
    case Type::Number: return decimal()->toDouble();
    case Type::Float: return std::get<double>(m_v);
    case Type::Bool: return std::get<bool>(m_v) ? 1.0 : 0.0;
    // Text that is not a number gives 0, the same as "0"; a caller that must tell them apart needs
    // toDecimal().
    case Type::Text: return std::get<QString>(m_v).trimmed().toDouble();
    default: return 0.0;
    }
}

bool Value::toBool() const
{
    switch (type()) {
    case Type::Null: return false;
    case Type::Bool: return std::get<bool>(m_v);
    case Type::Number: return !decimal()->isZero();
    case Type::Float: return std::get<double>(m_v) != 0.0;
    case Type::Text: {
        const QString s = std::get<QString>(m_v).trimmed();
        // After trimming, "TRUE" and "1" are true, while "2" and "yes" are false, although the
        // number 2 is true.
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1");
    }
    default: return true;
    }
}

QString Value::toText() const
{
    switch (type()) {
    case Type::Null: return QString();
    case Type::Number: return decimal()->toString();
    case Type::Float: return floatText(std::get<double>(m_v));
    case Type::Text: return std::get<QString>(m_v);
    case Type::Bool: return std::get<bool>(m_v) ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Date: return std::get<QDate>(m_v).toString(QStringLiteral("yyyy-MM-dd"));
    case Type::Time: return std::get<QTime>(m_v).toString(QStringLiteral("hh:mm:ss"));
    case Type::DateTime: return std::get<QDateTime>(m_v).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    return QString();
}

QString Value::toText(const QString &format) const
{
    if (format.isEmpty())
        return toText();
    switch (type()) {
    case Type::Number: return decimal()->format(format);
    case Type::Float: {
        // Computed in floating point: shown as far as the mask goes.
        if (auto d = decimalFromDouble(std::get<double>(m_v)))
            return d->formatRounded(format);
        return toText();
    }
    case Type::Date: return std::get<QDate>(m_v).toString(format);
    case Type::Time: return std::get<QTime>(m_v).toString(format);
    case Type::DateTime: return std::get<QDateTime>(m_v).toString(format);
    case Type::Text: {
        // Numeric text (a field the data layer hands over as text) still takes the number mask.
        const QString &s = std::get<QString>(m_v);
        // The blank check returns empty text as it is instead of letting it take the mask as a
        // number.
        if (auto d = db::Decimal4::parse(s); d && !s.trimmed().isEmpty())
            return d->format(format);
        return s;
    }
    default: return toText();
    }
}

QVariant Value::toVariant() const
{
    registerDecimalConverters();
    switch (type()) {
    case Type::Null: return QVariant();
    case Type::Number: {
        const db::Decimal4 d = *decimal();
        if (const auto whole = d.whole())
            return QVariant(qlonglong(*whole));
        return QVariant::fromValue(d);
    }
    case Type::Float: return QVariant(std::get<double>(m_v));
    case Type::Text: return QVariant(std::get<QString>(m_v));
    case Type::Bool: return QVariant(std::get<bool>(m_v));
    case Type::Date: return QVariant(std::get<QDate>(m_v));
    case Type::Time: return QVariant(std::get<QTime>(m_v));
    case Type::DateTime: return QVariant(std::get<QDateTime>(m_v));
    }
    return QVariant();
}

Value Value::fromVariant(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return Value();
    // A custom type gets its id at run time and cannot be a case label, so it is tested before the
    // switch; the default branch would turn it into text.
    if (v.metaType() == QMetaType::fromType<db::Decimal4>())
        return Value(v.value<db::Decimal4>());
    switch (v.metaType().id()) {
    case QMetaType::Bool: return Value(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return integer(v.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Above LLONG_MAX the number does not fit toLongLong(), so it goes to floating point.
        return v.toULongLong() > quint64(LLONG_MAX) ? Value(v.toDouble()) : integer(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return Value(v.toDouble());
    case QMetaType::QDate: return Value(v.toDate());
    case QMetaType::QTime: return Value(v.toTime());
    case QMetaType::QDateTime: return Value(v.toDateTime());
    default: return Value(v.toString());
    }
}

} // namespace report
