// Reads worksheets of .xls (BIFF, through freexl) and .xlsx (a zip of XML) workbooks into rows of
// typed cells. The format is told by the file's first bytes, not by its extension.
//
// Every read is bounded, so a hostile file is refused with a message instead of freezing or
// exhausting the program:
// - .xlsx: each part is streamed and refused once it inflates past Limits::maxPartBytes (a zip
//   bomb); markup is checked on the way for its nesting depth, the size of one tag and its
//   attributes and the length of one run of text; shared strings, styles, number formats,
//   relationships and sheets are counted; one text holds at most 32767 characters (a cell's
//   limit in the spreadsheet programs); every step is linear in the part's size.
// - .xls: the compound file and the workbook stream are checked record by record before freexl
//   reads them (see XlsReader.cpp); what freexl could not read safely is refused unread.
// - A sheet holds at most Limits::maxCells cells (empty ones inside rows too) and
//   Limits::maxTextChars characters of its own text; shared strings, read once for the workbook,
//   have the same character budget of their own.
// Memory: a cell takes 40 bytes, a row about 130 with its cells' storage, a character 2; a sheet
// at all its limits (2,000,000 cells, 4,000,000 shared strings, 32,000,000 characters of its own
// and as many shared) stays under about 700 MB, and the reading itself needs a few megabytes
// besides. Measured (bench_import): 1,000,000 rows of a code and a name take 320 MB, read in 6 to 9 s.
// Damaged or truncated files throw sheet::Error with a message the operator can read.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace sheet {

class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

enum class CellType { Empty, Text, Number, Date, Boolean, Error };

struct Cell
{
    CellType type = CellType::Empty;
    // Number: the value; Date: days since 1899-12-30 with the time as the fraction (the 1900 date
    // system, whatever the file used); Boolean: 1 or 0.
    double value = 0;
    // Text: the text as stored (not trimmed); Error: its code ("#N/A").
    QString text;

    bool isEmpty() const { return type == CellType::Empty; }
    // The cell as text: Text as stored; Number as plain digits (whole numbers without ".0", no
    // exponent, so a barcode keeps its digits); Date as "yyyy-MM-dd", with " hh:mm:ss" when it
    // has a time of day ("hh:mm:ss" alone for a time); Boolean "TRUE" or "FALSE"; Error its code;
    // Empty "".
    QString toString() const;
    // Date (and Number, read as a date serial): the date and time, to the second; else invalid.
    QDateTime dateTime() const;

    static Cell fromText(const QString &text);
    static Cell fromNumber(double v);
    static Cell fromDate(double serial);
    static Cell fromBoolean(bool b);
    static Cell fromError(const QString &code);
};

// One stored row. Trailing empty cells are not kept; a row with no value at all is not stored.
struct Row
{
    int number = 0;             // the row's number in the sheet, from 1
    std::vector<Cell> cells;    // column A first

    // The cell of a column (from 0); an empty cell beyond the stored ones.
    const Cell &cell(int column) const;
};

struct Sheet
{
    QString name;
    std::vector<Row> rows;      // in sheet order, only rows with a value

    // The number of columns of the widest row.
    int columnCount() const;
};

struct Limits
{
    qint64 maxPartBytes = 128ll * 1024 * 1024;   // one uncompressed part of an .xlsx file
    qint64 maxCells = 2'000'000;                 // cells of one sheet, empty ones inside rows too
    qint64 maxXlsCellSlots = 8'000'000;          // rows x columns of all sheets of an .xls file
    qint64 maxSharedStrings = 4'000'000;         // entries of an .xlsx shared-string table
    qint64 maxTextChars = 32'000'000;            // characters of one sheet's texts; of shared strings
};

// Told now and then while a sheet is read: how much of it is done (done of total, in a unit of
// the reader's). It may throw to stop the read; the exception passes to the caller.
using ReadProgress = std::function<void(qint64 done, qint64 total)>;

class Workbook
{
public:
    virtual ~Workbook();

    // Opens the file as .xls or .xlsx after its first bytes. Throws Error.
    static std::unique_ptr<Workbook> open(const QString &path, const Limits &limits = {});

    // The worksheets in workbook order (chart sheets are not listed).
    virtual QStringList sheetNames() const = 0;
    // Reads one worksheet completely. Throws Error.
    virtual Sheet readSheet(int index) = 0;
    // The progress of the next reads (none by default).
    void setProgress(ReadProgress progress) { m_progress = std::move(progress); }
    // The sheet of that name (exactly as listed). Throws Error when there is none.
    Sheet readSheet(const QString &name);

    // Plain decimal text of a number as Cell::toString gives it.
    static QString numberText(double v);

protected:
    void report(qint64 done, qint64 total) const
    {
        if (m_progress)
            m_progress(done, total);
    }

private:
    ReadProgress m_progress;
};

} // namespace sheet
