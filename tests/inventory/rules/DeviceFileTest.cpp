// The counting device's files as one table of cases: separators, quotes, line ends, encodings,
// blank lines, exact quantities, repeated barcodes summed, and the lines that refuse a file.
#include "inventory/rules/DeviceFile.h"

#include <QBuffer>
#include <cstring>
#include <QStringEncoder>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using inventory::DeviceFileError;
using inventory::DeviceRow;
using inventory::DeviceSeparator;

namespace {

// Takes the literal as UTF-8 and gives its GBK bytes, so the cases stay readable in the source
// while the reader gets real GBK input.
QByteArray gbk(const char *utf8)
{
    QStringEncoder enc("GBK");
    return enc.encode(QString::fromUtf8(utf8));
}

// Keeps the bytes of the literal as they are. The length is found by the terminating zero, so a
// zero byte cannot be part of the text.
QByteArray u8(const char *utf8)
{
    return QByteArray(utf8);
}

// One expected row. The quantity is text so that it can be compared as an exact decimal, and the
// line is the one where the barcode first occurs.
struct Expect
{
    const char *barcode;        // "": a long one, not compared
    const char *qty;
    int line;
};

// Either rows or errorLine counts: with an errorLine other than 0 the file must be refused and the
// rows are not compared.
struct Case
{
    const char *what;
    QByteArray bytes;
    DeviceSeparator sep;
    std::vector<Expect> rows;   // after repeats are summed
    int errorLine = 0;          // the file is refused naming this line
    // A part of the message is enough. The default matches any message, so a refusal that was not
    // expected is caught by the line number instead.
    const char *errorHas = "";
};

const DeviceSeparator Comma = DeviceSeparator::Comma;
const DeviceSeparator Tab = DeviceSeparator::Tab;

// Every case is read twice, once from a device in blocks and once as a whole text, and the two
// must agree on the rows or on the refused line.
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
        // A line that ends inside a GBK character (a lead byte left over) must not take the first
        // byte of the next line: read on, 香蕉 would become "跋憬�".
        {"GBK lines ending inside a character, Chinese barcodes one after another",
         gbk("苹果,1,备注").chopped(1) + "\n" + gbk("香蕉,2\r\n橙子,3,") + "\xC6\r\n" + gbk("香蕉,1\n梨子,4"), Comma,
         {{"苹果", "1", 1}, {"香蕉", "3", 2}, {"橙子", "3", 3}, {"梨子", "4", 5}}},
        {"UTF-8", u8("条码甲,2"), Comma, {{"条码甲", "2", 1}}},
        {"UTF-8 with its byte-order mark", u8("\xEF\xBB\xBF条码甲,2"), Comma, {{"条码甲", "2", 1}}},
        {"UTF-8 at first, GBK further on: GBK throughout", u8("A,1\n") + gbk("条码甲,2\n") + u8("B,3\n") + gbk("条码乙,4"),
         Comma, {{"A", "1", 1}, {"条码甲", "2", 2}, {"B", "3", 3}, {"条码乙", "4", 4}}},
        {"CR LF split between blocks of the reading", QByteArray(65532, '\n') + "A,1\r\nB,2", Comma,
         {{"A", "1", 65533}, {"B", "2", 65534}}},
        {"a last line longer than a device writes", u8("A,1\n") + QByteArray(5000, 'x') + ",1", Comma, {}, 2,
         "第2行超过4096个字节"},
        {"a line of 5,000 bytes with its line end", u8("A,1\n") + QByteArray(4998, 'x') + ",1\nB,2", Comma, {}, 2,
         "第2行超过4096个字节"},
        {"a line of 60,000 bytes", u8("A,1\r\nB,2\r\n") + QByteArray(59998, 'x') + ",1\r\nC,3\r\n", Comma, {}, 3,
         "第3行超过4096个字节"},
        {"a long line across two blocks of the reading", QByteArray(63000, '\n') + QByteArray(4998, 'x') + ",1\n",
         Comma, {}, 63001, "第63001行超过4096个字节"},
        {"4,096 bytes is a line still", QByteArray(4094, 'x') + ",1\n" + QByteArray(4094, 'y') + ",1", Comma,
         {{"", "1", 1}, {"", "1", 2}}},
        {"blank lines in the middle and at the end", u8("A,1\n\n \t \nB,2\n\n"), Comma,
         {{"A", "1", 1}, {"B", "2", 4}}},
        {"a repeated barcode is summed on its first line", u8("A,1\nB,2\nA,2.5\n A ,0.25"), Comma,
         {{"A", "3.75", 1}, {"B", "2", 2}}},
        {"2.5 stays 2.5 whatever the quantity mask", u8("A,2.5"), Comma, {{"A", "2.5", 1}}},
        {"signs, trailing zeros and further fields", u8("A,-0\nB,+2.50000,x,y\nC,0"), Comma,
         {{"A", "0", 1}, {"B", "2.5", 2}, {"C", "0", 3}}},
        {"a count below zero", u8("A,1\nB,-3\nC,2"), Comma, {}, 2, "第2行的数量“-3”小于零"},
        {"the least count below zero", u8("A,-0.0001"), Comma, {}, 1, "第1行的数量“-0.0001”小于零"},
        {"a bad quantity", u8("A,1\nB,abc\nC,3"), Comma, {}, 2, "第2行的数量“abc”不是合法的数字"},
        {"a decimal comma in a tab file", u8("A\t1\nB\t1,5"), Tab, {}, 2, "第2行的数量“1,5”不是合法的数字"},
        {"a decimal comma quoted in a comma file", u8("A,\"0,5\""), Comma, {}, 1, "第1行的数量“0,5”不是合法的数字"},
        {"thousands separators in a tab file or in quotes", u8("A\t1,234.5\nB \"12,345\""), Tab,
         {{"A", "1234.5", 1}, {"B", "12345", 2}}},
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
        // Stays 0 when nothing is thrown, the same value that errorLine has for a file that is
        // taken.
        int refused = 0;
        try {
            // QBuffer needs an array that it may change, and the case is const, so it gets a copy
            // that outlives the buffer.
            QByteArray bytes = c.bytes;
            QBuffer in(&bytes);
            in.open(QIODevice::ReadOnly);
            inventory::ReadDeviceFile(in, c.sep, rows, 1000);
        } catch (const DeviceFileError &e) {
            refused = e.line();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.errorHas))) << e.message().toStdString();
        }
        EXPECT_EQ(refused, c.errorLine);
        // The whole-text reading agrees: the same rows, or the same line refused.
        std::vector<DeviceRow> whole;
        try {
            inventory::MergeDeviceRows(whole, inventory::ParseDeviceFile(c.bytes, c.sep));
            // Reached only when the parsing did not throw, so a case that should have been refused
            // fails here.
            EXPECT_EQ(c.errorLine, 0) << "the whole-text reading took the file";
        } catch (const DeviceFileError &e) {
            EXPECT_EQ(e.line(), c.errorLine);
        }
        if (c.errorLine != 0)
            continue;
        // The sizes are asserted before the loops, which index both lists with the same counter.
        ASSERT_EQ(whole.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(whole[i].barcode, rows[i].barcode);
        ASSERT_EQ(rows.size(), c.rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            // An empty expected barcode stands for the 4094-character ones; their quantity and
            // line are still compared.
            if (*c.rows[i].barcode) {
                EXPECT_EQ(rows[i].barcode, QString::fromUtf8(c.rows[i].barcode));
            }
            EXPECT_EQ(rows[i].qty, db::Decimal4::fromString(QString::fromUtf8(c.rows[i].qty)));
            EXPECT_EQ(rows[i].line, c.rows[i].line);
        }
    }
}

