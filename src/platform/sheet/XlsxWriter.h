// Writes one worksheet of an .xlsx workbook: text, exact numbers, dates and column widths.
// Numbers stay exact: a value is written as a number cell only when the spreadsheet's own
// floating value reads back as the same decimal text; anything longer is kept as text.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <memory>

namespace sheet {

class XlsxWriter
{
public:
    // Starts a workbook for the file with one sheet of that name (made valid: see safeSheetName).
    // Throws std::runtime_error when the workbook cannot be started.
    XlsxWriter(const QString &path, const QString &sheetName);
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter &) = delete;
    XlsxWriter &operator=(const XlsxWriter &) = delete;

    void writeText(int row, int col, const QString &text);
    // A decimal given as its exact text ("-12.3456"): a number cell when the number reads back
    // exactly, a text cell otherwise. Text that is no plain decimal is written as text.
    void writeDecimal(int row, int col, const QString &decimalText);
    void writeDate(int row, int col, const QDate &date);
    void writeDateTime(int row, int col, const QDateTime &dt);
    // Width in characters.
    void setColumnWidth(int col, double width);

    // Writes the file. Throws std::runtime_error with the reason on failure. Called by the
    // destructor when not called before (errors are swallowed there).
    void close();

    // A name a spreadsheet accepts for a sheet: at most 31 characters, none of []:*?/\ (replaced
    // by "_"), not empty ("Sheet1").
    static QString safeSheetName(const QString &name);
    // True when the decimal text is written as a number cell (see writeDecimal).
    static bool decimalFitsNumber(const QString &decimalText);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace sheet
