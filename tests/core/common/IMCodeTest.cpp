#include "core/IMCode.h"

#include <gtest/gtest.h>

#include <QStringDecoder>

TEST(IMCode, NamesAndSymbols)
{
    const struct { const char *name; const char *code; } cases[] = {
        {"李四", "LS"},
        {"中国A-1", "ZGA1"},
        {"啊国商行乐", "AGSHL"},
        {"绿女", "LN"},
        {"给", "G"},
        {"Ⅻ型", "12X"},
        {"ⅹ⒛⑴⑩㈩", "102011010"},
        {"Θ", "TH"},
        {"ψω", "PSO"},
        {"ａｂ１", "AB1"},
        {"上海 岚舟（2024）", "SHLZ2024"},
        {"", ""},
        {"a😀b", "AB"},  // not in GBK: dropped
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetIMCode(QString::fromUtf8(c.name)), QString::fromLatin1(c.code)) << c.name;
}

TEST(IMCode, Flags)
{
    EXPECT_EQ(GetIMCode(QStringLiteral("李四"), 1), QStringLiteral("LISI"));
    EXPECT_EQ(GetIMCode(QStringLiteral("庄绿"), 1 | 2), QStringLiteral("ZHUANGLV"));
    EXPECT_EQ(GetIMCode(QStringLiteral("A-1"), 2 | 4), QStringLiteral("A-1"));
    EXPECT_EQ(GetIMCode(QStringLiteral("a－b"), 4), QStringLiteral("A-B"));  // full-width hyphen
    EXPECT_EQ(GetIMCode(QStringLiteral("A-1"), 2), QStringLiteral("A1"));
    EXPECT_EQ(GetIMCode(QStringLiteral("李四"), -1), QString());
    // "?" only with flag 2: a double-byte character without a reading, or an unknown Greek cell.
    EXPECT_EQ(GetIMCode(QStringLiteral("甲。乙")), QStringLiteral("J?Y"));
    EXPECT_EQ(GetIMCode(QStringLiteral("甲。乙"), 0), QStringLiteral("JY"));
    // Unnumbered cells of the numbered-symbol row give nothing, even with flag 2.
    EXPECT_EQ(GetIMCode(QStringLiteral("€"), 2), QString());  // GBK 0x80: a single byte
    EXPECT_EQ(GetIMCodeFromGbk(QByteArray::fromHex("A2E3"), 2), QString());
    EXPECT_EQ(GetIMCodeFromGbk(QByteArray::fromHex("A6E0"), 2), QStringLiteral("?"));
}

TEST(IMCode, LengthLimitAndStrayBytes)
{
    const QString name = QString(300, QChar(0x4E2D));  // 中 x 300
    EXPECT_EQ(GetIMCode(name), QString(255, 'Z'));
    EXPECT_EQ(GetIMCode(name, 1, 255), QStringLiteral("ZHONG").repeated(51));
    EXPECT_EQ(GetIMCode(QStringLiteral("中国"), 2, 0), QString());
    // A lead byte at the end, or before a byte that cannot trail, is a lone byte and dropped.
    EXPECT_EQ(GetIMCodeFromGbk(QByteArray::fromHex("D6D0D6"), 2 | 4), QStringLiteral("Z"));
    EXPECT_EQ(GetIMCodeFromGbk(QByteArray::fromHex("D63141"), 2), QStringLiteral("1A"));
}

TEST(IMCode, RawBytesOutsideTheTableHaveNoReading)
{
    // 0xFF is neither a GBK lead nor a trail byte: such pairs lie past the table's cells.
    const struct { const char *hex; const char *code; } cases[] = {
        {"FF40", "?"}, {"FFFE", "?"}, {"FFFF", "?"}, {"FEFF", "?"}, {"81FF", "?"},
        {"A2FF", ""}, {"A3FF", ""}, {"A6FF", "?"},
        {"41FFFF42", "A?B"}, {"FF", ""}, {"D6D0FFFF", "Z?"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetIMCodeFromGbk(QByteArray::fromHex(c.hex), 2), QString::fromLatin1(c.code)) << c.hex;
    // Every lead and trail byte at all: never anything but a letter or "?".
    for (int lead = 0x81; lead <= 0xFF; ++lead)
        for (int trail = 0x40; trail <= 0xFF; ++trail) {
            const char bytes[2] = {char(lead), char(trail)};
            const QString code = GetIMCodeFromGbk(QByteArray(bytes, 2), 1 | 2 | 4);
            for (const QChar c : code)
                ASSERT_TRUE(c.unicode() >= 0x20 && c.unicode() < 0x7F) << std::hex << lead << trail;
        }
}

TEST(IMCode, EveryGb2312HanziHasALetter)
{
    QStringDecoder fromGbk("GBK");
    int checked = 0;
    for (int lead = 0xB0; lead <= 0xF7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            if (lead == 0xD7 && trail >= 0xFA)
                continue;  // the five empty cells at the end of row 55
            const char bytes[2] = {char(lead), char(trail)};
            const QByteArray gbk(bytes, 2);
            const QString code = GetIMCodeFromGbk(gbk);
            ASSERT_EQ(code.size(), 1) << std::hex << lead << trail;
            ASSERT_TRUE(code.at(0) >= 'A' && code.at(0) <= 'Z') << std::hex << lead << trail;
            // The same character reached through Unicode gives the same code.
            ASSERT_EQ(GetIMCode(fromGbk(gbk)), code) << std::hex << lead << trail;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 6763);
}
