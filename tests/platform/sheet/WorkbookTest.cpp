// The sheet readers as a table of cases: the same cells read from .xls and .xlsx (shared and
// inline strings), goods lists saved as .xls by LibreOffice read cell for cell, the corners of the
// XML a package may hold, shared strings cut between records, files that must be refused with a
// clear message, and files built to exhaust memory (a zip bomb, huge ranges) refused within it.
#include "SheetFiles.h"
#include "XlsCraft.h"

#include "platform/sheet/Workbook.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <functional>
#include <vector>

using namespace sheettest;
using sheet::CellType;

namespace {

// One expected cell. The row is the number shown in the sheet and the column counts from 0, so {5,
// 1} is B5.
struct Expect
{
    int row;        // sheet row number
    int column;     // from 0
    CellType type;
    QString text;   // Cell::toString()
};

// Gives a failed comparison a readable type name instead of the enumerator's number.
const char *typeName(CellType t)
{
    // There is no default label, so a compiler that checks switches can point out an enumerator
    // added later.
    switch (t) {
    case CellType::Empty: return "Empty";
    case CellType::Text: return "Text";
    case CellType::Number: return "Number";
    case CellType::Date: return "Date";
    case CellType::Boolean: return "Boolean";
    case CellType::Error: return "Error";
    }
    return "?";
}

// Finds a row by its number, not by its position, because empty rows are not stored: in the common
// test sheet, row 5 is the fourth entry. A missing row gives an empty cell, so a case can expect
// Empty there as well.
const sheet::Cell &cellAt(const sheet::Sheet &s, int rowNumber, int column)
{
    // Static because a reference to it is returned.
    static const sheet::Cell empty;
    for (const sheet::Row &r : s.rows)
        if (r.number == rowNumber)
            return r.cell(column);
    return empty;
}

// Compares type and text with EXPECT, so one wrong cell does not hide the others; `what` tells
// which file the failure belongs to.
void expectCells(const sheet::Sheet &s, const std::vector<Expect> &cases, const std::string &what)
{
    for (const Expect &e : cases) {
        const sheet::Cell &c = cellAt(s, e.row, e.column);
        // One side is a std::string so that the characters are compared and not two pointers.
        EXPECT_EQ(typeName(c.type), std::string(typeName(e.type)))
            << what << " row " << e.row << " column " << e.column << " text " << c.toString().toStdString();
        EXPECT_EQ(c.toString(), e.text) << what << " row " << e.row << " column " << e.column;
    }
}

// Opens and reads in one go. A sheet::Error from either step reaches the caller, so the refusal
// tests need not know which of the two refuses a file.
sheet::Sheet readFirst(const QString &path, const sheet::Limits &limits = {})
{
    auto book = sheet::Workbook::open(path, limits);
    return book->readSheet(0);
}

// The same cells in the three writers' forms.
bool writeCellsXlsx(const QString &path, bool inlineStrings)
{
    lxw_workbook_options opt{};
    // In constant memory mode libxlsxwriter writes strings into the cells instead of a shared
    // table. It also flushes a row as soon as a later one is begun, so the writes below have to
    // stay in row order.
    opt.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
    lxw_workbook *wb = workbook_new_opt(QFile::encodeName(path).constData(), &opt);
    lxw_worksheet *ws = workbook_add_worksheet(wb, "数据");
    workbook_add_worksheet(wb, "第二");
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format *dateTime = workbook_add_format(wb);
    format_set_num_format(dateTime, "yyyy-mm-dd hh:mm:ss");
    // The null heading leaves F1 unwritten: a gap inside a row, which must read as Empty while the
    // column after it keeps its place.
    const char *head[] = {"编码", "名称", "价格", "日期", "标志", nullptr, "条码"};
    for (int c = 0; c < 7; ++c)
        if (head[c])
            worksheet_write_string(ws, 0, lxw_col_t(c), head[c], nullptr);
    // The same day at midnight and at 14:30: the first is expected as a bare date, the second with
    // its time.
    lxw_datetime d1{2024, 3, 5, 0, 0, 0};
    lxw_datetime d2{2024, 3, 5, 14, 30, 0};
    worksheet_write_string(ws, 1, 0, "S001", nullptr);
    worksheet_write_string(ws, 1, 1, " 苹果 ", nullptr);
    worksheet_write_number(ws, 1, 2, 12.5, nullptr);
    // A date is stored as a plain number, and its format alone marks it as a date.
    worksheet_write_datetime(ws, 1, 3, &d1, date);
    worksheet_write_boolean(ws, 1, 4, 1, nullptr);
    worksheet_write_number(ws, 1, 6, 6901234567890.0, nullptr);
    worksheet_write_number(ws, 2, 0, 1001, nullptr);
    // Text made of digits has to stay text; as a number, 00123 would lose its zeros.
    worksheet_write_string(ws, 2, 1, "00123", nullptr);
    worksheet_write_number(ws, 2, 2, 3, nullptr);
    worksheet_write_datetime(ws, 2, 3, &d2, dateTime);
    worksheet_write_boolean(ws, 2, 4, 0, nullptr);
    worksheet_write_string(ws, 2, 6, "6901234567890123", nullptr);
    // Row index 4 is sheet row 5. Index 3 is skipped so that the sheet has a row that is not
    // stored.
    worksheet_write_string(ws, 4, 0, "末行", nullptr);
    // The sum is 0.30000000000000004 as a double, and the expected text is 0.3.
    worksheet_write_number(ws, 4, 1, 0.1 + 0.2, nullptr);
    worksheet_write_number(ws, 4, 2, -7.25, nullptr);
    return workbook_close(wb) == LXW_NO_ERROR;
}

// The cells of writeCellsXlsx() again, through xlwt. One table of expectations checks both
// writers, so a cell changed here must be changed there too.
bool writeCellsXls(const QString &path)
{
    return writeXls(path, QStringLiteral(R"(
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('数据')
wb.add_sheet('第二')
d = xlwt.easyxf(num_format_str='yyyy-mm-dd')
dt = xlwt.easyxf(num_format_str='yyyy-mm-dd hh:mm:ss')
for c, h in enumerate(['编码', '名称', '价格', '日期', '标志', None, '条码']):
    if h: ws.write(0, c, h)
ws.write(1, 0, 'S001'); ws.write(1, 1, ' 苹果 '); ws.write(1, 2, 12.5)
ws.write(1, 3, datetime.date(2024, 3, 5), d); ws.write(1, 4, True); ws.write(1, 6, 6901234567890)
ws.write(2, 0, 1001); ws.write(2, 1, '00123'); ws.write(2, 2, 3)
ws.write(2, 3, datetime.datetime(2024, 3, 5, 14, 30), dt); ws.write(2, 4, False)
ws.write(2, 6, '6901234567890123')
ws.write(4, 0, '末行'); ws.write(4, 1, 0.1 + 0.2); ws.write(4, 2, -7.25)
wb.save(path)
)"));
}

// Returns a part of a zip unpacked, or nothing when the file or the part is missing; a caller
// looking for some text in it then fails as it should.
QByteArray partOf(const QString &zipPath, const char *name)
{
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &err);
    if (!z)
        return {};
    QByteArray out;
    if (zip_file_t *f = zip_fopen(z, name, 0)) {
        char buf[4096];
        zip_int64_t n;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0)
            out.append(buf, int(n));
        zip_fclose(f);
    }
    // The archive was opened for reading, so it is dropped without writing anything.
    zip_discard(z);
    return out;
}

} // namespace

