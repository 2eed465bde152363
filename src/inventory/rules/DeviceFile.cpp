#include "inventory/rules/DeviceFile.h"

#include <QBuffer>
#include <QHash>
#include <QIODevice>
#include <QStringDecoder>

namespace inventory {

namespace {

// Blanks and control characters separate fields as the separator does.
bool isBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

// Digits after the decimal point beyond the fourth that are not zero: the quantity cannot be
// held exactly.
bool tooManyDecimals(const QString &text)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    QStringView frac = QStringView(text).mid(dot + 1).trimmed();
    while (!frac.isEmpty() && frac.back() == QLatin1Char('0'))
        frac.chop(1);
    return frac.size() > 4;
}

DeviceRow readRecord(const QString &text, int line, DeviceSeparator sep)
{
    std::vector<QString> fields;
    try {
        fields = SplitDeviceLine(text, sep);
    } catch (const std::invalid_argument &) {
        throw DeviceFileError(line, QStringLiteral("第%1行的引号没有结束。").arg(line));
    }
    if (fields.size() < 2) {
        throw DeviceFileError(
            line, QStringLiteral("第%1行只有一项内容，缺少数量（请确认条码与数量之间的分隔符）。").arg(line));
    }
    DeviceRow r;
    r.line = line;
    r.barcode = fields[0];
    if (r.barcode.trimmed().isEmpty())
        throw DeviceFileError(line, QStringLiteral("第%1行没有条码。").arg(line));
    const QString qtyText = fields[1];
    const std::optional<db::Decimal4> qty = db::Decimal4::parse(qtyText);
    if (!qty || *qty > db::Decimal4::max() || *qty < db::Decimal4::min()) {
        throw DeviceFileError(line,
                              QStringLiteral("第%1行的数量“%2”不是合法的数字。").arg(line).arg(qtyText));
    }
    if (tooManyDecimals(qtyText)) {
        throw DeviceFileError(
            line, QStringLiteral("第%1行的数量“%2”超过四位小数，不能精确记录。").arg(line).arg(qtyText));
    }
    // A count of what is on the shelf cannot be below zero.
    if (qty->isNegative()) {
        throw DeviceFileError(
            line, QStringLiteral("第%1行的数量“%2”小于零，盘点数量不能是负数。").arg(line).arg(qtyText));
    }
    r.qty = *qty;
    return r;
}

DeviceFileError lineTooLong(int line)
{
    return DeviceFileError(
        line, QStringLiteral("第%1行超过%2个字节，不是盘点机的数据。").arg(line).arg(kMaxDeviceLineBytes));
}

} // namespace

DeviceFileError::DeviceFileError(int line, const QString &message)
    : std::runtime_error(message.toStdString()), m_line(line), m_message(message)
{
}

