#include "inventory/rules/DeviceFile.h"

#include <QHash>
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
    r.qty = *qty;
    return r;
}

} // namespace

DeviceFileError::DeviceFileError(int line, const QString &message)
    : std::runtime_error(message.toStdString()), m_line(line), m_message(message)
{
}

QString DecodeDeviceText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gbk("GBK");
    if (gbk.isValid())
        return gbk.decode(bytes);
    return QString::fromLatin1(bytes);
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

std::vector<DeviceRow> ParseDeviceFile(const QByteArray &bytes, DeviceSeparator sep)
{
    const QString text = DecodeDeviceText(bytes);
    std::vector<DeviceRow> rows;
    int line = 0;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start <= n) {
        // LF, CR LF and a lone CR all end a line.
        qsizetype end = start;
        while (end < n && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r'))
            ++end;
        ++line;
        const QString content = text.mid(start, end - start);
        bool blank = true;
        for (QChar c : content)
            blank = blank && isBlank(c);
        if (!blank)
            rows.push_back(readRecord(content, line, sep));
        if (end >= n)
            break;
        start = end + 1;
        if (text[end] == QLatin1Char('\r') && start < n && text[start] == QLatin1Char('\n'))
            ++start;
    }
    return rows;
}

void MergeDeviceRows(std::vector<DeviceRow> &rows, const std::vector<DeviceRow> &more)
{
    QHash<QString, size_t> at;
    for (size_t i = 0; i < rows.size(); ++i)
        at.insert(rows[i].barcode.trimmed(), i);
    for (const DeviceRow &r : more) {
        const QString key = r.barcode.trimmed();
        auto it = at.constFind(key);
        if (it == at.constEnd()) {
            at.insert(key, rows.size());
            rows.push_back(r);
            rows.back().barcode = key;
            continue;
        }
        DeviceRow &into = rows[*it];
        const db::Decimal4 sum = into.qty + r.qty;
        if (sum > db::Decimal4::max() || sum < db::Decimal4::min())
            throw std::overflow_error(
                QStringLiteral("条码【%1】的数量合计超出了可以记录的范围。").arg(key).toStdString());
        into.qty = sum;
    }
}

} // namespace inventory
