/*
 * Implements fixed-point arithmetic, parsing and display on a 64-bit count of 0.0001. Calculations
 * widen to 128 bits, round once through divRound and come back through checked, which throws when
 * the result does not fit. Two roundings live side by side: half to even for plain arithmetic and
 * storage scales, half away from zero for display and the HalfUp methods. Text goes out through
 * render, steered by a parsed mask where one is given, and comes in through parse, which reports
 * bad or oversized input by an empty result instead of throwing.
 */
#include "Decimal4.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace db {

namespace {

using i128 = __int128;

// What the operator reads: a Chinese sentence, with the developer's text below, as the data
// layer's errors have it.
std::string refusal(const std::string &what, const std::string &detail)
{
    return what + "\n详细信息：" + detail;
}

// Built once on first use and shared by the places that throw on overflow.
const std::string &overflowText()
{
    static const std::string text = refusal("数值超出允许的范围。", "Decimal4 overflow");
    return text;
}

constexpr int64_t kPow10[19] = {1LL,
                                10LL,
                                100LL,
                                1000LL,
                                10000LL,
                                100000LL,
                                1000000LL,
                                10000000LL,
                                100000000LL,
                                1000000000LL,
                                10000000000LL,
                                100000000000LL,
                                1000000000000LL,
                                10000000000000LL,
                                100000000000000LL,
                                1000000000000000LL,
                                10000000000000000LL,
                                100000000000000000LL,
                                1000000000000000000LL};

// Covers divisors beyond the table, which ends at the largest power of ten an int64_t can hold.
// fromScaled asks for 10^30 at most, well inside 128 bits.
i128 pow10_128(int n)
{
    i128 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

// n / d rounded to the nearest; a tie goes to the even quotient (halfEven) or away from zero.
i128 divRound(i128 n, i128 d, bool halfEven)
{
    i128 q = n / d;
    i128 r = n % d;
    if (r == 0)
        return q;
    // The sign comes from the operands because the quotient may be 0 and carry none: -7 / 10
    // truncates to 0 and must still step to -1.
    const bool neg = (n < 0) != (d < 0);
    i128 ar = r < 0 ? -r : r;
    i128 ad = d < 0 ? -d : d;
    i128 twice = ar * 2;
    // C++ division truncates toward zero, so rounding up means one step away from zero. 25 / 10
    // leaves quotient 2 and an exact tie: half even keeps 2, half away gives 3, while 35 / 10
    // gives 4 either way.
    if (twice > ad || (twice == ad && (!halfEven || q % 2 != 0)))
        q += neg ? -1 : 1;
    return q;
}

// n / d rounded half to even.
i128 divHalfEven(i128 n, i128 d)
{
    return divRound(n, d, true);
}

// n / d rounded half away from zero (display rounding).
i128 divHalfAway(i128 n, i128 d)
{
    return divRound(n, d, false);
}

// The way back from 128 bits to storage; a value outside the 64-bit range throws instead of
// wrapping.
int64_t checked(i128 v)
{
    if (v > std::numeric_limits<int64_t>::max() || v < std::numeric_limits<int64_t>::min())
        throw std::overflow_error(overflowText());
    return int64_t(v);
}

// Digits of a non-negative 128-bit value.
QString digits(i128 v)
{
    if (v == 0)
        return QStringLiteral("0");
    // A 128-bit value has at most 39 digits. They are produced lowest first and reversed below.
    char buf[48];
    int n = 0;
    while (v > 0) {
        buf[n++] = char('0' + int(v % 10));
        v /= 10;
    }
    QString s(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        s[i] = QLatin1Char(buf[n - 1 - i]);
    return s;
}

QString group(const QString &intDigits)
{
    QString out;
    const int n = int(intDigits.size());
    out.reserve(n + n / 3);
    for (int i = 0; i < n; ++i) {
        // A comma goes where the digits still to come are a multiple of three: 1234567 gets one
        // with six and one with three left, giving 1,234,567.
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += intDigits[i];
    }
    return out;
}

// Renders |units| (already rounded to `decimals` places, in units of 10^-decimals) as text.
QString render(i128 scaled, int decimals, int minDecimals, int minIntDigits, bool grouping)
{
    // The sign is read from the already rounded value, so -0.001 shown with two decimals is 0.00
    // without a minus. Negating in 128 bits also holds for the smallest 64-bit count.
    const bool neg = scaled < 0;
    i128 a = neg ? -scaled : scaled;
    const i128 p = pow10_128(decimals);
    QString intPart = digits(a / p);
    QString frac;
    if (decimals > 0) {
        frac = digits(a % p);
        // Restores the zeros lost in the number: 500 units at four decimals give "500", padded to
        // "0500". With minDecimals 2 the trailing zeros are then cut to "05", so the text reads
        // 0.05.
        frac = QString(decimals - frac.size(), QLatin1Char('0')) + frac;
        int keep = decimals;
        while (keep > minDecimals && frac[keep - 1] == QLatin1Char('0'))
            --keep;
        frac.truncate(keep);
    }
    // A mask that requires no whole digit, such as "#.00", shows a half as .50; without decimals
    // the 0 stays, so the text is not empty.
    if (intPart == QLatin1String("0") && minIntDigits == 0 && !frac.isEmpty())
        intPart.clear();
    while (intPart.size() < minIntDigits)
        intPart.prepend(QLatin1Char('0'));
    if (grouping)
        intPart = group(intPart);
    QString s;
    if (neg && a != 0)
        s += QLatin1Char('-');
    s += intPart;
    if (!frac.isEmpty())
        s += QLatin1Char('.') + frac;
    if (s.isEmpty() || s == QLatin1String("-"))
        s = QStringLiteral("0");
    return s;
}

} // namespace

Decimal4 Decimal4::fromInt(int64_t whole)
{
    return fromRaw(checked(i128(whole) * Scale));
}

Decimal4 Decimal4::fromScaled(int64_t value, int scale)
{
    // value * 10^scale as a count of 10^-4.
    const int shift = scale + 4;
    if (shift >= 0) {
        // Zero fits at any scale, so it must be answered before the large shift below is refused.
        if (value == 0)
            return fromRaw(0);
        if (shift > 18)  // any non-zero value times 10^19 leaves the 64-bit range
            throw std::overflow_error(overflowText());
        return fromRaw(checked(i128(value) * kPow10[shift]));
    }
    // A 64-bit value has at most 19 digits, so dividing by more than 10^30 rounds to zero anyway,
    // and the limit keeps the divisor within 128 bits.
    if (-shift > 30)
        return fromRaw(0);
    // Value 1234565 at scale -6 has shift -2: 1234565 / 100 is 12345.65, rounded to 12346 units,
    // which is 1.2346.
    return fromRaw(checked(divHalfEven(value, pow10_128(-shift))));
}

std::optional<Decimal4> Decimal4::parse(QStringView text)
{
    QStringView t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool neg = false;
    if (t[0] == QLatin1Char('+') || t[0] == QLatin1Char('-')) {
        neg = t[0] == QLatin1Char('-');
        ++i;
    }
    i128 units = 0;  // integer part first, then fraction digits appended
    int fracDigits = 0;
    int roundDigit = -1;   // the fifth decimal
    bool sticky = false;   // any non-zero digit after it
    bool anyDigit = false;
    bool inFrac = false;
    // Thousands separators: a comma is taken only between groups of three digits, so "1,5" or
    // "12,50" (a decimal comma, or a slip) is no number rather than 15 or 1250. The first group
    // has one to three digits and no leading zero ("0,500" is a half, not five hundred).
    int groupDigits = 0;      // digits of the whole-number group being read
    bool grouped = false;     // a separator was read
    bool groupLeadZero = false;
    // An ungrouped number may have whole digits in any count; once a comma was read, the last
    // group needs exactly three.
    auto groupEnds = [&] { return !grouped || groupDigits == 3; };
    // Ten times the 64-bit maximum lets the largest values through to the exact check at the end,
    // while stopping long digit strings before they can overflow 128 bits.
    const i128 limit = i128(std::numeric_limits<int64_t>::max()) * 10;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        // Only the ASCII digits count; other Unicode digits, such as full-width ones, make the
        // text no number.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            const int d = c.unicode() - '0';
            if (!inFrac) {
                if (groupDigits == 0 && !grouped)
                    groupLeadZero = d == 0;
                ++groupDigits;
            }
            anyDigit = true;
            if (!inFrac || fracDigits < 4) {
                units = units * 10 + d;
                if (units > limit)
                    return std::nullopt;
                if (inFrac)
                    ++fracDigits;
            } else if (roundDigit < 0) {
                // The fifth decimal is kept apart, and later ones only leave a mark if non-zero,
                // so a fraction of any length rounds exactly.
                roundDigit = d;
            } else if (d != 0) {
                sticky = true;
            }
        } else if (c == QLatin1Char(',') && !inFrac &&
                   (grouped ? groupDigits == 3 : groupDigits >= 1 && groupDigits <= 3 && !groupLeadZero)) {
            grouped = true;
            groupDigits = 0;
        } else if (c == QLatin1Char('.') && !inFrac && groupEnds()) {
            inFrac = true;
        } else {
            return std::nullopt;
        }
    }
    // A digit on one side of the point is enough, so ".5" and "5." pass while "-" and "." do not.
    // The last group is checked here only without a point, since the point has already checked it.
    if (!anyDigit || (!inFrac && !groupEnds()))
        return std::nullopt;
    // Brings the count to units of 0.0001: "12.5" arrives as 125 with one decimal and becomes
    // 125000.
    while (fracDigits < 4) {
        units *= 10;
        ++fracDigits;
    }
    // Rounds the magnitude before the sign is applied. "1.00005" is a tie on the even 10000 and
    // stays, "1.00015" goes from 10001 to 10002, and "1.000050001" is past the tie and gives
    // 10001.
    if (roundDigit > 5 || (roundDigit == 5 && (sticky || (units % 2) != 0)))
        units += 1;
    if (neg)
        units = -units;
    if (units > std::numeric_limits<int64_t>::max() || units < std::numeric_limits<int64_t>::min())
        return std::nullopt;
    return fromRaw(int64_t(units));
}

