// Exact fixed-point number with four decimal places: money, prices, quantities, discount factors.
// Stored as a 64-bit count of 0.0001; no double is ever involved in storage or arithmetic.
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace db {

class Decimal4
{
public:
    static constexpr int64_t Scale = 10000;

    constexpr Decimal4() = default;

    // From a count of 0.0001 units.
    static constexpr Decimal4 fromRaw(int64_t units) { Decimal4 d; d.m_units = units; return d; }
    // From a whole number; throws std::overflow_error when it does not fit.
    static Decimal4 fromInt(int64_t whole);
    // From a scaled integer as the database delivers it: value * 10^scale (scale <= 0 usually).
    // Scales finer than four places round half to even; throws std::overflow_error when too large.
    static Decimal4 fromScaled(int64_t value, int scale);
    // Parses "123", "-0.5", "+12.34567" (more than four places round half to even), blanks around, no
    // exponent; "," only between groups of three before the point ("1,234"; "1,5" is none). Else nothing.
    // Only for text the program stored or computed; what the operator typed goes through
    // parseTyped, so it is kept exactly or refused, never rounded.
    static std::optional<Decimal4> parse(QStringView text);
    // Text the operator typed: as parse, but a fifth decimal (trailing zeros do not count) gives
    // nothing instead of being rounded away. hasExtraDecimals tells that refusal from garbage.
    static std::optional<Decimal4> parseTyped(QStringView text);
    // True when the text has more than four decimals after its point, trailing zeros not counted
    // ("12.34567", "-0.00001"; not "1.234500").
    static bool hasExtraDecimals(QStringView text);
    // As parse, but throws std::invalid_argument on text that is not a number.
    static Decimal4 fromString(QStringView text);

    // The largest and smallest values NUMERIC(18,4) can hold.
    static constexpr Decimal4 max() { return fromRaw(999999999999999999LL); }
    static constexpr Decimal4 min() { return fromRaw(-999999999999999999LL); }

    constexpr int64_t raw() const { return m_units; }
    // The value when it is a whole number, else nothing.
    constexpr std::optional<int64_t> whole() const
    {
        return m_units % Scale == 0 ? std::optional<int64_t>(m_units / Scale) : std::nullopt;
    }
    // The value scaled to 10^-places, rounded half to even (places 0..4), as the database wants it.
    int64_t toScaled(int places) const;

    constexpr bool isZero() const { return m_units == 0; }
    constexpr bool isNegative() const { return m_units < 0; }
    Decimal4 abs() const;

    // Plain text, no grouping, no trailing zeros: "12.5", "-0.0001", "0".
    QString toString() const;
    // Fixed number of decimals (0..4); the dropped places round half away from zero, as a display does.
    QString toString(int decimals) const;
    // Display mask such as "0.00", "0.", "0", "#,##0.00", "0.####", with literal text around it.
    // The mask sets the decimals shown at least, the whole-number digits and the grouping; a value
    // with more decimals shows them all (up to four), so a mask never hides a digit: 2.5 under
    // "0." reads 2.5, 0.3333 under "0.00" reads 0.3333.
    QString format(const QString &mask) const;
    // As format, but rounded half away from zero to the decimals of the mask: only for figures a
    // report computes in floating point, never for a value that is typed, stored or posted.
    QString formatRounded(const QString &mask) const;
    // The decimals a mask stands for: the '0' and '#' after its point, four at most ("0.00" 2,
    // "0." and "0" none, "#,##0.00" 2, "0.####" 4). An empty mask hides nothing: 4.
    static int maskDecimals(const QString &mask);
    // For the few display and report routines that take a floating value; never for arithmetic.
    double toDouble() const;

    // Rounded to `places` decimals (0..4), half to even.
    Decimal4 rounded(int places) const;
    // Rounded to `places` decimals (0..4), half up (away from zero: 0.125 gives 0.13, -0.125
    // gives -0.13), as a figure derived for a display format is.
    Decimal4 roundedHalfUp(int places) const;
    // The product and the quotient rounded half up to `places` decimals in one step, from the
    // exact result (no rounding at four places first). Overflow throws std::overflow_error,
    // division by zero std::domain_error.
    Decimal4 mulHalfUp(Decimal4 o, int places) const;
    Decimal4 divHalfUp(Decimal4 o, int places) const;

    // Arithmetic; + - * throw std::overflow_error on overflow, / throws std::domain_error on zero.
    Decimal4 operator+(Decimal4 o) const;
    Decimal4 operator-(Decimal4 o) const;
    Decimal4 operator-() const;
    // Products and quotients are rounded half to even at four places.
    Decimal4 operator*(Decimal4 o) const;
    Decimal4 operator/(Decimal4 o) const;
    Decimal4 &operator+=(Decimal4 o) { return *this = *this + o; }
    Decimal4 &operator-=(Decimal4 o) { return *this = *this - o; }
    Decimal4 &operator*=(Decimal4 o) { return *this = *this * o; }
    Decimal4 &operator/=(Decimal4 o) { return *this = *this / o; }

    constexpr bool operator==(Decimal4 o) const { return m_units == o.m_units; }
    constexpr bool operator!=(Decimal4 o) const { return m_units != o.m_units; }
    constexpr bool operator<(Decimal4 o) const { return m_units < o.m_units; }
    constexpr bool operator<=(Decimal4 o) const { return m_units <= o.m_units; }
    constexpr bool operator>(Decimal4 o) const { return m_units > o.m_units; }
    constexpr bool operator>=(Decimal4 o) const { return m_units >= o.m_units; }

private:
    int64_t m_units = 0;
};

// The refusal of a typed number with more than four decimals, naming where it was typed (a
// field "期初金额", a line "第2行【单价】的内容"): "<where>“12.34567”超过四位小数，不能精确保存，
// 请改为最多四位小数。"; nothing when the text has four decimals or fewer.
std::optional<QString> DecimalsRefusal(const QString &where, const QString &typed);
// The refusal of a typed text that cannot be stored as a number: the one above for a fifth
// decimal, else "<where>“1,5”不是有效的数字。".
QString TypedNumberRefusal(const QString &where, const QString &typed);

} // namespace db
