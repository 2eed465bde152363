/*
 * Checks the exact decimal type, which keeps four places in a 64-bit integer, and its way through
 * Value and the display text of the grids. Text enters through parse, which rounds half to even at
 * the fourth place, or through parseTyped, which refuses what it could not keep exactly. The
 * operators also round half to even, while the HalfUp functions and the rounded display forms take
 * a half away from zero. Many cases are tables of inputs and expected texts run in a loop, with
 * the input added to the failure message so that the row can be found.
 */
#include "platform/db/DataSetModel.h"
#include "platform/db/Decimal4.h"
#include "platform/db/Value.h"
#include "support/rules/Values.h"

#include <gtest/gtest.h>

using db::Decimal4;
using db::Value;

namespace {

using lztest::D;

} // namespace

TEST(Decimal4, ParsesAndPrintsExactly)
{
    struct Case { const char *in; const char *out; };
    // A tie is judged on all further digits, not just the fifth. 0.00015 lies exactly between
    // 0.0001 and 0.0002 and goes to the even 0.0002; -0.000250001 is just past the tie and becomes
    // -0.0003. The largest value accepted, 922337203685477.5807, is INT64_MAX counted in
    // ten-thousandths.
    const Case cases[] = {
        {"0", "0"},
        {"123", "123"},
        {"-0.5", "-0.5"},
        {"+12.34567", "12.3457"},      // fifth place 7: up
        {"0.00005", "0"},              // exactly half, 0 is even: stays
        {"0.00015", "0.0002"},         // exactly half, 1 is odd: up
        {"0.000150001", "0.0002"},
        {"-0.00025", "-0.0002"},
        {"-0.000250001", "-0.0003"},
        {"  1,234,567.8  ", "1234567.8"},
        {"12345678901234.5678", "12345678901234.5678"},
        {"-0.0001", "-0.0001"},
        {"99999999999999.9999", "99999999999999.9999"},
        {"922337203685477.5807", "922337203685477.5807"},
        {"1.", "1"},
        {".25", "0.25"},
    };
    for (const Case &c : cases) {
        auto d = Decimal4::parse(QString::fromLatin1(c.in));
        ASSERT_TRUE(d.has_value()) << c.in;
        EXPECT_EQ(d->toString(), QString::fromLatin1(c.out)) << c.in;
    }
    // One ten-thousandth above the largest value is refused, not wrapped round. Blank text,
    // exponents, hex and stray commas are no numbers at all.
    for (const char *bad : {"", "  ", "abc", "1e5", "1.2.3", "--1", "12a", ",12", "1,,2", "1,", "0x10",
                            "922337203685477.5808", "99999999999999999999"})
        EXPECT_FALSE(Decimal4::parse(QString::fromLatin1(bad)).has_value()) << bad;
    // Where parse reports bad text with an empty result, fromString throws.
    EXPECT_THROW(Decimal4::fromString(u"abc"), std::invalid_argument);
}

// What the operator types is kept exactly or refused: a fifth decimal never rounds away. Stored
// and computed text (parse) still rounds, as the test above shows.
TEST(Decimal4, TypedTextIsKeptExactlyOrRefusedNeverRounded)
{
    struct Case { const char *typed; const char *kept; };   // kept null: refused
    // What counts is the value of the extra digits, not their number: 1.234500 ends in zeros and
    // is kept, while 12.345670 has a 7 in the fifth place and is refused. parse would turn 2.00005
    // into 2; here it is refused.
    const Case cases[] = {
        {"1.2345", "1.2345"},
        {" 1.234500 ", "1.2345"},     // zeros after the fourth place change nothing
        {"-20.0001", "-20.0001"},
        {"1,234.5", "1234.5"},
        {"12", "12"},
        {"1.23456", nullptr},
        {"2.00005", nullptr},
        {"-20.00005", nullptr},
        {"0.00001", nullptr},
        {"12.345670", nullptr},
    };
    for (const Case &c : cases) {
        const QString typed = QString::fromLatin1(c.typed);
        const auto d = Decimal4::parseTyped(typed);
        // The refused rows of this table are all valid numbers with too many decimals, so the flag
        // must be true exactly where the kept text is null.
        EXPECT_EQ(Decimal4::hasExtraDecimals(typed), c.kept == nullptr) << c.typed;
        if (c.kept) {
            ASSERT_TRUE(d.has_value()) << c.typed;
            EXPECT_EQ(d->toString(), QString::fromLatin1(c.kept)) << c.typed;
            EXPECT_FALSE(db::DecimalsRefusal(QStringLiteral("单价"), typed).has_value()) << c.typed;
        } else {
            EXPECT_FALSE(d.has_value()) << c.typed;
            // The refusal quotes the text as typed but without the spaces around it, so the
            // operator sees the figure to be corrected.
            EXPECT_EQ(db::DecimalsRefusal(QStringLiteral("单价"), typed),
                      QStringLiteral("单价“%1”超过四位小数，不能精确保存，请改为最多四位小数。").arg(typed.trimmed()))
                << c.typed;
        }
    }
    // Garbage is no number either way, but no decimals refusal.
    EXPECT_FALSE(Decimal4::parseTyped(u"abc").has_value());
    EXPECT_FALSE(Decimal4::hasExtraDecimals(u"abc"));
}