// By the time the second line proves the file to be GBK, the first has already passed as UTF-8.
// The expected result is therefore the first barcode as GBK reads its bytes, different from the
// text that was encoded, and a reader that kept its early UTF-8 row would fail.
TEST(DeviceFile, AFileThatTurnsOutNotToBeUtf8IsReadAsGbkThroughout)
{
    // The first line is valid UTF-8, the second only GBK: the file is GBK, as a reading of the
    // whole text decides.
    QByteArray bytes = u8("条码甲,2\n") + gbk("条码乙,4");
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    std::vector<DeviceRow> rows;
    EXPECT_EQ(inventory::ReadDeviceFile(in, Comma, rows, 1000), 2);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].barcode, inventory::ParseDeviceFile(bytes, Comma)[0].barcode);
    EXPECT_NE(rows[0].barcode, QStringLiteral("条码甲"));
    EXPECT_EQ(rows[1].barcode, QStringLiteral("条码乙"));
}

// Each file may have its own separator. The barcode A occurs in both and becomes 1 + 0.0001 =
// 1.0001 in its old place, while the new C is added at the end.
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
    // The largest quantity plus 1 cannot be held. The exception is the standard overflow_error.
    EXPECT_THROW(inventory::MergeDeviceRows(big, {{2, QStringLiteral("A"), db::Decimal4::fromInt(1)}}),
                 std::overflow_error);
}

} // namespace