bool Decimal4::hasExtraDecimals(QStringView text)
{
    const QStringView t = text.trimmed();
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    QStringView places = t.mid(dot + 1);
    while (!places.isEmpty() && places.back() == QLatin1Char('0'))
        places.chop(1);
    // Only a number is refused for its fifth decimal; any other text is no number at all.
    return places.size() > 4 && parse(t).has_value();
}

std::optional<Decimal4> Decimal4::parseTyped(QStringView text)
{
    if (hasExtraDecimals(text))
        return std::nullopt;
    return parse(text);
}

std::optional<QString> DecimalsRefusal(const QString &where, const QString &typed)
{
    if (!Decimal4::hasExtraDecimals(typed))
        return std::nullopt;
    // The two-argument form of arg replaces both places in one pass, so a "%2" inside the first
    // text is not taken for a place to fill.
    return QStringLiteral("%1“%2”超过四位小数，不能精确保存，请改为最多四位小数。").arg(where, typed.trimmed());
}

// Meant for text already refused by parseTyped: the text is not parsed for validity here, so a
// good number would be called invalid too.
QString TypedNumberRefusal(const QString &where, const QString &typed)
{
    return DecimalsRefusal(where, typed).value_or(where + QStringLiteral("“%1”不是有效的数字。").arg(typed.trimmed()));
}