// Gives each test its own temporary directory, removed with the fixture, so that file names may
// repeat between tests. file() only forms a path in it and creates nothing.
class WorkbookTest : public ::testing::Test
{
protected:
    QString file(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(WorkbookTest, SameCellsFromXlsAndXlsx)
{
    struct Format
    {
        const char *what;
        QString name;
        std::function<bool(const QString &)> write;
        bool booleansAsNumbers;   // freexl has no boolean type: .xls booleans read as 1 and 0
    };
    // The two xlsx forms differ just in the flag passed to the writer, so a difference in their
    // cells points to the way strings are read.
    const std::vector<Format> formats = {
        {"xls", "cells.xls", &writeCellsXls, true},
        {"xlsx shared strings", "shared.xlsx", [](const QString &p) { return writeCellsXlsx(p, false); }, false},
        {"xlsx inline strings", "inline.xlsx", [](const QString &p) { return writeCellsXlsx(p, true); }, false},
    };
    for (const Format &f : formats) {
        const QString path = file(f.name);
        ASSERT_TRUE(f.write(path)) << f.what;
        auto book = sheet::Workbook::open(path);
        EXPECT_EQ(book->sheetNames(), QStringList({"数据", "第二"})) << f.what;
        const sheet::Sheet s = book->readSheet(QStringLiteral("数据"));
        EXPECT_EQ(s.name, "数据");
        std::vector<int> numbers;
        for (const auto &r : s.rows)
            numbers.push_back(r.number);
        EXPECT_EQ(numbers, std::vector<int>({1, 2, 3, 5})) << f.what << ": the empty row 4 is not stored";
        EXPECT_EQ(s.columnCount(), 7) << f.what;
        // The boolean column is the one place where the formats are expected to differ: TRUE from
        // .xlsx is the number 1 from .xls.
        const CellType boolType = f.booleansAsNumbers ? CellType::Number : CellType::Boolean;
        expectCells(s,
                    {
                        {1, 0, CellType::Text, "编码"},
                        {1, 5, CellType::Empty, ""},
                        {2, 0, CellType::Text, "S001"},
                        {2, 1, CellType::Text, " 苹果 "},
                        {2, 2, CellType::Number, "12.5"},
                        {2, 3, CellType::Date, "2024-03-05"},
                        {2, 4, boolType, f.booleansAsNumbers ? "1" : "TRUE"},
                        {2, 5, CellType::Empty, ""},
                        {2, 6, CellType::Number, "6901234567890"},
                        {3, 0, CellType::Number, "1001"},
                        {3, 1, CellType::Text, "00123"},
                        {3, 2, CellType::Number, "3"},
                        {3, 3, CellType::Date, "2024-03-05 14:30:00"},
                        {3, 4, boolType, f.booleansAsNumbers ? "0" : "FALSE"},
                        {3, 6, CellType::Text, "6901234567890123"},
                        {4, 0, CellType::Empty, ""},
                        {5, 0, CellType::Text, "末行"},
                        {5, 1, CellType::Number, "0.3"},
                        {5, 2, CellType::Number, "-7.25"},
                    },
                    f.what);
        // Checks the date value itself too, since the text above could be right while the time was
        // lost.
        EXPECT_EQ(cellAt(s, 3, 3).dateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 30))) << f.what;
        EXPECT_TRUE(book->readSheet(1).rows.empty()) << f.what;
    }
    // The two xlsx forms really differ where they claim to.
    EXPECT_TRUE(partOf(file("inline.xlsx"), "xl/worksheets/sheet1.xml").contains("inlineStr"));
    // In a cell, t="s" marks an index into the shared strings. Without these two checks, a change
    // in the writer could turn both files into the same form unnoticed.
    EXPECT_TRUE(partOf(file("shared.xlsx"), "xl/worksheets/sheet1.xml").contains("t=\"s\""));
}

TEST_F(WorkbookTest, PackageCornersOfTheXml)
{
    // Rich text with a phonetic run, escapes, formula strings, errors, ISO dates, a custom date
    // format in the 1904 system, cells and rows without references, exponents.
    const QByteArray shared =
        "<si><t>甲</t></si>"
        "<si><r><rPr><b/></rPr><t xml:space=\"preserve\">乙 </t></r><r><t>丙</t></r>"
        "<rPh sb=\"0\" eb=\"1\"><t>YI</t></rPh></si>"
        "<si><t>a_x000D_b</t></si>";
    // The third row and its cells have no reference: the row follows row 2 and is number 3, and
    // its cells take columns 0 and 1. H2 has a style but no value and must read as Empty, not as a
    // date. XFD is the last column: 24 * 676 + 6 * 26 + 4 = 16384, index 16383.
    const QByteArray data =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"C1\" t=\"s\"><v>2</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>内联</t></is></c>"
        "<c r=\"B2\" t=\"str\"><f>A1&amp;\"x\"</f><v>甲x</v></c>"
        "<c r=\"C2\" t=\"e\"><v>#N/A</v></c>"
        "<c r=\"D2\" t=\"d\"><v>2023-12-31T08:00:00</v></c>"
        "<c r=\"E2\" s=\"1\"><v>0</v></c>"
        "<c r=\"F2\" s=\"2\"><v>1.5E+3</v></c>"
        "<c r=\"G2\"><v>1E-5</v></c>"
        "<c r=\"H2\" s=\"1\"/></row>"
        "<row><c><v>7</v></c><c t=\"b\"><v>1</v></c></row>"
        "<row r=\"9\"><c r=\"XFD9\"><v>1.2345678901234567E+19</v></c></row>";
    // The first format is a date in spite of its quoted characters and locale prefix. The second
    // has the letters of "day" in quotes, where they are plain text, so it must stay a number
    // format.
    const QByteArray numFmts = "<numFmt numFmtId=\"164\" formatCode=\"[$-804]yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
                               "<numFmt numFmtId=\"165\" formatCode=\"&quot;day&quot; 0.00\"/>";
    // A cell's s attribute counts in this list from 0: s="1" leads to format 164 and s="2" to 165.
    // So E2 is a date and F2 the number 1500.
    const QByteArray xfs = "<xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/>";
    const QString path = file("corners.xlsx");
    // With the 1904 system, day 0 is 1904-01-01, which is what E2 must read as.
    ASSERT_TRUE(writeZip(path, package(data, shared, numFmts, xfs, "<workbookPr date1904=\"1\"/>")));
    const sheet::Sheet s = readFirst(path);
    // The second shared string joins its two runs, keeps the space between them and leaves out the
    // phonetic YI; _x000D_ in the third stands for a carriage return. The last number keeps 15
    // significant digits and is written without an exponent.
    expectCells(s,
                {
                    {1, 0, CellType::Text, "甲"},
                    {1, 1, CellType::Text, "乙 丙"},
                    {1, 2, CellType::Text, "a\rb"},
                    {2, 0, CellType::Text, "内联"},
                    {2, 1, CellType::Text, "甲x"},
                    {2, 2, CellType::Error, "#N/A"},
                    {2, 3, CellType::Date, "2023-12-31 08:00:00"},
                    {2, 4, CellType::Date, "1904-01-01"},
                    {2, 5, CellType::Number, "1500"},
                    {2, 6, CellType::Number, "0.00001"},
                    {2, 7, CellType::Empty, ""},
                    {3, 0, CellType::Number, "7"},
                    {3, 1, CellType::Boolean, "TRUE"},
                    {9, 16383, CellType::Number, "12345678901234600000"},
                },
                "corners");
    // Rows 1, 2, 3 and 9; the gap before row 9 takes no entries.
    EXPECT_EQ(s.rows.size(), 4u);
}

