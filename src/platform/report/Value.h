// A value inside the report engine: what fields, variables and expressions yield.
// Numbers are exact Decimal4 values wherever they fit; double only for what does not.
#pragma once

#include "platform/db/Decimal4.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>
#include <variant>

namespace report {

class Value
{
public:
    enum class Type { Null, Number, Float, Text, Bool, Date, Time, DateTime };

    Value() = default;
    Value(db::Decimal4 d) : m_v(d) {}
    Value(double d) : m_v(d) {}
    Value(int i) : m_v(db::Decimal4::fromInt(i)) {}
    Value(const QString &s) : m_v(s) {}
    Value(const char *utf8) : m_v(QString::fromUtf8(utf8)) {}
    Value(bool b) : m_v(b) {}
    Value(const QDate &d) : m_v(d) {}
    Value(const QTime &t) : m_v(t) {}
    Value(const QDateTime &t) : m_v(t) {}
    // Whole numbers become exact decimals; those beyond Decimal4's range stay floating.
    static Value integer(qint64 i);

    Type type() const { return Type(m_v.index()); }
    bool isNull() const { return m_v.index() == 0; }
    bool isNumeric() const { return type() == Type::Number || type() == Type::Float; }

    const db::Decimal4 *decimal() const { return std::get_if<db::Decimal4>(&m_v); }
    // The number this value holds or its text spells; nothing when it is not a number.
    std::optional<db::Decimal4> toDecimal() const;
    double toDouble() const;
    bool toBool() const;
    // Display text: decimals without trailing zeros, dates "yyyy-MM-dd", booleans "True"/"False".
    QString toText() const;
    // As toText, with a display mask for numbers ("0.00", "#,##0.00") or a Qt date format for dates.
    QString toText(const QString &format) const;

    // For callbacks: whole decimals become qlonglong, others a db::Decimal4 (convertible to double
    // and QString), text QString, dates QDate/QDateTime/QTime.
    QVariant toVariant() const;
    static Value fromVariant(const QVariant &v);

    bool operator==(const Value &o) const { return m_v == o.m_v; }

private:
    std::variant<std::monostate, db::Decimal4, double, QString, bool, QDate, QTime, QDateTime> m_v;
};

} // namespace report
