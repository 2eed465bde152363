/*
 * Fills one worksheet through libxlsxwriter and decides for each decimal whether a double can
 * carry it. The constructor creates the workbook, its sheet and two date formats, which the write
 * methods then share through Impl. A failed cell write does not throw where it happens: check()
 * keeps the first error and close() reports it. Closing also clears the workbook pointer, which
 * turns later writes into no-ops.
 */
#include "XlsxWriter.h"

#include <QRegularExpression>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <xlsxwriter.h>

namespace sheet {

namespace {

// "+012.3400" -> "12.34", "-0.0" -> "0"; empty when the text is no plain decimal.
QString canonicalDecimal(const QString &text)
{
    // Digits are required before the point, so "5." gives "5", while ".5", "1,000" and "1E+16"
    // give an empty result.
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?)(\\d+)(?:\\.(\\d*))?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return {};
    QString whole = m.captured(2);
    QString frac = m.captured(3);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    while (frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    QString out = whole;
    if (!frac.isEmpty())
        out += QLatin1Char('.') + frac;
    // The sign is added last, once the zeros are gone, so that "-0.00" and "0" end up as the same
    // text.
    if (m.captured(1) == QLatin1String("-") && out != QLatin1String("0"))
        out.prepend(QLatin1Char('-'));
    return out;
}

// The decimal as the spreadsheet file will hold it: the nearest double, printed as the library
// prints numbers (16 significant digits).
QString asWritten(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.16G", v);
    return QString::fromLatin1(buf);
}

double parseC(const QString &canonical)
{
    // strtod follows LC_NUMERIC; the canonical text always uses ".".
    const QByteArray b = canonical.toLatin1();
    const char *dp = std::localeconv()->decimal_point;
    if (dp && dp[0] != '.') {
        QByteArray local = b;
        local.replace('.', dp[0]);
        return std::strtod(local.constData(), nullptr);
    }
    return std::strtod(b.constData(), nullptr);
}

} // namespace

struct XlsxWriter::Impl
{
    lxw_workbook *wb = nullptr;
    lxw_worksheet *ws = nullptr;
    lxw_format *dateFmt = nullptr;
    lxw_format *dateTimeFmt = nullptr;
    QString path;
    lxw_error firstError = LXW_NO_ERROR;