Decimal4 Decimal4::fromString(QStringView text)
{
    auto d = parse(text);
    if (!d) {
        // The operator's sentence shows at most 40 characters, while the detail line carries the
        // whole text.
        const QString shown = text.size() <= 40 ? text.toString() : text.left(40).toString() + QStringLiteral("…");
        throw std::invalid_argument(refusal(QStringLiteral("“%1”不是有效的数字。").arg(shown).toStdString(),
                                            "not a number: " + text.toString().toStdString()));
    }
    return *d;
}

int64_t Decimal4::toScaled(int places) const
{
    if (places < 0 || places > 4)
        throw std::invalid_argument(refusal("数值的小数位数有误。", "Decimal4::toScaled: places must be 0..4"));
    // Needs no range check, since dividing by 1 or more cannot enlarge the count. 1.2345 at two
    // places is 12345 / 100, giving 123.
    return int64_t(divHalfEven(m_units, kPow10[4 - places]));
}

Decimal4 Decimal4::abs() const
{
    // The smallest 64-bit count has no positive counterpart, so negating it would overflow.
    if (m_units == std::numeric_limits<int64_t>::min())
        throw std::overflow_error(overflowText());
    return fromRaw(m_units < 0 ? -m_units : m_units);
}

QString Decimal4::toString() const
{
    return render(m_units, 4, 0, 1, false);
}

