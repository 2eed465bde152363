// The files a counting device (盘点机) exports: one record per line, a barcode and the counted
// quantity, separated by a comma or a tab as the operator chooses.
//
// The format as the devices write it:
// - text in GBK (the Chinese ANSI code page); UTF-8, with or without a byte-order mark, is read too;
// - lines end in LF, CR LF or a lone CR; the last line needs no line end; blank lines are skipped;
// - fields are split at the chosen separator and also at any run of blanks or control characters;
//   blanks at the start of a line and after a separator are skipped; a field that begins with a
//   double quote runs to the closing double quote, a doubled double quote inside standing for one;
// - field 1 is the barcode, field 2 the counted quantity (a decimal number, optionally signed),
//   further fields are ignored.
// Quantities are read exactly (Decimal4), never through a display mask. A file that does not parse
// is refused as a whole, naming the line.
#pragma once

#include "platform/db/Decimal4.h"

#include <QByteArray>
#include <QString>
#include <stdexcept>
#include <vector>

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

// The text of a device file: UTF-8 when it carries the UTF-8 byte-order mark or is valid UTF-8,
// GBK otherwise. The byte-order mark is not part of the text.
QString DecodeDeviceText(const QByteArray &bytes);

// The fields of one line, split as the devices write them. Throws std::invalid_argument when a
// quoted field is not closed.
std::vector<QString> SplitDeviceLine(const QString &line, DeviceSeparator sep);

// Every record of the file in file order (repeats not yet summed). Throws DeviceFileError for the
// first line that is not a barcode followed by a quantity.
std::vector<DeviceRow> ParseDeviceFile(const QByteArray &bytes, DeviceSeparator sep);

// Adds `more` to `rows`: a barcode already present gets the quantity added to its row, a new one
// is appended, so every barcode has one row, in the order of first appearance. Throws
// std::overflow_error when a sum does not fit a quantity.
void MergeDeviceRows(std::vector<DeviceRow> &rows, const std::vector<DeviceRow> &more);

} // namespace inventory
