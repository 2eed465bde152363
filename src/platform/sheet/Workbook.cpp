/*
 * Recognises a workbook file by its leading bytes and hands it to the matching reader, and holds
 * the cell and row logic that does not depend on the format. SheetBuilder collects cells through
 * put() and needs finish() after the last one, which leaves the rows sorted by number and without
 * repeats. Cells carry either text or a double, and toString() and dateTime() interpret these by
 * cell type. Failures are reported by throwing Error with a message meant for the user.
 */
#include "platform/sheet/Workbook.h"

#include "platform/sheet/Readers_p.h"

#include <QFile>
#include <algorithm>
#include <cmath>

namespace sheet {

// The base class gets the message as UTF-8 for what(), while m_message keeps the QString so that
// no conversion back is needed.
Error::Error(const QString &message) : std::runtime_error(message.toStdString()), m_message(message)
{
}

Error damaged(const QString &detail)
{
    return Error(QStringLiteral("文件已损坏或不是有效的EXCEL文件：%1").arg(detail));
}

// ---- Cells --------------------------------------------------------------------------------

namespace {

// Day zero of the date serials. With this start 61 is 1900-03-01 and 45292 is 2024-01-01.
const QDate kEpoch(1899, 12, 30);

} // namespace

Cell Cell::fromText(const QString &text)
{
    Cell c;
    c.type = CellType::Text;
    c.text = text;
    return c;
}

Cell Cell::fromNumber(double v)
{
    Cell c;
    c.type = CellType::Number;
    c.value = v;
    return c;
}

Cell Cell::fromDate(double serial)
{
    Cell c;
    c.type = CellType::Date;
    c.value = serial;
    return c;
}

Cell Cell::fromBoolean(bool b)
{
    Cell c;
    c.type = CellType::Boolean;
    c.value = b ? 1 : 0;
    return c;
}

Cell Cell::fromError(const QString &code)
{
    Cell c;
    c.type = CellType::Error;
    c.text = code;
    return c;
}

// The whole part of the serial counts days and the fraction is the time of day: 1.5 becomes 129600
// seconds, so day 1 and 43200 seconds, which is 1899-12-31 12:00. Numbers are accepted as well as
// dates; other types and values out of range give an invalid QDateTime.
QDateTime Cell::dateTime() const
{
    if ((type != CellType::Date && type != CellType::Number) || !std::isfinite(value) ||
        value < 0 || value > 2958466)   // up to 9999-12-31
        return {};
    // Whole seconds, so 0.99999999 of a day is the next midnight and not 23:59:59.999.
    const auto seconds = static_cast<long long>(std::llround(value * 86400.0));
    const long long days = seconds / 86400;
    const int secs = int(seconds % 86400);
    return QDateTime(kEpoch.addDays(days), QTime(0, 0).addSecs(secs));
}

QString Cell::toString() const
{
    switch (type) {
    case CellType::Empty: return {};
    case CellType::Text:
    case CellType::Error: return text;
    case CellType::Boolean: return value != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case CellType::Number: return Workbook::numberText(value);
    case CellType::Date: {
        const QDateTime dt = dateTime();
        if (!dt.isValid())
            return Workbook::numberText(value);
        // This test must come before the midnight test: serial 0 is also midnight, and would
        // otherwise print as 1899-12-30 instead of 00:00:00.
        if (value < 1)
            return dt.time().toString(QStringLiteral("hh:mm:ss"));
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    }
    return {};
}

QString Workbook::numberText(double v)
{
    if (!std::isfinite(v))
        return QStringLiteral("#NUM!");
    if (v == 0)
        return QStringLiteral("0");
    // Whole numbers a double holds exactly keep every digit: long barcodes stored as numbers.
    constexpr double kExact = 9007199254740992.0;   // 2^53
    // The bound also makes the cast to long long well defined.
    if (v == std::floor(v) && std::fabs(v) <= kExact)
        return QString::number(static_cast<long long>(v));
    if (std::fabs(v) > kExact) {
        // Beyond 2^53 only the first 15 digits mean anything: write them, then zeros.
        const QString e = QString::number(v, 'e', 14);   // "-1.23456789012346e+19"
        const int at = e.indexOf(QLatin1Char('e'));
        QString digits = e.left(at);
        const bool negative = digits.startsWith(QLatin1Char('-'));
        digits.remove(QLatin1Char('-')).remove(QLatin1Char('.'));
        const int exp10 = e.mid(at + 1).toInt();
        // The digits hold 15 places, so the zeros fill up to exp10 + 1: for e+19, 15 digits and 5
        // zeros make 20. Beyond 2^53 exp10 is at least 15, so the count stays positive.
        digits += QString(exp10 - 14, QLatin1Char('0'));
        return negative ? QLatin1Char('-') + digits : digits;
    }
    // Otherwise 15 significant digits, as a spreadsheet shows them, written out without exponent.
    const int exp10 = int(std::floor(std::log10(std::fabs(v))));
    // Leaves 15 significant digits in total: 12.5 has exp10 1 and gets 13 decimals, 0.00012 has
    // exp10 -4 and gets 18. The lower clamp matters for fractions above 10^15, where 14 - exp10 is
    // -1.
    const int decimals = std::clamp(14 - exp10, 0, 340);
    QString s = QString::number(v, 'f', decimals);
    // Zeros are stripped only behind a decimal point; without this check a result such as "100"
    // would lose digits of its whole part.
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

// ---- Rows and sheets ------------------------------------------------------------------------

const Cell &Row::cell(int column) const
{
    // Rows are only as long as their last stored cell, so a column past the end is normal and
    // reads as empty. The static object keeps the returned reference valid after the call.
    static const Cell empty;
    if (column < 0 || size_t(column) >= cells.size())
        return empty;
    return cells[size_t(column)];
}

int Sheet::columnCount() const
{
    size_t n = 0;
    for (const Row &r : rows)
        n = std::max(n, r.cells.size());
    return int(n);
}

void SheetBuilder::put(int row, int column, Cell cell, bool ownText)
{
    // An empty cell is dropped before anything else, so it neither creates a row nor wipes a value
    // stored earlier.
    if (cell.isEmpty())
        return;
    if (ownText) {
        m_text += cell.text.size();
        if (m_text > m_maxText)
            throw Error(QStringLiteral("工作表“%1”的文字太多（超过 %2 个字符），不能读取。")
                            .arg(m_sheet.name)
                            .arg(m_maxText));
    }
    auto &rows = m_sheet.rows;
    const int number = row + 1;
    // Comparing with the last row alone is enough: a row number that returns later, as in 3, 5, 3,
    // must step down somewhere, and that step sets m_unordered. Without the flag the numbers are
    // strictly rising.
    if (rows.empty() || rows.back().number != number) {
        // A row before the last one (rows written out of order, allowed if unusual) is appended
        // too and put in its place by finish().
        if (!rows.empty() && rows.back().number > number)
            m_unordered = true;
        rows.push_back(Row{number, {}});
    }
    auto &cells = rows.back().cells;
    if (size_t(column) >= cells.size()) {
        // Gaps count too, since the row is widened to reach the column: a first cell in column 9
        // adds 10. The limit is checked before the resize, so an oversized row is refused before
        // its memory is taken.
        m_cells += qint64(column) + 1 - qint64(cells.size());
        if (m_cells > m_maxCells)
            throw Error(QStringLiteral("工作表“%1”的单元格太多（超过 %2 个），不能读取。")
                            .arg(m_sheet.name)
                            .arg(m_maxCells));
        cells.resize(size_t(column) + 1);
    }
    cells[size_t(column)] = std::move(cell);
}

void SheetBuilder::finish()
{
    auto &rows = m_sheet.rows;
    if (m_unordered) {
        // Stable: the pieces of one row keep their file order, so a later cell replaces.
        std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.number < b.number; });
        // Compacts in place: out is the next free slot and rows[out - 1] the last row kept. Rows
        // 1, 3, 2, 3 sort to 1, 2, 3, 3; the last one is merged into its neighbour and out ends at
        // 3.
        size_t out = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (out > 0 && rows[out - 1].number == rows[i].number) {
                auto &into = rows[out - 1].cells;
                auto &from = rows[i].cells;
                if (from.size() > into.size())
                    into.resize(from.size());
                for (size_t c = 0; c < from.size(); ++c)
                    if (!from[c].isEmpty())
                        into[c] = std::move(from[c]);
                continue;
            }
            // Avoids moving a row onto itself, which could lose its cells.
            if (out != i)
                rows[out] = std::move(rows[i]);
            ++out;
        }
        rows.resize(out);
        m_unordered = false;
    }
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const Row &r) { return r.cells.empty(); }),
               rows.end());
}