QString Decimal4::toString(int decimals) const
{
    decimals = std::clamp(decimals, 0, 4);
    // Passing the same number as decimals and minimum keeps trailing zeros: 1.005 at two decimals
    // is 10050 / 100, a tie rounded to 101 and shown as 1.01.
    return render(divHalfAway(m_units, kPow10[4 - decimals]), decimals, decimals, 1, false);
}

namespace {

// A display mask taken apart: literal text around a digit pattern, the whole-number digits it
// requires, its grouping, the decimals it names and those it requires.
struct Mask
{
    QString prefix, suffix;
    int minInt = 1;
    bool grouping = false;
    int places = 4;     // '0' and '#' after the point, at most four
    int required = 0;   // decimals always shown
};

// Takes the span from the first to the last pattern character as the pattern and the text around
// it as literal. "#,##0.00 kg" gives one required whole digit, grouping, two required decimals and
// the suffix " kg". A mask without pattern characters becomes all prefix, with no decimals.
Mask parseMask(const QString &mask)
{
    Mask m;
    if (mask.isEmpty())
        return m;
    auto isPat = [](QChar c) {
        return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char(',') ||
               c == QLatin1Char('.');
    };
    qsizetype b = 0;
    while (b < mask.size() && !isPat(mask[b]))
        ++b;
    qsizetype e = mask.size();
    while (e > b && !isPat(mask[e - 1]))
        --e;
    m.prefix = mask.left(b);
    m.suffix = mask.mid(e);
    const QString pat = mask.mid(b, e - b);
    const qsizetype dot = pat.indexOf(QLatin1Char('.'));
    const QString intPat = dot < 0 ? pat : pat.left(dot);
    const QString fracPat = dot < 0 ? QString() : pat.mid(dot + 1);
    m.minInt = int(intPat.count(QLatin1Char('0')));
    m.grouping = intPat.contains(QLatin1Char(','));
    int places = 0, required = 0;
    for (QChar c : fracPat) {
        if (c == QLatin1Char('0') || c == QLatin1Char('#'))
            ++places;
        if (c == QLatin1Char('0'))
            required = places;  // a '0' after '#' makes the ones before it required too
    }
    m.places = std::min(places, 4);
    m.required = std::min(required, m.places);
    return m;
}

} // namespace

int Decimal4::maskDecimals(const QString &mask)
{
    return parseMask(mask).places;
}

QString Decimal4::format(const QString &mask) const
{
    if (mask.isEmpty())
        return toString();
    const Mask m = parseMask(mask);
    // Renders the full four decimals and trims only zeros down to the required count, so no digit
    // is rounded away. The prefix stands before the minus sign.
    return m.prefix + render(m_units, 4, m.required, m.minInt, m.grouping) + m.suffix;
}