std::vector<QString> SplitDeviceLine(const QString &line, DeviceSeparator sep)
{
    const QChar delim = sep == DeviceSeparator::Comma ? QLatin1Char(',') : QLatin1Char('\t');
    const QChar quote = QLatin1Char('"');
    const qsizetype n = line.size();
    std::vector<QString> out;
    qsizetype i = 0;
    // A run of blanks and control characters (the tab among them) separates fields, so with the
    // tab as separator any run of tabs and blanks is one separation.
    auto skipBlanks = [&] {
        while (i < n && isBlank(line[i]))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString field;
        if (line[i] == quote) {
            ++i;
            bool closed = false;
            while (i < n) {
                if (line[i] == quote) {
                    if (i + 1 < n && line[i + 1] == quote) {
                        field += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                field += line[i++];
            }
            if (!closed)
                throw std::invalid_argument("unclosed quote");
        } else {
            const qsizetype start = i;
            while (i < n && !isBlank(line[i]) && line[i] != delim)
                ++i;
            field = line.mid(start, i - start);
        }
        out.push_back(field);
        skipBlanks();
        if (i < n && line[i] == delim) {
            ++i;
            // A separator at the end of the line still opens an (empty) field.
            skipBlanks();
            if (i >= n)
                out.emplace_back();
        }
    }
    return out;
}

namespace {

// One record into the rows of one barcode each (at: a trimmed barcode's row): a new row for a
// barcode not seen yet, once beforeNew has let it through, or its quantity added to the row of its
// barcode; a sum past what a quantity holds fails.
template <class BeforeNew>
void addRecord(std::vector<DeviceRow> &rows, QHash<QString, size_t> &at, const DeviceRow &r, BeforeNew beforeNew)
{
    const QString key = r.barcode.trimmed();
    auto it = at.constFind(key);
    if (it == at.constEnd()) {
        beforeNew();
        at.insert(key, rows.size());
        rows.push_back(r);
        rows.back().barcode = key;
        return;
    }
    DeviceRow &into = rows[*it];
    const db::Decimal4 sum = into.qty + r.qty;
    if (sum > db::Decimal4::max() || sum < db::Decimal4::min())
        throw std::overflow_error(QStringLiteral("条码【%1】的数量合计超出了可以记录的范围。").arg(key).toStdString());
    into.qty = sum;
}

// The lines of a device file, read a block at a time. LF, CR LF and a lone CR end a line; in
// UTF-8 and GBK alike those bytes belong to no other character, so lines are cut before decoding.
class LineReader
{
public:
    explicit LineReader(QIODevice &in) : m_in(in) {}

    // The next line's bytes without its end; false at the end of the file.
    bool next(QByteArray &line, int number)
    {
        for (;;) {
            const qsizetype end = findEnd();
            if (end >= 0) {
                if (end - m_pos > kMaxDeviceLineBytes)
                    throw lineTooLong(number);
                line = m_buf.mid(m_pos, end - m_pos);
                m_pos = end + 1;
                if (m_buf[end] == '\r') {
                    if (m_pos < m_buf.size()) {
                        if (m_buf[m_pos] == '\n')
                            ++m_pos;
                    } else {
                        m_crPending = true;   // an LF may open the next block
                    }
                }
                return true;
            }
            // No line end yet: the line is already too long without reading further.
            if (m_buf.size() - m_pos > kMaxDeviceLineBytes)
                throw lineTooLong(number);
            if (!fill()) {
                if (m_pos >= m_buf.size())
                    return false;
                line = m_buf.mid(m_pos);
                m_pos = m_buf.size();
                return true;
            }
        }
    }

    qint64 bytesRead() const { return m_read; }

private:
    qsizetype findEnd() const
    {
        for (qsizetype i = m_pos; i < m_buf.size(); ++i)
            if (m_buf[i] == '\n' || m_buf[i] == '\r')
                return i;
        return -1;
    }

    bool fill()
    {
        m_buf.remove(0, m_pos);
        m_pos = 0;
        char block[64 * 1024];
        const qint64 n = m_in.read(block, sizeof block);
        if (n <= 0)
            return false;
        m_read += n;
        if (m_read > kMaxDeviceFileBytes)
            throw DeviceFileError(0, QStringLiteral("文件超过%1 MB，不是盘点机的数据。").arg(kMaxDeviceFileBytes / (1024 * 1024)));
        qsizetype from = 0;
        if (m_crPending) {
            m_crPending = false;
            if (block[0] == '\n')
                from = 1;
        }
        m_buf.append(block + from, n - from);
        return true;
    }

    QIODevice &m_in;
    QByteArray m_buf;
    qsizetype m_pos = 0;
    qint64 m_read = 0;
    bool m_crPending = false;
};

// Utf8Bom: the file says so; a line that is not valid UTF-8 is then read as well as it goes.
enum class Encoding { Undecided, Utf8, Utf8Bom, Gbk };

bool isAscii(const QByteArray &b)
{
    for (char c : b)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

// One pass over the file in the given encoding (Undecided: told by the first line that is not
// plain ASCII). Returns false when a later line shows the file is not UTF-8 after all; the caller
// then reads it again as GBK, as a decision on the whole file would have.
bool readPass(QIODevice &in, DeviceSeparator sep, Encoding &enc, std::vector<DeviceRow> &rows,
              QHash<QString, size_t> &at, int maxBarcodes, const std::function<void(qint64)> &progress,
              int &records)
{
    LineReader lines(in);
    QByteArray raw;
    int line = 0;
    // Each line on its own: a stray lead byte at a line's end must not swallow the next line's
    // first byte.
    QStringDecoder gbk("GBK", QStringDecoder::Flag::Stateless);
    while (lines.next(raw, line + 1)) {
        ++line;
        if (line == 1 && raw.startsWith("\xEF\xBB\xBF")) {
            raw.remove(0, 3);
            enc = Encoding::Utf8Bom;
        }
        QString text;
        if (isAscii(raw)) {
            text = QString::fromLatin1(raw);
        } else {
            if (enc != Encoding::Gbk) {
                QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                text = utf8.decode(raw);
                if (utf8.hasError() && enc != Encoding::Utf8Bom) {
                    if (enc == Encoding::Utf8)
                        return false;
                    enc = Encoding::Gbk;
                } else if (enc == Encoding::Undecided) {
                    enc = Encoding::Utf8;
                }
            }
            if (enc == Encoding::Gbk)
                text = gbk.isValid() ? gbk.decode(raw) : QString::fromLatin1(raw);
        }
        bool blank = true;
        for (QChar c : text)
            blank = blank && isBlank(c);
        if (!blank) {
            const DeviceRow r = readRecord(text, line, sep);
            ++records;
            addRecord(rows, at, r, [&] {
                if (int(rows.size()) >= maxBarcodes)
                    throw DeviceLimitError(line, maxBarcodes);
            });
        }
        if (progress && line % 4096 == 0)
            progress(lines.bytesRead());
    }
    return true;
}

} // namespace

DeviceLimitError::DeviceLimitError(int line, int barcodes)
    : DeviceFileError(line, QStringLiteral("第%1行起条码超过了单次导入最多%2条的限制。").arg(line).arg(barcodes)),
      m_barcodes(barcodes)
{
}

int ReadDeviceFile(QIODevice &in, DeviceSeparator sep, std::vector<DeviceRow> &rows, int maxBarcodes,
                   const std::function<void(qint64)> &progress)
{
    Encoding enc = Encoding::Undecided;
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<DeviceRow> merged = rows;
        QHash<QString, size_t> at;
        for (size_t i = 0; i < merged.size(); ++i)
            at.insert(merged[i].barcode.trimmed(), i);
        int records = 0;
        if (pass == 1) {
            // UTF-8 at first sight, GBK further on: read again, as GBK throughout.
            if (!in.seek(0))
                throw DeviceFileError(0, QStringLiteral("文件的文字编码无法识别。"));
            enc = Encoding::Gbk;
        }
        if (readPass(in, sep, enc, merged, at, maxBarcodes, progress, records)) {
            rows = std::move(merged);
            return records;
        }
    }
    return 0;
}

std::vector<DeviceRow> ParseDeviceFile(const QByteArray &bytes, DeviceSeparator sep)
{
    // Every record in file order, repeats kept apart: the file read with nothing merged. The
    // encoding is the whole file's (UTF-8 when it carries the byte-order mark or is valid UTF-8,
    // GBK otherwise); lines are cut before
    // decoding, as the stream reading cuts them, so a line is bounded by the bytes it takes.
    const QByteArray bom("\xEF\xBB\xBF");
    bool utf8 = bytes.startsWith(bom);
    if (!utf8) {
        QStringDecoder check(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        (void)QString(check.decode(bytes));
        utf8 = !check.hasError();
    }
    QStringDecoder gbk("GBK", QStringDecoder::Flag::Stateless);
    std::vector<DeviceRow> rows;
    int line = 0;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    while (start <= n) {
        qsizetype end = start;
        while (end < n && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        ++line;
        if (end - start > kMaxDeviceLineBytes)
            throw lineTooLong(line);
        QByteArray raw = bytes.mid(start, end - start);
        if (line == 1 && raw.startsWith(bom))
            raw.remove(0, bom.size());
        const QString content =
            utf8 ? QString::fromUtf8(raw) : gbk.isValid() ? QString(gbk.decode(raw)) : QString::fromLatin1(raw);
        bool blank = true;
        for (QChar c : content)
            blank = blank && isBlank(c);
        if (!blank)
            rows.push_back(readRecord(content, line, sep));
        if (end >= n)
            break;
        start = end + 1;
        if (bytes[end] == '\r' && start < n && bytes[start] == '\n')
            ++start;
    }
    return rows;
}

void MergeDeviceRows(std::vector<DeviceRow> &rows, const std::vector<DeviceRow> &more)
{
    QHash<QString, size_t> at;
    for (size_t i = 0; i < rows.size(); ++i)
        at.insert(rows[i].barcode.trimmed(), i);
    for (const DeviceRow &r : more)
        addRecord(rows, at, r, [] {});
}

} // namespace inventory