// A comma is a thousands separator only between groups of three digits before the point; any
// other comma makes the text no number, typed or not, so "1,5" never becomes 15.
TEST(Decimal4, ACommaOnlySeparatesGroupsOfThree)
{
    struct Case { const char *text; const char *value; };   // value null: no number
    // Three digits after the comma are not enough. 1234,567 fails for its first group of four, and
    // 0,500 and 012,345 for a first group that begins with zero. A point with nothing after it is
    // allowed, as in "1,234.".
    const Case cases[] = {
        {"1,234", "1234"},
        {"1,234.5", "1234.5"},
        {"12,345,678.5", "12345678.5"},
        {"123,456", "123456"},
        {"-1,234", "-1234"},
        {"+1,234.25", "1234.25"},
        {" 9,999.0001 ", "9999.0001"},
        {"1,234.", "1234"},
        {"1,5", nullptr},
        {"0,5", nullptr},
        {"12,50", nullptr},
        {"1,2345", nullptr},
        {"1,23", nullptr},
        {"1,234,5", nullptr},
        {"1,234,56", nullptr},
        {"1234,567", nullptr},     // a first group of four
        {"0,500", nullptr},        // a decimal comma, not five hundred
        {"012,345", nullptr},
        {",5", nullptr},
        {",234", nullptr},
        {"1,,234", nullptr},
        {"1,234,", nullptr},
        {"1,", nullptr},
        {"1,.5", nullptr},
        {"1,234.5,6", nullptr},    // none after the point
        {"1.234,5", nullptr},
        {"-,5", nullptr},
        {"- 1,234", nullptr},
        {"1, 234", nullptr},
        {"1 234", nullptr},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        // Both ways of reading text must agree on commas; they differ only in how they treat extra
        // decimals.
        for (const auto &d : {Decimal4::parse(text), Decimal4::parseTyped(text)}) {
            if (c.value) {
                ASSERT_TRUE(d.has_value()) << c.text;
                EXPECT_EQ(d->toString(), QString::fromLatin1(c.value)) << c.text;
            } else {
                // If a bad text is accepted after all, the message shows the value it was read as;
                // the condition avoids reading an empty result.
                EXPECT_FALSE(d.has_value()) << c.text << " read as " << (d ? d->toString() : QString()).toStdString();
            }
        }
        EXPECT_FALSE(Decimal4::hasExtraDecimals(text)) << c.text;   // refused as no number
    }
    // What the grouping masks write reads back as the same value.
    for (const char *v : {"1234567.5", "-1234.5", "999", "1000"})
        EXPECT_EQ(Decimal4::parse(D(v).format(QStringLiteral("#,##0.00"))), D(v)) << v;
}

