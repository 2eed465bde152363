// One field or parameter value: null, text, integer, exact decimal, float, date, time, timestamp,
// boolean or bytes. Conversions never pass an exact decimal through double.
#pragma once

#include "Decimal4.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>
#include <optional>
#include <variant>

namespace db {

enum class FieldType {
    Unknown,
    Text,      // CHAR, VARCHAR, text blobs
    Integer,   // SMALLINT, INTEGER, BIGINT with scale 0
    Decimal,   // NUMERIC/DECIMAL (any scale, held as Decimal4)
    Double,    // FLOAT, DOUBLE PRECISION
    Date,
    Time,
    DateTime,  // TIMESTAMP
    Boolean,
    Bytes      // binary blobs
};

class Value
{
public:
    Value() = default;  // null
    Value(const QString &s) : m_v(s) {}
    Value(QString &&s) : m_v(std::move(s)) {}
    Value(const char *utf8) : m_v(QString::fromUtf8(utf8)) {}
    Value(int i) : m_v(int64_t(i)) {}
    Value(long i) : m_v(int64_t(i)) {}
    Value(long long i) : m_v(int64_t(i)) {}
    Value(Decimal4 d) : m_v(d) {}
    Value(double d) : m_v(d) {}
    Value(const QDate &d) : m_v(d) {}
    Value(const QTime &t) : m_v(t) {}
    Value(const QDateTime &t) : m_v(t) {}
    Value(bool b) : m_v(b) {}
    Value(const QByteArray &b) : m_v(b) {}

    static Value null() { return Value(); }

    bool isNull() const { return m_v.index() == 0; }
    FieldType type() const
    {
        static constexpr FieldType types[] = {FieldType::Unknown, FieldType::Text,     FieldType::Integer,
                                              FieldType::Decimal, FieldType::Double,   FieldType::Date,
                                              FieldType::Time,    FieldType::DateTime, FieldType::Boolean,
                                              FieldType::Bytes};
        return types[m_v.index()];
    }

    // Conversions. A null converts to the empty text, 0, false or an invalid date.
    // Text that is not a number converts to 0 (asDecimal: see tryDecimal).
    // A value of the type asked for is returned here; the conversions are in Value.cpp.
    QString asString() const           // decimals as Decimal4::toString, dates "yyyy-MM-dd",
    {                                  // timestamps "yyyy-MM-dd hh:mm:ss", booleans "True"/"False"
        const QString *s = std::get_if<QString>(&m_v);
        return s ? *s : convertToString();
    }
    int64_t asInt() const              // decimals and doubles truncate toward zero
    {
        const int64_t *i = std::get_if<int64_t>(&m_v);
        return i ? *i : convertToInt();
    }
    int asInt32() const { return int(asInt()); }
    Decimal4 asDecimal() const         // doubles round half to even at four places
    {
        const Decimal4 *d = std::get_if<Decimal4>(&m_v);
        return d ? *d : convertToDecimal();
    }
    std::optional<Decimal4> tryDecimal() const;  // nothing for text that is not a number
    double asDouble() const;
    bool asBool() const                // text "1"/"true"/"True"/"T"/"Y" is true
    {
        const bool *b = std::get_if<bool>(&m_v);
        return b ? *b : convertToBool();
    }
    QDate asDate() const
    {
        const QDate *d = std::get_if<QDate>(&m_v);
        return d ? *d : convertToDate();
    }
    QTime asTime() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;        // text as UTF-8

    // For Qt views: decimals become their exact text (QString), the rest their natural QVariant.
    QVariant toVariant() const;
    static Value fromVariant(const QVariant &v);

    bool operator==(const Value &o) const { return m_v == o.m_v; }
    bool operator!=(const Value &o) const { return !(m_v == o.m_v); }

private:
    QString convertToString() const;
    int64_t convertToInt() const;
    Decimal4 convertToDecimal() const;
    bool convertToBool() const;
    QDate convertToDate() const;

    std::variant<std::monostate, QString, int64_t, Decimal4, double, QDate, QTime, QDateTime, bool,
                 QByteArray>
        m_v;
};

// The word a true/false value is written as where a list shows it as text (a grid's export, a
// picker's column), and by which a search names it.
inline QString TruthWord(bool value)
{
    return value ? QStringLiteral("是") : QStringLiteral("否");
}

// The words a column's editor offers for its true and false values (an employee's state: "在职",
// "离职"), which name them beside TruthWord; empty when it offers none.
struct TruthWords
{
    QString yes;
    QString no;
};

} // namespace db

Q_DECLARE_METATYPE(db::Value)