    void check(lxw_error e)
    {
        if (e != LXW_NO_ERROR && firstError == LXW_NO_ERROR)
            firstError = e;
    }
};

XlsxWriter::XlsxWriter(const QString &path, const QString &sheetName) : d(std::make_unique<Impl>())
{
    d->path = path;
    const QByteArray p = path.toLocal8Bit();
    d->wb = workbook_new(p.constData());
    if (!d->wb)
        throw std::runtime_error("cannot create the workbook " + path.toStdString());
    const QByteArray name = safeSheetName(sheetName).toUtf8();
    d->ws = workbook_add_worksheet(d->wb, name.constData());
    // The library can refuse a name; a null name lets it choose its own default.
    if (!d->ws) {
        d->ws = workbook_add_worksheet(d->wb, nullptr);
        if (!d->ws) {
            // The destructor does not run when a constructor throws, so the workbook has to be
            // released here.
            workbook_close(d->wb);
            d->wb = nullptr;
            throw std::runtime_error("cannot add a worksheet");
        }
    }
    d->dateFmt = workbook_add_format(d->wb);
    format_set_num_format(d->dateFmt, "yyyy-mm-dd");
    d->dateTimeFmt = workbook_add_format(d->wb);
    format_set_num_format(d->dateTimeFmt, "yyyy-mm-dd hh:mm:ss");
}

XlsxWriter::~XlsxWriter()
{
    // An exception leaving a destructor would end the program. Callers who need to know about a
    // failure call close() themselves.
    try {
        close();
    } catch (...) {
    }
}

void XlsxWriter::writeText(int row, int col, const QString &text)
{
    // Empty text leaves the cell unwritten and counts as no error.
    if (!d->wb || text.isEmpty())
        return;
    const QByteArray u = text.toUtf8();
    d->check(worksheet_write_string(d->ws, lxw_row_t(row), lxw_col_t(col), u.constData(), nullptr));
}

bool XlsxWriter::decimalFitsNumber(const QString &decimalText)
{
    const QString c = canonicalDecimal(decimalText);
    if (c.isEmpty())
        return false;
    // Compares texts, not doubles. "0.10" becomes "0.1", prints back as 0.1 and fits.
    // "12345678901234567" prints as 1.234567890123457E+16, which is no plain decimal, so it does
    // not fit; nor does "0.00001", printed as 1E-05.
    return canonicalDecimal(asWritten(parseC(c))) == c;
}

void XlsxWriter::writeDecimal(int row, int col, const QString &decimalText)
{
    if (!d->wb)
        return;
    const QString c = canonicalDecimal(decimalText);
    if (c.isEmpty() || !decimalFitsNumber(c)) {
        // The caller's own text is kept here, not the canonical form, so its leading and trailing
        // zeros survive.
        writeText(row, col, decimalText);
        return;
    }
    d->check(worksheet_write_number(d->ws, lxw_row_t(row), lxw_col_t(col), parseC(c), nullptr));
}

void XlsxWriter::writeDate(int row, int col, const QDate &date)
{
    if (!d->wb || !date.isValid())
        return;
    lxw_datetime dt{date.year(), date.month(), date.day(), 0, 0, 0.0};
    d->check(worksheet_write_datetime(d->ws, lxw_row_t(row), lxw_col_t(col), &dt, d->dateFmt));
}

void XlsxWriter::writeDateTime(int row, int col, const QDateTime &value)
{
    if (!d->wb || !value.isValid())
        return;
    const QDate dd = value.date();
    const QTime t = value.time();
    // Milliseconds become a fraction of the second: 5 s 250 ms gives 5.25. Date and time are taken
    // as the value states them, without a time zone conversion.
    lxw_datetime dt{dd.year(), dd.month(), dd.day(), t.hour(), t.minute(),
                    t.second() + t.msec() / 1000.0};
    d->check(worksheet_write_datetime(d->ws, lxw_row_t(row), lxw_col_t(col), &dt, d->dateTimeFmt));
}

void XlsxWriter::setColumnWidth(int col, double width)
{
    if (d->wb)
        d->check(worksheet_set_column(d->ws, lxw_col_t(col), lxw_col_t(col), width, nullptr));
}

void XlsxWriter::close()
{
    if (!d->wb)
        return;
    lxw_workbook *wb = d->wb;
    // Cleared before anything can throw: workbook_close() frees the workbook, so a second close(),
    // such as the destructor's, must find nothing to do.
    d->wb = nullptr;
    const lxw_error e = workbook_close(wb);
    // Tested only after closing, so the workbook is freed even when a cell had failed.
    if (d->firstError != LXW_NO_ERROR)
        throw std::runtime_error(std::string("cannot write a cell: ") + lxw_strerror(d->firstError));
    if (e != LXW_NO_ERROR)
        throw std::runtime_error("cannot write " + d->path.toStdString() + ": " + lxw_strerror(e));
}

QString XlsxWriter::safeSheetName(const QString &name)
{
    QString s = name.trimmed();
    static const QString bad = QStringLiteral("[]:*?/\\");
    for (QChar &c : s)
        if (bad.contains(c))
            c = QLatin1Char('_');
    if (s.startsWith(QLatin1Char('\'')))
        s[0] = QLatin1Char('_');
    // Cut before the last character is tested, since the cut itself may leave an apostrophe at the
    // end.
    s = s.left(31);
    if (s.endsWith(QLatin1Char('\'')))
        s[s.size() - 1] = QLatin1Char('_');
    return s.isEmpty() ? QStringLiteral("Sheet1") : s;
}

} // namespace sheet