TEST(Decimal4, ArithmeticRoundsHalfToEven)
{
    EXPECT_EQ(D("0.1") + D("0.2"), D("0.3"));
    EXPECT_EQ(D("1") - D("0.0001"), D("0.9999"));
    EXPECT_EQ(D("1.5") * D("1.5"), D("2.25"));
    EXPECT_EQ(D("0.0001") * D("0.5"), D("0"));        // 0.00005 -> even 0
    EXPECT_EQ(D("0.0003") * D("0.5"), D("0.0002"));   // 0.00015 -> even 0.0002
    // Ties are treated alike on both sides of zero: -0.00015 goes to the even -0.0002.
    EXPECT_EQ(D("-0.0003") * D("0.5"), D("-0.0002"));
    EXPECT_EQ(D("10") / D("3"), D("3.3333"));
    EXPECT_EQ(D("2") / D("3"), D("0.6667"));
    EXPECT_EQ(D("0.0001") / D("2"), D("0"));
    // 0.00015 is a tie and goes to the even 2 in the fourth place, while the line above ties at
    // 0.00005 and goes to 0.
    EXPECT_EQ(D("0.0003") / D("2"), D("0.0002"));
    EXPECT_EQ(D("-1") / D("8"), D("-0.125"));
    EXPECT_EQ(D("123456789012.3456") * D("1000"), D("123456789012345.6"));  // beyond 64-bit in between
    // Keeping four places in the quotient means scaling the dividend by 10000 first, which exceeds
    // 64 bits here although the result is just 1.
    EXPECT_EQ(D("99999999999999.9999") / D("99999999999999.9999"), D("1"));
    EXPECT_EQ(D("2.5").rounded(0), D("2"));
    EXPECT_EQ(D("3.5").rounded(0), D("4"));
    // A tie at two places: the digit 0 before the 5 is even, so the result is 1.00. In 1.015 below
    // it is the odd 1, so the result is 1.02.
    EXPECT_EQ(D("1.005").rounded(2), D("1"));
    EXPECT_EQ(D("1.015").rounded(2), D("1.02"));
    // toScaled(2) gives a whole number of hundredths, rounded half to even: 1234.5 becomes 1234,
    // and 1235.5 below becomes 1236.
    EXPECT_EQ(D("12.345").toScaled(2), 1234);
    EXPECT_EQ(D("12.355").toScaled(2), 1236);
}

TEST(Decimal4, OverflowAndDivisionByZeroThrow)
{
    // The largest value the type can hold, so adding the smallest step of 0.0001 must throw
    // instead of wrapping to a negative number.
    const Decimal4 big = Decimal4::fromRaw(INT64_MAX);
    EXPECT_THROW(big + D("0.0001"), std::overflow_error);
    EXPECT_THROW(Decimal4::fromRaw(INT64_MIN) - D("0.0001"), std::overflow_error);
    EXPECT_THROW(D("1000000000") * D("1000000000"), std::overflow_error);
    // 900000000000000 itself still fits, below the limit of about 922337203685477; ten times as
    // much does not.
    EXPECT_THROW(D("900000000000000") / D("0.1"), std::overflow_error);
    // Division by zero has its own exception type, so a caller can tell it from a result that is
    // too large.
    EXPECT_THROW(D("1") / D("0"), std::domain_error);
    // One more than the whole part of the largest value, so the conversion must fail before any
    // decimals come into play.
    EXPECT_THROW(Decimal4::fromInt(922337203685478LL), std::overflow_error);
    EXPECT_THROW(Decimal4::fromScaled(INT64_MAX, 0), std::overflow_error);
}

TEST(Decimal4, FromScaledAnyScale)
{
    // The second argument is a power of ten: 123456 at -4 means 123456 / 10000 = 12.3456, the
    // type's own scale.
    EXPECT_EQ(Decimal4::fromScaled(123456, -4), D("12.3456"));
    EXPECT_EQ(Decimal4::fromScaled(1234, -2), D("12.34"));
    EXPECT_EQ(Decimal4::fromScaled(7, 0), D("7"));
    // A positive scale multiplies: 15 at 2 is 15 x 100 = 1500.
    EXPECT_EQ(Decimal4::fromScaled(15, 2), D("1500"));
    EXPECT_EQ(Decimal4::fromScaled(123455000, -8), D("1.2346"));  // exact half, 5 odd: up
    EXPECT_EQ(Decimal4::fromScaled(123465000, -8), D("1.2346"));  // exact half, 6 even: stays
    EXPECT_EQ(Decimal4::fromScaled(123454999, -8), D("1.2345"));  // below half
    EXPECT_EQ(Decimal4::fromScaled(12345675, -7), D("1.2346"));   // above half
    EXPECT_EQ(Decimal4::fromScaled(-123455000, -8), D("-1.2346"));
}