Error textTooLong()
{
    return Error(QStringLiteral("EXCEL文件中有超过 %1 个字符的文字，文件可能已损坏，不能读取。").arg(kMaxCellChars));
}

// ---- Workbooks ------------------------------------------------------------------------------

Workbook::~Workbook() = default;

std::unique_ptr<Workbook> Workbook::open(const QString &path, const Limits &limits)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法打开文件 %1：%2").arg(path, f.errorString()));
    // A file shorter than 8 bytes gives a shorter head, which cannot equal the OLE signature but
    // may still match the ZIP one.
    const QByteArray head = f.read(8);
    f.close();
    static const QByteArray ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (head == ole)
        return openXls(path, limits);
    // This signature marks ZIP archives in general, so the check selects the reader but does not
    // prove that the file is a workbook.
    if (head.startsWith("PK\x03\x04"))
        return openXlsx(path, limits);
    if (head.isEmpty())
        throw damaged(QStringLiteral("文件是空的"));
    throw Error(QStringLiteral("不是EXCEL文件（.xls或.xlsx）：%1").arg(path));
}

Sheet Workbook::readSheet(const QString &name)
{
    // The match is exact and case-sensitive, and the position in sheetNames() serves as the index
    // for the other overload.
    const int i = sheetNames().indexOf(name);
    if (i < 0)
        throw Error(QStringLiteral("工作簿中没有工作表“%1”。").arg(name));
    return readSheet(i);
}

} // namespace sheet