TEST_F(WorkbookTest, PartsLargerThanOneReadStreamWhole)
{
    // Shared strings and a sheet of several hundred kilobytes arrive in many reads.
    const QString path = file("large.xlsx");
    lxw_workbook *wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "大");
    // Adding a quarter is exact in binary, so the text of each number must end in .25 with nothing
    // after it.
    for (int r = 0; r < 5000; ++r) {
        worksheet_write_string(ws, lxw_row_t(r), 0, QStringLiteral("编码%1").arg(r).toUtf8().constData(), nullptr);
        worksheet_write_number(ws, lxw_row_t(r), 1, r + 0.25, nullptr);
    }
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    // Makes sure that the file is as large as the test needs; with a small string table the reads
    // below would prove nothing.
    ASSERT_GT(partOf(path, "xl/sharedStrings.xml").size(), 64 * 1024);
    const sheet::Sheet s = readFirst(path);
    ASSERT_EQ(s.rows.size(), 5000u);
    // The first two rows, one in the middle and the last: a piece lost or doubled between two
    // reads would shift the strings after it.
    for (int r : {0, 1, 2047, 4999}) {
        EXPECT_EQ(s.rows[size_t(r)].cell(0).toString(), QStringLiteral("编码%1").arg(r));
        EXPECT_EQ(s.rows[size_t(r)].cell(1).toString(), QString::number(r) + ".25");
    }
}