// A mask sets the decimals shown at least, never fewer than the value has (up to four); the
// rounded form (floating figures of a report) drops the places beyond the mask half away from zero.
TEST(Decimal4, DisplayMasksNeverHideDigits)
{
    struct Case { const char *value; const char *mask; const char *shown; const char *rounded; };
    // The two result columns differ where the value has more places than the mask. 0.004 under
    // 0.00 stays 0.004 but rounds to 0.00, and 999.995 rounds up to 1,000.00 with a new group.
    // -0.004 loses its sign once it rounds to zero. A mask of six zeros still shows no more than
    // four places.
    const Case cases[] = {
        {"2.5", "0.", "2.5", "3"},
        {"-2.5", "0.", "-2.5", "-3"},
        {"3", "0.", "3", "3"},
        {"2.4999", "0", "2.4999", "2"},
        {"1234567.125", "#,##0.00", "1,234,567.125", "1,234,567.13"},
        {"-1234.005", "#,##0.00", "-1,234.005", "-1,234.01"},
        {"0.004", "0.00", "0.004", "0.00"},
        {"-0.004", "0.00", "-0.004", "0.00"},
        {"0.3333", "0.00", "0.3333", "0.33"},
        {"12.5", "0.00", "12.50", "12.50"},
        {"12.5", "0.####", "12.5", "12.5"},
        {"12.5", "0.0#", "12.5", "12.5"},
        {"999.995", "#,##0.00", "999.995", "1,000.00"},
        {"0", "#,##0.00", "0.00", "0.00"},
        {"12.3", "¥#,##0.00", "¥12.30", "¥12.30"},
        {"12.3456", "0.000000", "12.3456", "12.3456"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(D(c.value).format(QString::fromUtf8(c.mask)), QString::fromUtf8(c.shown)) << c.value << " " << c.mask;
        EXPECT_EQ(D(c.value).formatRounded(QString::fromUtf8(c.mask)), QString::fromUtf8(c.rounded))
            << c.value << " " << c.mask;
    }
    // Fixed places round half away from zero: 2.345 gives 2.35, where rounded(2) would go to the
    // even 2.34.
    EXPECT_EQ(D("2.345").toString(2), QStringLiteral("2.35"));
    EXPECT_EQ(D("-2.345").toString(2), QStringLiteral("-2.35"));
    EXPECT_EQ(D("2").toString(4), QStringLiteral("2.0000"));
    // The grids use the form that hides nothing, so 0.8 stays 0.8 under a mask without decimals
    // and does not become 1.
    EXPECT_EQ(db::DataSetModel::displayText(Value(D("0.8")), QStringLiteral("0.")), QStringLiteral("0.8"));
    EXPECT_EQ(db::DataSetModel::displayText(Value(D("1234.5")), QStringLiteral("#,##0.00")),
              QStringLiteral("1,234.50"));
    EXPECT_EQ(db::DataSetModel::displayText(Value(D("0.8")), QString()), QStringLiteral("0.8"));
    // A null value is shown as empty text, not as 0.00, so it can be told from a real zero.
    EXPECT_EQ(db::DataSetModel::displayText(Value(), QStringLiteral("0.00")), QString());
}

TEST(Decimal4, TheDecimalsAMaskStandsFor)
{
    struct Case { const char *mask; int decimals; };
    // Optional places count like fixed ones, so 0.#### stands for 4. More than four are cut to 4,
    // an empty mask means the full four places, and text after the digits such as 元 does not
    // count.
    const Case cases[] = {
        {"0.00", 2}, {"0.", 0}, {"0", 0}, {"#,##0.00", 2}, {"0.####", 4}, {"0.0#", 2},
        {"0.000000", 4}, {"¥#,##0.00元", 2}, {"0.0000", 4}, {"", 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Decimal4::maskDecimals(QString::fromUtf8(c.mask)), c.decimals) << c.mask;
}

// Rounding a derived figure: half up (away from zero), and products and quotients rounded once
// from their exact value, never first at four places.
TEST(Decimal4, HalfUpRoundingOfDerivedFigures)
{
    EXPECT_EQ(D("0.125").roundedHalfUp(2), D("0.13"));
    EXPECT_EQ(D("-0.125").roundedHalfUp(2), D("-0.13"));
    EXPECT_EQ(D("0.1249").roundedHalfUp(2), D("0.12"));
    EXPECT_EQ(D("2.5").roundedHalfUp(0), D("3"));
    EXPECT_EQ(D("0.125").rounded(2), D("0.12"));   // the half-to-even rounding stays as it was
    struct Case { const char *a, *b; int places; const char *product, *quotient; };
    // In the first row 12.34 x 0.333 = 4.10922 gives 4.11, and 12.34 / 0.333 = 37.057... gives
    // 37.06. In the row with 0.0001 and 0.5 the product 0.00005 is a tie and goes up to 0.0001,
    // where the * operator gives 0.
    const Case cases[] = {
        {"12.34", "0.333", 2, "4.11", "37.06"},
        // 0.4998 x 0.25 = 0.12495 exactly: 0.12, although at four places first it would tie up to 0.13.
        {"0.4998", "0.25", 2, "0.12", "2"},
        {"10", "3", 2, "30", "3.33"},
        {"2", "3", 2, "6", "0.67"},
        {"-2", "3", 2, "-6", "-0.67"},
        {"10", "3", 4, "30", "3.3333"},
        {"0.0001", "0.5", 4, "0.0001", "0.0002"},
        {"7", "2", 0, "14", "4"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(D(c.a).mulHalfUp(D(c.b), c.places), D(c.product)) << c.a << " x " << c.b;
        EXPECT_EQ(D(c.a).divHalfUp(D(c.b), c.places), D(c.quotient)) << c.a << " / " << c.b;
    }
    EXPECT_THROW(D("1").divHalfUp(D("0"), 2), std::domain_error);
    // The exact product is 10 to the power 22, far beyond the range, so this rounding path must
    // report overflow just as the operators do.
    EXPECT_THROW(D("100000000000000").mulHalfUp(D("100000000"), 2), std::overflow_error);
}

TEST(Value, ConversionsKeepDecimalsExact)
{
    EXPECT_EQ(Value(D("12345678901234.5678")).asString(), QStringLiteral("12345678901234.5678"));
    EXPECT_EQ(Value(QStringLiteral("12345678901234.5678")).asDecimal(), D("12345678901234.5678"));
    // The floating sum is 0.30000000000000004; rounding to four places removes the binary
    // remainder.
    EXPECT_EQ(Value(0.1 + 0.2).asDecimal(), D("0.3"));
    EXPECT_EQ(Value(2.00005).asDecimal(), D("2"));   // half to even on the shortest text
    EXPECT_FALSE(Value(QStringLiteral("abc")).tryDecimal().has_value());
    // Text that is no number reads as 0 here, so code that must tell it from a real zero has to
    // use tryDecimal.
    EXPECT_EQ(Value(QStringLiteral("abc")).asDecimal(), D("0"));
    // Whole numbers are cut toward zero, not rounded or floored: -7.9 becomes -7 whether it comes
    // from a decimal or a double.
    EXPECT_EQ(Value(D("-7.9")).asInt(), -7);
    EXPECT_EQ(Value(-7.9).asInt(), -7);
    EXPECT_EQ(Value(QStringLiteral("12.7")).asInt(), 12);
    EXPECT_EQ(Value(42).asDecimal(), D("42"));

    // A null value converts to empty text, 0 or an invalid date without an error; isNull is needed
    // to tell it from a stored empty text or zero.
    EXPECT_TRUE(Value().isNull());
    EXPECT_EQ(Value().asString(), QString());
    EXPECT_EQ(Value().asInt(), 0);
    EXPECT_FALSE(Value().asDate().isValid());

    for (const char *t : {"1", "true", "True", "T", "Y"})
        EXPECT_TRUE(Value(t).asBool()) << t;
    for (const char *f : {"0", "false", "F", "N", ""})
        EXPECT_FALSE(Value(f).asBool()) << f;
    // This text is among the spellings that asBool reads as true, so a flag written out as text
    // comes back unchanged.
    EXPECT_EQ(Value(true).asString(), QStringLiteral("True"));

    EXPECT_EQ(Value(QDate(2024, 2, 29)).asString(), QStringLiteral("2024-02-29"));
    EXPECT_EQ(Value("2024-02-29").asDate(), QDate(2024, 2, 29));
    const QDateTime ts(QDate(2024, 2, 29), QTime(13, 5, 9));
    EXPECT_EQ(Value(ts).asString(), QStringLiteral("2024-02-29 13:05:09"));
    EXPECT_EQ(Value("2024-02-29 13:05:09").asDateTime(), ts);
    // The bytes of a text are its UTF-8 form.
    EXPECT_EQ(Value(QStringLiteral("中文")).asBytes(), QByteArray("中文"));

    // Views get the exact text of a decimal; ValueRole carries the Value itself.
    EXPECT_EQ(Value(D("0.0001")).toVariant(), QVariant(QStringLiteral("0.0001")));
    const QVariant wrapped = QVariant::fromValue(Value(D("1.5")));
    // Comes back as a decimal, not as text, because the variant carries the whole Value.
    EXPECT_EQ(Value::fromVariant(wrapped), Value(D("1.5")));
    EXPECT_EQ(Value::fromVariant(QVariant(qlonglong(5))), Value(5));
    EXPECT_EQ(Value::fromVariant(QVariant(QStringLiteral("x"))), Value("x"));
    // An invalid variant becomes a null value, not an empty text.
    EXPECT_TRUE(Value::fromVariant(QVariant()).isNull());
}
