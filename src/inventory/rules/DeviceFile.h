// The files a counting device (盘点机) exports: one record per line, a barcode and the counted
// quantity, separated by a comma or a tab as the operator chooses.
//
// The format as the devices write it:
// - text in GBK (the Chinese ANSI code page); UTF-8, with or without a byte-order mark, is read too;
// - lines end in LF, CR LF or a lone CR; the last line needs no line end; blank lines are skipped;
// - fields are split at the chosen separator and also at any run of blanks or control characters;
//   blanks at the start of a line and after a separator are skipped; a field that begins with a
//   double quote runs to the closing double quote, a doubled double quote inside standing for one;
// - field 1 is the barcode, field 2 the counted quantity (a decimal number, optionally signed; a
//   count is never below zero), further fields are ignored;
// - no line is longer than kMaxDeviceLineBytes bytes.
// Quantities are read exactly (Decimal4), never through a display mask. A file that does not parse
// is refused as a whole, naming the line.
//
// A file is read as a stream, a line at a time, and refused as soon as it breaks a bound: its
// size (kMaxDeviceFileBytes), a line's length (kMaxDeviceLineBytes), or the number of distinct
// barcodes the caller allows; so a file of any size costs no more than its first few megabytes.
#pragma once

#include "platform/db/Decimal4.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <stdexcept>
#include <vector>

class QIODevice;

namespace inventory {

enum class DeviceSeparator { Comma, Tab };

// One barcode and its counted quantity; `line` is the line of the file it was read from (the first
// such line once repeats are summed).
struct DeviceRow
{
    int line = 0;
    QString barcode;
    db::Decimal4 qty;
};

// A line of a device file that cannot be read. message() names the line and is ready to show.
class DeviceFileError : public std::runtime_error
{
public:
    DeviceFileError(int line, const QString &message);
    int line() const { return m_line; }
    QString message() const { return m_message; }

private:
    int m_line;
    QString m_message;
};

// The fields of one line, split as the devices write them. Throws std::invalid_argument when a
// quoted field is not closed.
std::vector<QString> SplitDeviceLine(const QString &line, DeviceSeparator sep);

// Every record of the file in file order (repeats not yet summed). Throws DeviceFileError for the
// first line that is not a barcode followed by a quantity or is longer than kMaxDeviceLineBytes.
std::vector<DeviceRow> ParseDeviceFile(const QByteArray &bytes, DeviceSeparator sep);

// Bounds of one device file: a thousand barcodes, even scanned one line per piece, are far less.
constexpr qint64 kMaxDeviceFileBytes = 8 * 1024 * 1024;
constexpr int kMaxDeviceLineBytes = 4096;

// The file would take the rows beyond the barcodes allowed: line() is the first line whose
// barcode is one too many; barcodes() the allowed number.
class DeviceLimitError : public DeviceFileError
{
public:
    DeviceLimitError(int line, int barcodes);
    int barcodes() const { return m_barcodes; }

private:
    int m_barcodes;
};

// Reads a device file from `in` line by line and adds its records to `rows` as MergeDeviceRows
// does; `rows` changes only when the whole file was read. Throws DeviceFileError for the first
// line that does not parse or is longer than kMaxDeviceLineBytes (and, naming line 0, for a file
// beyond kMaxDeviceFileBytes), DeviceLimitError once the rows would hold more than maxBarcodes
// barcodes, std::overflow_error for a sum beyond a quantity. progress(bytes read) is called every
// few thousand lines and may throw to stop the read. Returns the number of records read.
int ReadDeviceFile(QIODevice &in, DeviceSeparator sep, std::vector<DeviceRow> &rows, int maxBarcodes,
                   const std::function<void(qint64 bytes)> &progress = {});

// Adds `more` to `rows`: a barcode already present gets the quantity added to its row, a new one
// is appended, so every barcode has one row, in the order of first appearance. Throws
// std::overflow_error when a sum does not fit a quantity.
void MergeDeviceRows(std::vector<DeviceRow> &rows, const std::vector<DeviceRow> &more);

} // namespace inventory