QString Decimal4::formatRounded(const QString &mask) const
{
    if (mask.isEmpty())
        return toString();
    const Mask m = parseMask(mask);
    // Rounds to the places of the mask first: 0.3333 under "0.00" becomes 33 hundredths and reads
    // 0.33, where format would show 0.3333.
    const i128 scaled = divHalfAway(m_units, kPow10[4 - m.places]);
    return m.prefix + render(scaled, m.places, m.required, m.minInt, m.grouping) + m.suffix;
}

double Decimal4::toDouble() const
{
    // Integer and fraction apart, so values beyond 2^53 units lose the least.
    const int64_t whole = m_units / Scale;
    // The remainder has the sign of the count, so -1.5 is -1 plus -0.5.
    const int64_t frac = m_units % Scale;
    return double(whole) + double(frac) / double(Scale);
}

Decimal4 Decimal4::rounded(int places) const
{
    places = std::clamp(places, 0, 4);
    const int64_t f = kPow10[4 - places];
    // Rounds to a multiple of f and scales back to units: 0.125 at two places is 1250 / 100, a tie
    // kept at the even 12, giving 0.12. Rounding near the limit can leave the 64-bit range, hence
    // the check.
    return fromRaw(checked(divHalfEven(m_units, f) * f));
}

Decimal4 Decimal4::roundedHalfUp(int places) const
{
    places = std::clamp(places, 0, 4);
    const int64_t f = kPow10[4 - places];
    return fromRaw(checked(divHalfAway(m_units, f) * f));
}

// Rounding once matters: 0.3571 * 0.35 is 0.124985, which gives 0.12 at two places, but would give
// 0.13 if first rounded to 0.1250. The product of two 64-bit counts fits in 128 bits.
Decimal4 Decimal4::mulHalfUp(Decimal4 o, int places) const
{
    places = std::clamp(places, 0, 4);
    // The exact product has eight decimals.
    return fromRaw(checked(divHalfAway(i128(m_units) * o.m_units, kPow10[8 - places]) * kPow10[4 - places]));
}

Decimal4 Decimal4::divHalfUp(Decimal4 o, int places) const
{
    if (o.m_units == 0)
        throw std::domain_error("Decimal4 division by zero");
    places = std::clamp(places, 0, 4);
    // The scales of both operands cancel, so the quotient counts units of 10^-places. 1 / 8 at two
    // places is 1000000 / 80000 = 12.5, rounded to 13 and scaled to 1300 units, or 0.13.
    return fromRaw(checked(divHalfAway(i128(m_units) * kPow10[places], o.m_units) * kPow10[4 - places]));
}

Decimal4 Decimal4::operator+(Decimal4 o) const
{
    return fromRaw(checked(i128(m_units) + o.m_units));
}

Decimal4 Decimal4::operator-(Decimal4 o) const
{
    return fromRaw(checked(i128(m_units) - o.m_units));
}

Decimal4 Decimal4::operator-() const
{
    // Widened before negating, so the smallest count throws instead of overflowing.
    return fromRaw(checked(-i128(m_units)));
}

Decimal4 Decimal4::operator*(Decimal4 o) const
{
    // The raw product counts 10^-8, so one division by Scale returns to units: 1.5 * 0.0001 is
    // 15000 / 10000, a tie that goes to 2 units.
    return fromRaw(checked(divHalfEven(i128(m_units) * o.m_units, Scale)));
}

Decimal4 Decimal4::operator/(Decimal4 o) const
{
    if (o.m_units == 0)
        throw std::domain_error(refusal("除数不能为零。", "Decimal4 division by zero"));
    // Multiplying by Scale first keeps four decimals in the quotient: 1 / 3 is 100000000 / 30000,
    // giving 3333 units.
    return fromRaw(checked(divHalfEven(i128(m_units) * Scale, o.m_units)));
}

} // namespace db
