// The counting device's files as one table of cases: separators, quotes, line ends, encodings,
// blank lines, exact quantities, repeated barcodes summed, and the lines that refuse a file.
#include "inventory/rules/DeviceFile.h"

#include <QStringEncoder>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using inventory::DeviceFileError;
using inventory::DeviceRow;
using inventory::DeviceSeparator;

namespace {

QByteArray gbk(const char *utf8)
{
    QStringEncoder enc("GBK");
    return enc.encode(QString::fromUtf8(utf8));
}

QByteArray u8(const char *utf8)
{
    return QByteArray(utf8);
}

struct Expect
{
    const char *barcode;
    const char *qty;
    int line;
};

struct Case
{
    const char *what;
    QByteArray bytes;
    DeviceSeparator sep;
    std::vector<Expect> rows;   // after repeats are summed
    int errorLine = 0;          // the file is refused naming this line
    const char *errorHas = "";
};

const DeviceSeparator Comma = DeviceSeparator::Comma;
const DeviceSeparator Tab = DeviceSeparator::Tab;

TEST(DeviceFile, ReadsWhatCountingDevicesWrite)
{
    const Case cases[] = {
        {"comma", u8("X001,12\nX002,3"), Comma, {{"X001", "12", 1}, {"X002", "3", 2}}},
        {"a blank instead of the comma", u8("X001 12"), Comma, {{"X001", "12", 1}}},
        {"blanks after the comma and at the start", u8("  X001,  12  "), Comma, {{"X001", "12", 1}}},
        {"a tab with the comma chosen", u8("X001\t12"), Comma, {{"X001", "12", 1}}},
        {"tab", u8("X001\t12\nX002\t\t5"), Tab, {{"X001", "12", 1}, {"X002", "5", 2}}},
        {"a comma with the tab chosen is no separator", u8("X001\t1\nX002,12"), Tab, {}, 2, "第2行只有一项内容"},
        {"quotes with a doubled quote", u8("\"A,\"\"1\"\"\",7\n\"B 2\"\t8"), Comma,
         {{"A,\"1\"", "7", 1}, {"B 2", "8", 2}}},
        {"an unclosed quote", u8("A,1\n\"B,2\n"), Comma, {}, 2, "引号没有结束"},
        {"CRLF, LF and a lone CR", u8("A,1\r\nB,2\nC,3\rD,4\r\n"), Comma,
         {{"A", "1", 1}, {"B", "2", 2}, {"C", "3", 3}, {"D", "4", 4}}},
        {"GBK", gbk("条码甲,2\r\n条码乙,3"), Comma, {{"条码甲", "2", 1}, {"条码乙", "3", 2}}},
        {"UTF-8", u8("条码甲,2"), Comma, {{"条码甲", "2", 1}}},
        {"UTF-8 with its byte-order mark", u8("\xEF\xBB\xBF条码甲,2"), Comma, {{"条码甲", "2", 1}}},
        {"blank lines in the middle and at the end", u8("A,1\n\n \t \nB,2\n\n"), Comma,
         {{"A", "1", 1}, {"B", "2", 4}}},
        {"a repeated barcode is summed on its first line", u8("A,1\nB,2\nA,2.5\n A ,0.25"), Comma,
         {{"A", "3.75", 1}, {"B", "2", 2}}},
        {"2.5 stays 2.5 whatever the quantity mask", u8("A,2.5"), Comma, {{"A", "2.5", 1}}},
        {"signs, trailing zeros and further fields", u8("A,-3\nB,+2.50000,x,y"), Comma,
         {{"A", "-3", 1}, {"B", "2.5", 2}}},
        {"a bad quantity", u8("A,1\nB,abc\nC,3"), Comma, {}, 2, "第2行的数量“abc”不是合法的数字"},
        {"a missing quantity", u8("A,1\r\nB\r\n"), Comma, {}, 2, "缺少数量"},
        {"an empty quantity after the comma", u8("A,"), Comma, {}, 1, "不是合法的数字"},
        {"no barcode", u8(",5"), Comma, {}, 1, "第1行没有条码"},
        {"more decimals than can be kept", u8("A,1.00005"), Comma, {}, 1, "超过四位小数"},
        {"a quantity too large to keep", u8("A,100000000000000"), Comma, {}, 1, "不是合法的数字"},
        {"an empty file", u8(""), Comma, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DeviceRow> rows;
        try {
            inventory::MergeDeviceRows(rows, inventory::ParseDeviceFile(c.bytes, c.sep));
            EXPECT_EQ(c.errorLine, 0) << "no error";
        } catch (const DeviceFileError &e) {
            EXPECT_EQ(e.line(), c.errorLine);
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.errorHas))) << e.message().toStdString();
            continue;
        }
        ASSERT_EQ(rows.size(), c.rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].barcode, QString::fromUtf8(c.rows[i].barcode));
            EXPECT_EQ(rows[i].qty, db::Decimal4::fromString(QString::fromUtf8(c.rows[i].qty)));
            EXPECT_EQ(rows[i].line, c.rows[i].line);
        }
    }
}

TEST(DeviceFile, FilesReadOneAfterAnotherSumIntoTheRowsOfTheFirst)
{
    std::vector<DeviceRow> rows;
    inventory::MergeDeviceRows(rows, inventory::ParseDeviceFile("A,1\nB,2", Comma));
    inventory::MergeDeviceRows(rows, inventory::ParseDeviceFile("C\t4\nA\t0.0001", Tab));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].qty, db::Decimal4::fromString(u"1.0001"));
    EXPECT_EQ(rows[2].barcode, QStringLiteral("C"));

    // A sum beyond what a quantity holds is refused, not wrapped.
    std::vector<DeviceRow> big{{1, QStringLiteral("A"), db::Decimal4::max()}};
    EXPECT_THROW(inventory::MergeDeviceRows(big, {{2, QStringLiteral("A"), db::Decimal4::fromInt(1)}}),
                 std::overflow_error);
}

} // namespace