namespace {

// A device of any length: "X<n>,1" lines made as they are read, never held whole.
class GeneratedFile : public QIODevice
{
public:
    // The device opens itself, so a test can hand it to the reader straight away.
    GeneratedFile(qint64 size, int distinct) : m_size(size), m_distinct(distinct) { open(ReadOnly); }
    qint64 size() const override { return m_size; }
    // Declared sequential, so the reader has to manage without seeking back, although size() tells
    // the full length.
    bool isSequential() const override { return true; }
    // Counts the bytes handed out, including those that QIODevice has buffered ahead, which is why
    // the limits in the test leave room for blocks.
    qint64 served() const { return m_pos; }

protected:
    // Fills the request from the current line and makes the next one when it is used up. What does
    // not fit stays in m_line for the next call: with ten barcodes, a request for 7 bytes gets
    // "X0,1", its line end and "X1", and the following call goes on with ",1".
    qint64 readData(char *data, qint64 max) override
    {
        qint64 n = 0;
        while (n < max && m_pos < m_size) {
            if (m_line.isEmpty())
                m_line = "X" + QByteArray::number(m_next++ % m_distinct) + ",1\n";
            // The smallest of three limits: the room left in the request, the rest of the line and
            // the rest of the file. The last may cut the final line short.
            const qint64 take = std::min<qint64>({max - n, qint64(m_line.size()), m_size - m_pos});
            std::memcpy(data + n, m_line.constData(), size_t(take));
            m_line.remove(0, int(take));
            n += take;
            m_pos += take;
        }
        return n;
    }
    // QIODevice requires this method; -1 reports that writing is not possible.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 m_size;
    int m_distinct;
    qint64 m_pos = 0;
    // Number of the next line. Its remainder by m_distinct makes the barcode, so barcodes repeat
    // after m_distinct lines.
    qint64 m_next = 0;
    // The part of the current line that has not been handed out yet.
    QByteArray m_line;
};

} // namespace

// Two limits are tested apart: distinct barcodes run into the row limit long before the size
// matters, and ten repeated ones never reach it, so that only the size can stop the reading.
TEST(DeviceFile, LargeFilesAreRefusedWhileBeingRead)
{
    // 128 MB of distinct barcodes: refused at the 1001st barcode, after a few kilobytes.
    GeneratedFile many(128ll << 20, 1 << 30);
    std::vector<DeviceRow> rows{{1, QStringLiteral("OLD"), db::Decimal4::fromInt(1)}};
    try {
        inventory::ReadDeviceFile(many, Comma, rows, 1000);
        ADD_FAILURE() << "read";
    } catch (const inventory::DeviceLimitError &e) {
        EXPECT_EQ(e.line(), 1000) << "the old row and 999 new ones fill the thousand";
        EXPECT_TRUE(e.message().contains("超过了单次导入最多1000条的限制")) << e.message().toStdString();
    }
    // The first thousand lines are under 7 KB; the bound leaves room for whole blocks read ahead.
    EXPECT_LT(many.served(), 256 * 1024);
    EXPECT_EQ(rows.size(), 1u) << "nothing of a refused file is kept";

    // 128 MB of the same ten barcodes: refused by size after its first megabytes.
    GeneratedFile repeated(128ll << 20, 10);
    try {
        inventory::ReadDeviceFile(repeated, Comma, rows, 1000);
        ADD_FAILURE() << "read";
    } catch (const DeviceFileError &e) {
        EXPECT_TRUE(e.message().contains("文件超过8 MB")) << e.message().toStdString();
    }
    // The reading may go past the size limit by 64 KB at most.
    EXPECT_LE(repeated.served(), inventory::kMaxDeviceFileBytes + 64 * 1024);
    // Ten barcodes had been read when the file was refused, and none of them may have reached the
    // caller's rows.
    EXPECT_EQ(rows.size(), 1u);
}