TEST_F(WorkbookTest, NumberText)
{
    // Large numbers are rounded to 15 significant digits, as 1.2345678901234567e18 becomes
    // 1234567890123460000, yet the whole number 9007199254740992 (2 to the 53rd) keeps its 16
    // digits. Minus zero loses its sign, and small numbers are written without an exponent.
    const std::vector<std::pair<double, QString>> cases = {
        {0, "0"}, {-0.0, "0"}, {1001, "1001"}, {12.5, "12.5"}, {0.1 + 0.2, "0.3"},
        {-7.25, "-7.25"}, {6901234567890, "6901234567890"}, {9007199254740992.0, "9007199254740992"},
        {1.2345678901234567e18, "1234567890123460000"}, {1e-5, "0.00001"}, {123456.789, "123456.789"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sheet::Workbook::numberText(c.first), c.second) << c.first;
}

TEST_F(WorkbookTest, DamagedFilesAreRefusedClearly)
{
    // The cut cases below take half of these files, so both must exist before the loop starts.
    ASSERT_TRUE(writeCellsXlsx(file("good.xlsx"), false));
    ASSERT_TRUE(writeCellsXls(file("good.xls")));
    // Keeps the first half of a file. A zip has its directory at the end, so the cut .xlsx loses
    // it.
    const auto cut = [&](const QString &from, const QString &to) {
        QFile in(file(from));
        in.open(QIODevice::ReadOnly);
        const QByteArray b = in.readAll();
        QFile out(file(to));
        out.open(QIODevice::WriteOnly);
        out.write(b.left(b.size() / 2));
    };
    // Writes any bytes under a workbook's name, for files that are no workbook at all.
    const auto text = [&](const QString &name, const QByteArray &content) {
        QFile out(file(name));
        out.open(QIODevice::WriteOnly);
        out.write(content);
    };
    // Packs a sheet body, and shared strings if given, into an otherwise sound package, so the
    // fault in the body is the reason for the refusal.
    const auto pkg = [&](const QString &name, const QByteArray &data, const QByteArray &shared = {}) {
        writeZip(file(name), package(data, shared));
    };
    struct Case
    {
        const char *what;
        std::function<void()> make;
        QString name;
        QString message;   // contained in the error
    };
    // The missing file has an empty make step, and the null body of "no worksheet part" makes
    // package() leave that part out. The numbers lie just outside what is allowed: index 5 in a
    // table of one string, row 0 in A0, and row 1048577 where 1048576 is the last.
    const std::vector<Case> cases = {
        {"truncated xlsx", [&] { cut("good.xlsx", "cut.xlsx"); }, "cut.xlsx", "文件已损坏或不是有效的EXCEL文件"},
        {"truncated xls", [&] { cut("good.xls", "cut.xls"); }, "cut.xls", "文件已损坏或不是有效的EXCEL文件"},
        {"empty file", [&] { text("empty.xls", ""); }, "empty.xls", "文件是空的"},
        {"text named xlsx", [&] { text("note.xlsx", "编码,名称\n1,2\n"); }, "note.xlsx", "不是EXCEL文件"},
        {"missing file", [] {}, "nothing.xls", "无法打开文件"},
        {"no worksheet part", [&] { writeZip(file("nosheet.xlsx"), package(QByteArray())); }, "nosheet.xlsx", "缺少"},
        {"shared string out of range", [&] { pkg("sst.xlsx", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row>", "<si><t>a</t></si>"); },
         "sst.xlsx", "共享字符串"},
        {"bad reference", [&] { pkg("ref.xlsx", "<row r=\"1\"><c r=\"A0\"><v>1</v></c></row>"); }, "ref.xlsx", "单元格地址"},
        {"row past the sheet", [&] { pkg("row.xlsx", "<row r=\"1048577\"><c><v>1</v></c></row>"); }, "row.xlsx", "行号"},
        {"bad number", [&] { pkg("num.xlsx", "<row r=\"1\"><c r=\"A1\"><v>abc</v></c></row>"); }, "num.xlsx", "数值"},
        {"broken xml", [&] { pkg("xml.xlsx", "<row r=\"1\"><c r=\"A1\"><v>1</v></row>"); }, "xml.xlsx", "文件已损坏"},
    };
    for (const Case &c : cases) {
        c.make();
        try {
            readFirst(file(c.name));
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test by itself.
            ADD_FAILURE() << c.what << ": read without error";
        } catch (const sheet::Error &e) {
            EXPECT_TRUE(e.message().contains(c.message)) << c.what << ": " << e.message().toStdString();
        }
    }
}

TEST_F(WorkbookTest, ARowNumberOutsideTheSheetIsNamedAsANumberOrAsTooLarge)
{
    // A 1 and 999 zeros: far beyond any built-in integer type, so the size of the number can't be
    // judged by simply converting it.
    const QByteArray thousandDigits = "1" + QByteArray(999, '0');
    struct Case
    {
        const char *what;
        QByteArray rows;
        QString message;   // the whole refusal
    };
    const QString head = QStringLiteral("文件已损坏或不是有效的EXCEL文件：xl/worksheets/sheet1.xml 的");
    // A number that can be held is named in the message, and one of a thousand digits is only
    // called too large or too small. The case with leading zeros shows that the length of the text
    // does not decide: its value is just 2000000. Text that is not a number is quoted in a
    // shortened form, so it can't flood the message.
    const std::vector<Case> cases = {
        // The row after the last one has no number of its own: it is named by the one it follows.
        {"unnumbered row past the last", "<row r=\"1048576\"><c><v>1</v></c></row><row><c><v>2</v></c></row>",
         head + QStringLiteral("行号 1048577 过大（工作表最多 1048576 行）")},
        {"row past the last", "<row r=\"1048577\"><c><v>1</v></c></row>",
         head + QStringLiteral("行号 1048577 过大（工作表最多 1048576 行）")},
        {"a thousand digits", "<row r=\"" + thousandDigits + "\"><c><v>1</v></c></row>",
         head + QStringLiteral("行号过大（工作表最多 1048576 行）")},
        {"leading zeros", "<row r=\"000000000000000000000002000000\"><c><v>1</v></c></row>",
         head + QStringLiteral("行号 2000000 过大（工作表最多 1048576 行）")},
        {"row 0", "<row r=\"0\"><c><v>1</v></c></row>", head + QStringLiteral("行号 0 过小（行号从 1 开始）")},
        {"negative", "<row r=\"-3\"><c><v>1</v></c></row>", head + QStringLiteral("行号 -3 过小（行号从 1 开始）")},
        {"negative, a thousand digits", "<row r=\"-" + thousandDigits + "\"><c><v>1</v></c></row>",
         head + QStringLiteral("行号过小（行号从 1 开始）")},
        {"not a number", "<row r=\"x" + thousandDigits + "\"><c><v>1</v></c></row>",
         head + QStringLiteral("行号“x1000000000000000000…”不是数字")},
    };
    for (const Case &c : cases) {
        // The same file name serves for each case; writing a zip replaces the file left by the one
        // before.
        writeZip(file("rows.xlsx"), package(c.rows));
        try {
            readFirst(file("rows.xlsx"));
            ADD_FAILURE() << c.what << ": read without error";
        } catch (const sheet::Error &e) {
            // The whole message is compared here, because the wording for each kind of number is
            // what this test is about.
            EXPECT_EQ(e.message(), c.message) << c.what;
        }
    }
}

TEST_F(WorkbookTest, ZipBombIsRefusedWithinItsLimit)
{
    // 600 MB of cell-free padding inside the sheet: a few hundred kilobytes on disk.
    const QByteArray head = "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/"
                            "spreadsheetml/2006/main\"><sheetData>";
    auto parts = package({});
    // Makes room for the generated part, which must be the one sheet in the package.
    parts.erase(std::remove_if(parts.begin(), parts.end(),
                               [](const auto &p) { return p.first == "xl/worksheets/sheet1.xml"; }),
                parts.end());
    const qint64 size = 600ll * 1024 * 1024;
    // One chunk of 1 MiB is used again and again, so writing the 600 MiB part never needs more
    // than a little of it in memory.
    const QByteArray pad(1 << 20, ' ');
    // The first call, at offset 0, gives the XML head and later calls give spaces. The sheet is
    // never closed, so the reader has to stop at its size limit and not at the end of the XML.
    ASSERT_TRUE(writeZipWithGenerated(file("bomb.xlsx"), parts, "xl/worksheets/sheet1.xml", size,
                                      [&](qint64 at) { return at == 0 ? head : pad; }));
    EXPECT_LT(QFileInfo(file("bomb.xlsx")).size(), 4 * 1024 * 1024);

    // Reset after the file is written: an older and higher peak would hide what the read itself
    // uses.
    resetPeakMemory();
    const long before = peakMemoryKb();
    try {
        readFirst(file("bomb.xlsx"));
        ADD_FAILURE() << "the bomb was read";
    } catch (const sheet::Error &e) {
        EXPECT_TRUE(e.message().contains("超过")) << e.message().toStdString();
    }
    // Peaks are in kB, so this allows 64 MiB of growth, about a tenth of the unpacked part.
    EXPECT_LT(peakMemoryKb() - before, 64 * 1024);
}

TEST_F(WorkbookTest, HugeRangesAreRefusedWithinMemory)
{
    // xlsx: a declared dimension means nothing, one far cell is one row ...
    ASSERT_TRUE(writeZip(file("far.xlsx"),
                         package("<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>")));
    // A lone cell in the last row and column must cost one row, not the million rows above it.
    const sheet::Sheet far = readFirst(file("far.xlsx"));
    ASSERT_EQ(far.rows.size(), 1u);
    EXPECT_EQ(far.rows[0].number, 1048576);
    EXPECT_EQ(far.rows[0].cell(16383).toString(), "1");

    // ... but rows of far cells stop at the cell limit.
    QByteArray rows;
    // Both %1 markers take the row number, so row 3 holds the cell XFD3. If each row is filled up
    // to its last cell, 200 rows come to 200 * 16384 = 3,276,800 cells.
    for (int r = 1; r <= 200; ++r)
        rows += QStringLiteral("<row r=\"%1\"><c r=\"XFD%1\"><v>1</v></c></row>").arg(r).toLatin1();
    ASSERT_TRUE(writeZip(file("wide.xlsx"), package(rows)));
    resetPeakMemory();
    long before = peakMemoryKb();
    try {
        readFirst(file("wide.xlsx"));
        ADD_FAILURE() << "200 rows of 16384 cells were read";
    } catch (const sheet::Error &e) {
        EXPECT_TRUE(e.message().contains("单元格太多")) << e.message().toStdString();
    }
    EXPECT_LT(peakMemoryKb() - before, 200 * 1024);

    // xls: eight sheets that each declare 65536 x 256 cells would need 2 GB in the library; the
    // file is refused before the library loads it.
    ASSERT_TRUE(writeXls(file("range.xls"), QStringLiteral(R"(
wb = xlwt.Workbook()
for i in range(8):
    ws = wb.add_sheet('S%d' % i)
    ws.write(0, 0, 'a')
    ws.write(65535, 255, 'z')
wb.save(path)
)")));
    // xlwt ran in a child process, and the peak is that of this process alone, so making the file
    // does not count.
    resetPeakMemory();
    before = peakMemoryKb();
    try {
        // Nothing is read here: the refusal must come from opening the file.
        sheet::Workbook::open(file("range.xls"));
        ADD_FAILURE() << "the declared ranges were loaded";
    } catch (const sheet::Error &e) {
        EXPECT_TRUE(e.message().contains("范围太大")) << e.message().toStdString();
    }
    // 8 * 65536 * 256 is about 134 million cells, so a limit of 64 MiB would be broken long before
    // such ranges were laid out.
    EXPECT_LT(peakMemoryKb() - before, 64 * 1024);
}

namespace {

// The package without its sheet part, for a sheet made on the fly.
std::vector<std::pair<QString, QByteArray>> packageWithoutSheet(const QByteArray &shared = {},
                                                                const QByteArray &numFmts = {},
                                                                const QByteArray &xfs = {})
{
    // The null body is what makes package() leave the worksheet part out.
    auto parts = package(QByteArray(), shared, numFmts, xfs);
    return parts;
}

// The head of a generated sheet, left open at <sheetData>; the chunks that follow continue from
// there.
const QByteArray kSheetHead = "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/"
                              "spreadsheetml/2006/main\"><sheetData>";

// The error of reading the first sheet; fails the test when the read passes.
QString refusal(const QString &path, const sheet::Limits &limits = {})
{
    try {
        readFirst(path, limits);
        ADD_FAILURE() << path.toStdString() << ": read without error";
    } catch (const sheet::Error &e) {
        return e.message();
    }
    // Reached after an unexpected success. The empty text then fails the caller's search for a
    // message as well.
    return {};
}

} // namespace

TEST_F(WorkbookTest, HostileXlsxIsRefusedWithinMemory)
{
    // Each file stays within the part-size limit; each used to crash the program, or take minutes
    // or gigabytes.
    const auto nested = [](int n) {
        // Opening tags with no closing ones. The elements are 3 bytes long, so n of them take 3 *
        // n bytes.
        QByteArray b;
        b.reserve(n * 7);
        for (int i = 0; i < n; ++i)
            b += "<a>";
        return b;
    };
    // The </t> that follows does not match the open elements, so the reader must give up at its
    // depth limit before it gets that far.
    const QByteArray deepText = "<si><t>" + nested(100000) + "</t></si>";
    // The attribute names differ (a0, a1, a2 and so on), because a repeated name would already be
    // an XML error and the count would not be tested.
    const QByteArray oneAttributeMany = [] {
        QByteArray b = "<row r=\"1\"><c r=\"A1\"";
        for (int i = 0; i < 200000; ++i)
            b += " a" + QByteArray::number(i) + "=\"\"";
        return b + "><v>1</v></c></row>";
    }();
    struct Case
    {
        const char *what;
        std::function<bool(const QString &)> write;
        QString message;   // contained in the error
    };
    const std::vector<Case> cases = {
        {"100,000 nested elements in a shared string",
         [&](const QString &p) {
             return writeZip(p, package("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", deepText));
         },
         "嵌套超过"},
        {"100,000 nested elements in an inline string",
         [&](const QString &p) {
             return writeZip(p, package("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + nested(100000) +
                                        "</t></is></c></row>"));
         },
         "嵌套超过"},
        {"40 million unclosed elements",
         [&](const QString &p) {
             // 262,144 elements of 3 bytes in a chunk; the part of 120,000,000 bytes therefore
             // holds about 40 million of them.
             const QByteArray chunk = nested(1 << 18);
             return writeZipWithGenerated(p, packageWithoutSheet(), "xl/worksheets/sheet1.xml", 120'000'000,
                                          [&](qint64 at) { return at == 0 ? kSheetHead : chunk; });
         },
         "嵌套超过"},
        {"200,000 attributes on one cell", [&](const QString &p) { return writeZip(p, package(oneAttributeMany)); },
         "属性太多"},
        {"a run of 2 MB of text",
         [&](const QString &p) {
             // This is a single run of text, unlike the next case, where two runs of 20,000
             // characters are each below 32767 and just their sum is too long. The limit has to
             // apply to the joined string.
             return writeZip(p, package("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" +
                                        QByteArray(2 << 20, 'x') + "</t></is></c></row>"));
         },
         "文字过长"},
        {"a text of 40,000 characters",
         [&](const QString &p) {
             return writeZip(p, package("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>",
                                        "<si><r><t>" + QByteArray(20000, 'x') + "</t></r><r><t>" +
                                            QByteArray(20000, 'y') + "</t></r></si>"));
         },
         "32767"},
        {"a document type declaration",
         [&](const QString &p) {
             // The declaration goes into the workbook part, right after the XML header, where a
             // document type is allowed to stand.
             auto parts = package("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
             for (auto &part : parts)
                 if (part.first == "xl/workbook.xml")
                     part.second.replace("<?xml version=\"1.0\"?>",
                                         "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY e \"x\">]>");
             return writeZip(p, parts);
         },
         "文档类型定义"},
        {"a number format of 1 MB used by 20,000 styles",
         [&](const QString &p) {
             // If the 20,000 styles each kept a copy of the 1 MiB format, they would take about 20
             // GB.
             QByteArray xfs;
             for (int i = 0; i < 20000; ++i)
                 xfs += "<xf numFmtId=\"164\"/>";
             return writeZip(p, package("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c></row>", {},
                                        "<numFmt numFmtId=\"164\" formatCode=\"" + QByteArray(1 << 20, '0') + "\"/>", xfs));
         },
         "标记过长"},
        {"a number format of 2,000 characters",
         [&](const QString &p) {
             return writeZip(p, package("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", {},
                                        "<numFmt numFmtId=\"164\" formatCode=\"" + QByteArray(2000, '0') + "\"/>"));
         },
         "数字格式超过"},
        {"25 million empty shared strings",
         [&](const QString &p) {
             // The generated table begins with its own head, as the package's string part is taken
             // out below to give way to it.
             const QByteArray head = "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/"
                                     "spreadsheetml/2006/main\">";
             QByteArray chunk;
             // 65,536 elements of 5 bytes make up a chunk, and 125,000,000 bytes hold about 25
             // million of them.
             for (int i = 0; i < 65536; ++i)
                 chunk += "<si/>";
             auto parts = package("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
             parts.erase(std::remove_if(parts.begin(), parts.end(),
                                        [](const auto &x) { return x.first == "xl/sharedStrings.xml"; }),
                         parts.end());
             return writeZipWithGenerated(p, parts, "xl/sharedStrings.xml", 125'000'000,
                                          [&](qint64 at) { return at == 0 ? head : chunk; });
         },
         "共享字符串"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = file("hostile.xlsx");
        ASSERT_TRUE(c.write(path));
        // What is small on disk is large when unpacked; this check keeps the cases that way.
        EXPECT_LT(QFileInfo(path).size(), 2 * 1024 * 1024);
        // Taken after the file is made, because building the cases needs memory of its own.
        resetPeakMemory();
        const long before = peakMemoryKb();
        const QString message = refusal(path);
        EXPECT_TRUE(message.contains(c.message)) << message.toStdString();
        // 160 MiB of growth at most, for parts that unpack to as much as 125 MB and would take far
        // more as objects.
        EXPECT_LT(peakMemoryKb() - before, 160 * 1024);
    }
}

TEST_F(WorkbookTest, RowsInAnyOrderAreReadInLinearTime)
{
    // 300,000 rows written bottom-up used to be inserted one by one at the front.
    const int n = 300000;
    QByteArray rows;
    rows.reserve(n * 48);
    for (int r = n; r >= 1; --r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>" +
                QByteArray::number(r * 2) + "</v></c></row>";
    // Row 7 comes again with a second cell, and its first cell once more: the later one wins.
    rows += "<row r=\"7\"><c r=\"B7\"><v>70</v></c><c r=\"A7\"><v>77</v></c></row>";
    ASSERT_TRUE(writeZip(file("upside.xlsx"), package(rows)));
    std::vector<std::pair<qint64, qint64>> progress;
    // The book is kept instead of using readFirst(), because the progress function has to be set
    // between opening and reading.
    auto book = sheet::Workbook::open(file("upside.xlsx"));
    book->setProgress([&](qint64 done, qint64 total) { progress.emplace_back(done, total); });
    const sheet::Sheet s = book->readSheet(0);
    ASSERT_EQ(s.rows.size(), size_t(n));
    // The rows come in falling order in the file and must come out rising without gaps, so entry i
    // is row i + 1.
    for (size_t i = 0; i < s.rows.size(); ++i)
        ASSERT_EQ(s.rows[i].number, int(i) + 1);
    // Row 7 is entry 6. Its first cell was written as 14 and then again as 77, and B7 joins the
    // same row instead of making a second one.
    EXPECT_EQ(s.rows[6].cell(0).toString(), "77");
    EXPECT_EQ(s.rows[6].cell(1).toString(), "70");
    EXPECT_EQ(s.rows[n - 1].cell(0).toString(), QString::number(2 * n));
    ASSERT_GT(progress.size(), 10u) << "the read tells how far it is";
    // The last report must say that the work is complete, or a progress bar would stop short of
    // its end.
    EXPECT_EQ(progress.back().first, progress.back().second);

    // A progress that throws stops the read.
    struct Stop {};
    // Stop is not related to sheet::Error, so this also shows that the reader lets a foreign
    // exception through without turning it into a refusal.
    book->setProgress([](qint64, qint64) { throw Stop{}; });
    EXPECT_THROW(book->readSheet(0), Stop);
}

TEST_F(WorkbookTest, HandMadeXlsReadsAndEveryFaultIsRefusedBeforeTheLibrary)
{
    using namespace xlscraft;
    // Writes the bytes under a name in the test's directory and returns the path. The file is
    // closed on return, so the bytes are on disk when the caller opens it.
    const auto save = [&](const QString &name, const QByteArray &bytes) {
        QFile f(file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return file(name);
    };
    // A sound file of the same making first: what the cases below break is all that is wrong
    // with them.
    const QByteArray goodSheet = dimension(3, 3) + labelSst(0, 0, 1) + label(0, 1, "b1") + number(1, 0, 2.5) +
                                 rec(0x027E, u16(1) + u16(1) + u16(15) + u32((7u << 2) | 2)) +
                                 rec(0x00BD, u16(2) + u16(0) + u16(15) + u32((1u << 2) | 2) + u16(15) +
                                                 u32((2u << 2) | 2) + u16(1));
    const QByteArray goodSst = sst({"a0", "a1"});
    Book good{goodSst, {goodSheet}};
    // The records are joined into a workbook stream, the stream is laid out in sectors, and
    // bytes() gives the file. Cases can break any of these stages.
    const sheet::Sheet s = readFirst(save("good.xls", layout(stream(good)).bytes()));
    const QByteArray keep = qgetenv("LZ_KEEP_XLS_FIXTURES");   // for a check under a memory checker
    if (!keep.isEmpty())
        QFile::copy(file("good.xls"), QString::fromLocal8Bit(keep) + "/good.xls");
    // The packed whole numbers are (n << 2) | 2, so 7 is stored as 30 and must read back as 7. The
    // last row holds the values 1 and 2 in a single record, and its second cell must be 2.
    ASSERT_EQ(s.rows.size(), 3u);
    // The cell refers to string 1, so the table counts from 0.
    EXPECT_EQ(s.rows[0].cell(0).toString(), "a1");
    EXPECT_EQ(s.rows[0].cell(1).toString(), "b1");
    EXPECT_EQ(s.rows[1].cell(0).toString(), "2.5");
    EXPECT_EQ(s.rows[1].cell(1).toString(), "7");
    EXPECT_EQ(s.rows[2].cell(1).toString(), "2");

    struct Case
    {
        const char *what;
        std::function<QByteArray()> make;
        QString message;   // contained in the error
    };
    // Wraps records in a sound file, so that a case built with it is wrong in its records alone.
    const auto book = [](const std::vector<QByteArray> &sheets, const QByteArray &globals = {}) {
        return layout(stream(Book{globals, sheets})).bytes();
    };
    // The opposite of the one above: the records are sound, and the change damages the sectors,
    // header or directory that hold them.
    const auto withLayout = [](const Book &b, const std::function<void(Layout &)> &change) {
        Layout l = layout(stream(b));
        change(l);
        return l.bytes();
    };
    // Two cells of a few bytes that lie far apart: a table reaching from the first to the second
    // has 60001 * 201 = 12,060,201 cells.
    const QByteArray farCells = label(0, 0, "x") + label(60000, 200, "y");
    // The faults fall into groups: the declared range against the cells, the shared string table,
    // features that are not supported, and at the end the container around the stream. The message
    // fragments differ so that a case can't pass because some other check refused it.
    const std::vector<Case> cases = {
        // Without a DIMENSION freexl sizes every sheet afresh and leaks the last one's cells:
        // sixteen such sheets of a few kilobytes took 4 GB.
        {"sheets without a range", [&] { return book(std::vector<QByteArray>(16, farCells)); }, "范围之前"},
        {"a sheet without a range or cells", [&] { return book({QByteArray()}); }, "缺少范围记录"},
        {"a range record too short", [&] { return book({rec(0x0200, u32(0) + u32(60001) + u16(0)) + farCells}); },
         "记录长度无效"},
        {"a range declared twice", [&] { return book({dimension(10, 10) + dimension(60001, 201) + farCells}); },
         "范围重复"},
        {"a range far larger than its cells", [&] { return book({dimension(60000, 100) + label(0, 0, "x")}); },
         "远大于"},
        {"a cell outside the range", [&] { return book({dimension(2, 2) + label(5, 0, "x")}); }, "超出工作表范围"},
        {"a cell written twice", [&] { return book({dimension(2, 2) + label(0, 0, "x") + label(0, 0, "y")}); },
         "单元格重复"},
        {"a cell before the range", [&] { return book({label(0, 0, "x") + dimension(2, 2)}); }, "范围之前"},
        {"a shared string beyond the table", [&] { return book({dimension(1, 1) + labelSst(0, 0, 2)}, goodSst); },
         "共享字符串不存在"},
        {"a shared string longer than its records",
         [&] { return book({dimension(1, 1) + labelSst(0, 0, 0)}, rec(0x00FC, u32(1) + u32(1) + u16(5000) + QByteArray(1, 0) + "abc")); },
         "共享字符串不完整"},
        {"a shared string whose extra data goes past the table",
         [&] {
             // The string claims 0x7FFFFFFF bytes of extra data while nothing follows its two
             // characters. A length this close to the limit of a signed 32-bit number also shows
             // up sums that overflow.
             return book({dimension(1, 1) + labelSst(0, 0, 0)},
                         rec(0x00FC, u32(1) + u32(1) + u16(2) + QByteArray(1, 4) + u32(0x7FFFFFFF) + "ab"));
         },
         "共享字符串不完整"},
        {"a shared string split over three records",
         [&] {
             // 6000 characters are announced and three records bring 2000 each, so the length is
             // right and the split itself is what must be refused.
             const QByteArray head = u32(1) + u32(1) + u16(6000) + QByteArray(1, 0) + QByteArray(2000, 'a');
             return book({dimension(1, 1) + labelSst(0, 0, 0)},
                         rec(0x00FC, head) + rec(0x003C, QByteArray(1, 0) + QByteArray(2000, 'b')) +
                             rec(0x003C, QByteArray(1, 0) + QByteArray(2000, 'c')));
         },
         "跨多个记录"},
        {"more cell formats than the library's table", [&] {
             // Format 9000 exists among 9001, so the cell is valid and the number of formats is
             // the fault.
             Book b{{}, {dimension(1, 1) + number(0, 0, 1, 9000)}};
             b.xfCount = 9001;
             return layout(stream(b)).bytes();
         },
         "单元格格式太多"},
        {"a date of two billion days", [&] { return book({dimension(1, 1) + number(0, 0, 2e9, 1)}); }, "日期超出范围"},
        {"an Excel 95 workbook", [&] {
             Book b{{}, {dimension(1, 1)}};
             b.version = 0x0500;
             return layout(stream(b)).bytes();
         },
         "Excel 95"},
        {"a password", [&] { return book({dimension(1, 1)}, rec(0x002F, QByteArray(54, 0))); }, "密码保护"},
        {"an embedded chart", [&] { return book({dimension(1, 1) + rec(0x0809, u16(0x0600) + u16(0x0020) + QByteArray(12, 0)) + rec(0x000A, {})}); },
         "嵌入的图表"},
        {"a record longer than BIFF allows",
         [&] { return book({dimension(1, 1) + u16(0x00EC) + u16(9000) + QByteArray(9000, 0)}); }, "不完整"},
        {"the stream's chain loops", [&] {
             // The third sector of the stream points back to the second, so following the chain
             // would go round between the two without end.
             return withLayout(good, [](Layout &l) { l.fat[l.firstStreamSector + 2] = l.firstStreamSector + 1; });
         },
         "扇区链无效"},
        {"a DIFAT sector chained to itself", [&] {
             return withLayout(good, [](Layout &l) {
                 l.header.replace(68, 8, u32(2) + u32(0xFFFFFFFF));
             });
         },
         "分配表链无效"},
        {"the allocation table listed twice", [&] {
             return withLayout(good, [](Layout &l) {
                 // The table now claims two sectors, and its second entry is pointed at sector 0.
                 l.header.replace(44, 4, u32(2));
                 l.header.replace(80, 4, u32(0));
             });
         },
         "分配表无效"},
        {"a directory name longer than its entry", [&] {
             // 0xFFFF is far more than the 64 bytes a directory entry has for its name.
             return withLayout(good, [](Layout &l) { l.directory.replace(64, 2, u16(0xFFFF)); });
         },
         "目录无效"},
        {"a workbook in the mini stream", [&] {
             return withLayout(good, [](Layout &l) {
                 l.header.replace(60, 8, u32(0) + u32(1));
                 // A directory entry has 128 bytes, so this sets the size in the second one.
                 // Streams below 4096 bytes belong in the mini stream, and 4000 puts the workbook
                 // there.
                 l.directory.replace(128 + 120, 4, u32(4000));
             });
         },
         "过小的工作簿"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = save("hostile.xls", c.make());
        // The files stay small, so memory used in reading them can't be explained by their size.
        EXPECT_LT(QFileInfo(path).size(), 300 * 1024);
        resetPeakMemory();
        const long before = peakMemoryKb();
        try {
            // Opening and reading are both inside the try, as a fault may be found in either.
            sheet::Workbook::open(path)->readSheet(0);
            ADD_FAILURE() << "read without error";
        } catch (const sheet::Error &e) {
            EXPECT_TRUE(e.message().contains(c.message)) << e.message().toStdString();
        }
        // The tightest limit in these tests, 32 MiB: the faults are to be found by checking the
        // file, before large tables are set up from its claims.
        EXPECT_LT(peakMemoryKb() - before, 32 * 1024);
        // The copy is named after the case, with underscores for spaces. QFile::copy() does not
        // overwrite, so copies from an earlier run stay as they are.
        if (!keep.isEmpty())
            QFile::copy(path, QString::fromLocal8Bit(keep) + "/" + QString::fromUtf8(c.what).replace(' ', '_') + ".xls");
    }
}

TEST_F(WorkbookTest, SharedStringsGoingOnInTheNextRecordReadExactlyOrAreRefusedBeforeTheLibrary)
{
    using namespace xlscraft;
    // Formatting runs (a font per script, as spreadsheet programs give a text of Chinese and
    // Latin letters) and phonetic data may go on in the next record, cut anywhere; the library
    // reads some such cuts right, and the others are refused before it sees them.
    const QString a = QStringLiteral("金龙鱼花生油5L"), b = QStringLiteral("𠮷祥白糖2.5kg"), c = QStringLiteral("LO0001");
    // A crafted string comes in three pieces, head, chars and extra, and all() joins them. The
    // tests can therefore place a cut within any piece.
    const SstString sa = sstString(a, 3), sb = sstString(b, 2, 10);
    // The third string is made by hand in the one-byte form: its length 6, a flag byte 0 and the
    // Latin letters. It stands after the others to show whether the reader is still in step.
    const QByteArray sc = u16(int(c.size())) + QByteArray(1, 0) + c.toLatin1();
    // When characters go on in a new record, that record starts with a byte telling their width, 1
    // for two bytes and 0 for one. Runs and phonetic data go on without such a byte, so a reader
    // must know which piece was cut.
    const QByteArray wide(1, 1), narrow(1, 0);
    struct Case
    {
        std::string what;
        QStringList strings;
        std::vector<QByteArray> records;
        QString refusal;   // empty: the strings read exactly
    };
    std::vector<Case> cases;
    // Tries each cut, from 0, where the runs lie wholly in the next record, up to the one that
    // leaves a single byte for it.
    for (int k = 0; k < sa.extra.size(); ++k)
        cases.push_back({"runs cut after byte " + std::to_string(k), {a, b, c},
                         {sa.head + sa.chars + sa.extra.left(k), sa.extra.mid(k) + sb.all() + sc}, {}});
    // The same for the second string, whose extra data holds phonetic data behind the runs, so
    // some cuts fall within the one and some within the other.
    for (int k = 0; k < sb.extra.size(); ++k)
        cases.push_back({"runs and phonetic data cut after byte " + std::to_string(k), {a, b, c},
                         {sa.all() + sb.head + sb.chars + sb.extra.left(k), sb.extra.mid(k) + sc}, {}});
    // The first case passes since no string follows; the same cut with strings behind it is
    // refused further down. Cutting chars after 6 bytes parts them behind the third character. The
    // second string starts with a character of two UTF-16 units, so a cut after 2 bytes halves it.
    // In the last case size() - 1 letters follow that half, which keeps the announced length right
    // and leaves the encoding as the fault.
    const std::vector<Case> more = {
        {"the last string's runs fill the next record", {c, a}, {sc + sa.head + sa.chars + sa.extra.left(4), sa.extra.mid(4)}, {}},
        {"characters going on in the next record, their runs filling it", {a, b, c},
         {sa.head + sa.chars.left(6), wide + sa.chars.mid(6) + sa.extra, sb.all() + sc}, {}},
        {"a character of two UTF-16 units cut between records", {a, b, c},
         {sa.all() + sb.head + sb.chars.left(2), wide + sb.chars.mid(2) + sb.extra + sc}, {}},
        {"runs filling the next record before more strings", {a, b, c},
         {sa.head + sa.chars + sa.extra.left(4), sa.extra.mid(4), sb.all() + sc}, "跨多个记录的共享字符串"},
        {"runs going on over two records", {a, b, c},
         {sa.head + sa.chars + sa.extra.left(4), sa.extra.mid(4, 4), sa.extra.mid(8) + sb.all() + sc},
         "跨多个记录的共享字符串"},
        {"runs left over after characters that went on in the next record", {a, b, c},
         {sa.head + sa.chars.left(6), wide + sa.chars.mid(6) + sa.extra.left(4), sa.extra.mid(4) + sb.all() + sc},
         "跨多个记录的共享字符串"},
        {"a string's head cut between records", {a, b, c},
         {sa.head.left(3), sa.head.mid(3) + sa.chars + sa.extra + sb.all() + sc}, "跨记录的共享字符串"},
        {"runs going on past the table", {c, a}, {sc + sa.head + sa.chars + sa.extra.left(4)}, "共享字符串不完整"},
        {"half a character of two UTF-16 units before one-byte characters", {a, b, c},
         {sa.all() + sb.head + sb.chars.left(2), narrow + QByteArray(int(b.size()) - 1, 'x') + sb.extra + sc},
         "文字编码无效"},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // One column with a row for each string.
        QByteArray sheetRecords = dimension(quint32(k.strings.size()), 1);
        // Row i shows string i, so a string read wrongly is seen in its own row, and a reader out
        // of step in those after it.
        for (int i = 0; i < k.strings.size(); ++i)
            sheetRecords += labelSst(i, 0, quint32(i));
        const QString path = file("split.xls");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(layout(stream(Book{sstRecords(int(k.strings.size()), k.records), {sheetRecords}})).bytes());
        // Closed by hand because the file is read while f still exists; otherwise bytes could be
        // left in its buffer.
        f.close();
        try {
            const sheet::Sheet s = readFirst(path);
            EXPECT_TRUE(k.refusal.isEmpty()) << "read without error";
            // Stops here when a row is missing, as the loop below indexes the rows.
            ASSERT_EQ(s.rows.size(), size_t(k.strings.size()));
            for (int i = 0; i < k.strings.size(); ++i)
                EXPECT_EQ(s.rows[size_t(i)].cell(0).text, k.strings[i]);
        } catch (const sheet::Error &e) {
            // Needed beside the next check: any message contains the empty text, so a case that
            // should read would otherwise pass when refused.
            EXPECT_FALSE(k.refusal.isEmpty()) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(k.refusal)) << e.message().toStdString();
        }
    }
}

TEST_F(WorkbookTest, GoodsListsSavedByLibreOfficeReadExactly)
{
    // The first 300, 400 and 1000 goods of one list, saved as .xls by LibreOffice Calc (see
    // fixtures/make_goods_xls.py): from 400 on, a name's formatting runs go on in the next record
    // of the shared strings. Every cell against the source list.
    const QString fixtures = QStringLiteral(LZ_SOURCE_DIR "/tests/platform/sheet/fixtures/");
    QFile source(fixtures + "goods-1000.csv");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(source.readAll()).split('\n', Qt::SkipEmptyParts);
    // The heading and 1000 goods. The smaller workbooks hold the first lines of the same list, so
    // one source serves for all three.
    ASSERT_EQ(lines.size(), 1001);
    for (int n : {300, 400, 1000}) {
        SCOPED_TRACE(n);
        sheet::Sheet s;
        try {
            s = readFirst(fixtures + QStringLiteral("goods-%1.xls").arg(n));
        } catch (const sheet::Error &e) {
            // Goes on with the next size, so that one refused file does not hide how the others
            // fare.
            ADD_FAILURE() << n << " goods refused: " << e.message().toStdString();
            continue;
        }
        ASSERT_EQ(s.rows.size(), size_t(n) + 1);
        for (int r = 0; r <= n; ++r) {
            const QStringList fields = lines[r].split(',');
            // The list is split at plain commas, and this count catches a field that has a comma
            // of its own.
            ASSERT_EQ(fields.size(), 8) << lines[r].toStdString();
            for (int col = 0; col < fields.size(); ++col) {
                const sheet::Cell &cell = s.rows[size_t(r)].cell(col);
                // Columns 3 to 6 hold numbers below the heading; the heading itself and the other
                // columns are text, even where a field looks like a number.
                if (r > 0 && col >= 3 && col <= 6) {
                    EXPECT_EQ(cell.type, CellType::Number) << "row " << r + 1 << " column " << col;
                    // Compared without tolerance: the value must be the very double that the
                    // decimal text in the list gives.
                    EXPECT_EQ(cell.value, fields[col].toDouble()) << "row " << r + 1 << " column " << col;
                } else {
                    EXPECT_EQ(cell.type, CellType::Text) << "row " << r + 1 << " column " << col;
                    EXPECT_EQ(cell.text, fields[col]) << "row " << r + 1 << " column " << col;
                }
            }
        }
    }
}
