// .xlsx: a zip (libzip) of XML parts read with QXmlStreamReader. The parts are found the way the
// package names them (relationships), not by fixed paths, and each is streamed from the zip, so
// no part is ever held whole and a part that inflates past the limit is refused on the way.
//
// QXmlStreamReader holds a whole start tag with its attributes, and a whole run of text, as one
// token, checks attributes against each other pairwise, and keeps a stack of open elements; so
// the bytes are watched before it sees them (MarkupGuard: the size of a tag, its attributes and
// a run of text) and every element is read through XmlIn, which bounds the depth and reads
// text without recursion.
#include "platform/sheet/Readers_p.h"

#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <zip.h>

#include <functional>
#include <limits>
#include <memory>

namespace sheet {

namespace {

constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

QString zipErrorText(zip_error_t *e)
{
    return QString::fromLocal8Bit(zip_error_strerror(e));
}

constexpr int kMaxDepth = 64;                 // OOXML nests a dozen deep at most
constexpr qint64 kMaxTagBytes = 64 * 1024;    // one start tag with its attributes
constexpr int kMaxAttributes = 64;            // attributes of one element
constexpr qint64 kMaxTextRunBytes = 512 * 1024;   // a run of text: 32767 characters, escaped
constexpr int kMaxFormatChars = 1024;         // a number format (the programs allow 255)
constexpr qint64 kMaxStyles = 65536;          // cell formats, number formats
constexpr qint64 kMaxRelationships = 65536;
constexpr qint64 kMaxSheets = 4096;

// Watches the raw bytes of a part for markup that would cost QXmlStreamReader more than its size
// suggests: a start tag longer than kMaxTagBytes or with more than kMaxAttributes attributes, a
// run of text (or CDATA) longer than kMaxTextRunBytes, a comment or processing instruction longer
// than a tag, and any document type declaration. A small state machine over every byte: linear.
class MarkupGuard
{
public:
    // False, with why() set, once the bytes break a bound.
    bool feed(const char *data, qint64 n)
    {
        for (qint64 i = 0; i < n; ++i)
            if (!step(data[i]))
                return false;
        return true;
    }
    QString why() const { return m_why; }

private:
    enum State { Text, Open, Bang, Tag, Quoted, Comment, CData, Pi };

    bool fail(const QString &why)
    {
        m_why = why;
        return false;
    }

    bool step(char c)
    {
        ++m_run;
        switch (m_state) {
        case Text:
            if (c == '<') {
                m_state = Open;
                m_run = 1;
                m_attributes = 0;
                m_lead.clear();
            } else if (m_run > kMaxTextRunBytes) {
                return fail(QStringLiteral("文字过长"));
            }
            return true;
        case Open:
            if (c == '!') {
                m_state = Bang;
                return true;
            }
            if (c == '?') {
                m_state = Pi;
                return true;
            }
            m_state = Tag;
            --m_run;
            return step(c);
        case Bang:
            // "<!--" a comment, "<![CDATA[" text; anything else declares a document type.
            m_lead += c;
            if (m_lead == "--") {
                m_state = Comment;
                m_lead.clear();
            } else if (m_lead == "[CDATA[") {
                m_state = CData;
                m_lead.clear();
                m_run = 0;
            } else if (!QByteArray("--").startsWith(m_lead) && !QByteArray("[CDATA[").startsWith(m_lead)) {
                return fail(QStringLiteral("含有文档类型定义"));
            }
            return true;
        case Tag:
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_state = Quoted;
            } else if (c == '=') {
                if (++m_attributes > kMaxAttributes)
                    return fail(QStringLiteral("一个元素的属性太多"));
            } else if (c == '>') {
                m_state = Text;
                m_run = 0;
                return true;
            }
            break;
        case Quoted:
            if (c == m_quote)
                m_state = Tag;
            break;
        case Comment:
        case Pi:
        case CData: {
            // Ends with "-->", "?>" or "]]>": the last bytes seen tell.
            m_lead += c;
            if (m_lead.size() > 3)
                m_lead.remove(0, 1);
            const bool end = m_state == Comment ? m_lead.endsWith("-->")
                             : m_state == Pi    ? m_lead.endsWith("?>")
                                                : m_lead.endsWith("]]>");
            if (end) {
                m_state = Text;
                m_run = 0;
                m_lead.clear();
                return true;
            }
            if (m_state == CData ? m_run > kMaxTextRunBytes : m_run > kMaxTagBytes)
                return fail(m_state == CData ? QStringLiteral("文字过长") : QStringLiteral("标记过长"));
            return true;
        }
        }
        if (m_run > kMaxTagBytes)
            return fail(QStringLiteral("标记过长"));
        return true;
    }

    State m_state = Text;
    char m_quote = 0;
    qint64 m_run = 0;
    int m_attributes = 0;
    QByteArray m_lead;
    QString m_why;
};

// One part of the archive as a sequential device that stops after `limit` bytes, and at the first
// markup the guard refuses.
class PartDevice : public QIODevice
{
public:
    PartDevice(zip_file_t *file, qint64 limit) : m_file(file), m_limit(limit) {}
    ~PartDevice() override
    {
        if (m_file)
            zip_fclose(m_file);
    }
    bool isSequential() const override { return true; }
    bool overLimit() const { return m_overLimit; }
    bool failed() const { return m_failed; }
    QString failure() const { return m_failure; }
    bool refused() const { return !m_refusal.isEmpty(); }
    QString refusal() const { return m_refusal; }
    qint64 total() const { return m_total; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_eof || m_failed || m_overLimit || refused())
            return -1;
        // QIODevice asks for nothing at times; that is no end of the part.
        if (maxSize <= 0)
            return 0;
        // One byte past the limit tells a part that is exactly at the limit from a longer one.
        const qint64 want = std::min(maxSize, m_limit + 1 - m_total);
        const zip_int64_t n = zip_fread(m_file, data, zip_uint64_t(want));
        if (n < 0) {
            m_failed = true;
            m_failure = QString::fromLocal8Bit(zip_file_strerror(m_file));
            return -1;
        }
        if (n == 0) {
            m_eof = true;
            return -1;
        }
        m_total += n;
        if (m_total > m_limit) {
            m_overLimit = true;
            return -1;
        }
        if (!m_guard.feed(data, n)) {
            m_refusal = m_guard.why();
            return -1;
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    zip_file_t *m_file;
    qint64 m_limit;
    qint64 m_total = 0;
    bool m_eof = false;
    bool m_failed = false;
    bool m_overLimit = false;
    QString m_failure;
    MarkupGuard m_guard;
    QString m_refusal;
};

// The elements of a part, read through QXmlStreamReader with the depth bounded: every read goes
// through next(), so no element nests deeper than kMaxDepth and nothing recurses.
class XmlIn
{
public:
    XmlIn(QXmlStreamReader &x, const QString &part) : m_x(x), m_part(part) {}

    QXmlStreamReader &reader() { return m_x; }
    bool atEnd() const { return m_x.atEnd(); }
    int depth() const { return m_depth; }

    QXmlStreamReader::TokenType next()
    {
        const auto t = m_x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (++m_depth > kMaxDepth)
                throw damaged(QStringLiteral("%1 的元素嵌套超过 %2 层").arg(m_part).arg(kMaxDepth));
        } else if (t == QXmlStreamReader::EndElement) {
            --m_depth;
        } else if (t == QXmlStreamReader::DTD) {
            throw damaged(QStringLiteral("%1 含有文档类型定义").arg(m_part));
        }
        return t;
    }

    // After a StartElement: the text of the element and of everything inside it, read up to its
    // end; at most kMaxCellChars characters.
    QString text()
    {
        QString out;
        const int end = m_depth - 1;
        while (!m_x.atEnd()) {
            const auto t = next();
            if (t == QXmlStreamReader::Characters || t == QXmlStreamReader::EntityReference) {
                if (out.size() + m_x.text().size() > kMaxCellChars)
                    throw textTooLong();
                out += m_x.text();
            } else if (t == QXmlStreamReader::EndElement && m_depth == end) {
                break;
            }
        }
        return out;
    }

    // After a StartElement: passes over the element and everything inside it.
    void skip()
    {
        const int end = m_depth - 1;
        while (!m_x.atEnd())
            if (next() == QXmlStreamReader::EndElement && m_depth == end)
                break;
    }

private:
    QXmlStreamReader &m_x;
    QString m_part;
    int m_depth = 0;
};

struct Relationship
{
    QString type;     // the last segment of the type URI ("worksheet", "sharedStrings" ...)
    QString target;   // the part name, resolved, without a leading "/"
};

// "_x000D_" escapes of control characters in OOXML text.
QString unescapeText(QString s)
{
    if (!s.contains(QLatin1String("_x")))
        return s;
    static const QRegularExpression re(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    int last = 0;
    auto it = re.globalMatch(s);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(s).mid(last, m.capturedStart() - last);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        last = m.capturedEnd();
    }
    out += QStringView(s).mid(last);
    return out;
}

// Joins a relationship target to the folder of the part that names it.
QString resolvePart(const QString &sourcePart, const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    const int slash = sourcePart.lastIndexOf(QLatin1Char('/'));
    QStringList parts = slash < 0 ? QStringList() : sourcePart.left(slash).split(QLatin1Char('/'));
    for (const QString &seg : target.split(QLatin1Char('/'))) {
        if (seg == QLatin1String(".."))
            { if (!parts.isEmpty()) parts.removeLast(); }
        else if (!seg.isEmpty() && seg != QLatin1String("."))
            parts << seg;
    }
    return parts.join(QLatin1Char('/'));
}

// The relationships part of a part: "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
QString relsOf(const QString &part)
{
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// The relationship id attribute (r:id in any prefix).
QString relId(const QXmlStreamAttributes &attrs)
{
    for (const QXmlStreamAttribute &a : attrs)
        if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
            return a.value().toString();
    return {};
}

// A cell reference "AB12" as column and row from 0; false when it is not one.
bool parseRef(QStringView ref, int &column, int &row)
{
    int i = 0;
    long long col = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        col = col * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (col > kMaxColumns)
            return false;
        ++i;
    }
    if (i == 0 || i == ref.size())
        return false;
    long long r = 0;
    for (; i < ref.size(); ++i) {
        if (!ref[i].isDigit())
            return false;
        r = r * 10 + ref[i].digitValue();
        if (r > kMaxRows)
            return false;
    }
    if (r < 1)
        return false;
    column = int(col - 1);
    row = int(r - 1);
    return true;
}

// Whether a number format shows a date or time: builtin ids, or a code with date letters outside
// quoted text, escapes and bracketed parts (colours, locales).
bool isDateFormat(int id, const QString &code)
{
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
        (id >= 50 && id <= 58))
        return true;
    if (code.isEmpty())
        return false;
    bool quoted = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            if (c == QLatin1Char('"'))
                quoted = false;
            continue;
        }
        switch (c.unicode()) {
        case '"': quoted = true; break;
        case '\\': case '_': case '*': ++i; break;
        case '[': {
            const int end = code.indexOf(QLatin1Char(']'), i);
            if (end < 0)
                return false;
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            // Elapsed time: [h], [mm], [ss].
            if (!inner.isEmpty() && QStringLiteral("hms").contains(inner[0]) &&
                inner.count(inner[0]) == inner.size())
                return true;
            i = end;
            break;
        }
        default:
            if (QStringLiteral("dDmMyYhHsS").contains(c))
                return true;
            // "General" and its like carry none of those letters; other sections start a new
            // format that the first section already decided.
            if (c == QLatin1Char(';'))
                return false;
        }
    }
    return false;
}

class XlsxWorkbook : public Workbook
{
public:
    XlsxWorkbook(const QString &path, const Limits &limits) : m_limits(limits)
    {
        int err = 0;
        const QByteArray p = QFile::encodeName(path);
        m_zip = zip_open(p.constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
        if (!m_zip) {
            zip_error_t e;
            zip_error_init_with_code(&e, err);
            const QString text = zipErrorText(&e);
            zip_error_fini(&e);
            throw damaged(text);
        }
        try {
            load();
        } catch (...) {
            zip_discard(m_zip);
            m_zip = nullptr;
            throw;
        }
    }
    ~XlsxWorkbook() override
    {
        if (m_zip)
            zip_discard(m_zip);
    }

    QStringList sheetNames() const override
    {
        QStringList names;
        for (const auto &s : m_sheets)
            names << s.first;
        return names;
    }

    Sheet readSheet(int index) override
    {
        if (index < 0 || size_t(index) >= m_sheets.size())
            throw Error(QStringLiteral("工作簿中没有第 %1 个工作表。").arg(index + 1));
        loadSharedStrings();
        Sheet sheet;
        sheet.name = m_sheets[size_t(index)].first;
        const QString part = m_sheets[size_t(index)].second;
        SheetBuilder builder(sheet, m_limits);
        readPart(part, [&](XmlIn &x, const PartDevice &dev) { readCells(x, dev, part, builder); });
        builder.finish();
        return sheet;
    }

private:
    // Streams one part through a reader; errors of the XML, the zip and the limits become Error.
    void readPart(const QString &part, const std::function<void(XmlIn &, const PartDevice &)> &read)
    {
        const QByteArray name = part.toUtf8();
        const zip_int64_t idx = zip_name_locate(m_zip, name.constData(), ZIP_FL_NOCASE);
        if (idx < 0)
            throw damaged(QStringLiteral("缺少 %1").arg(part));
        zip_stat_t st;
        zip_stat_init(&st);
        m_partSize = 0;
        if (zip_stat_index(m_zip, zip_uint64_t(idx), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
            if (st.size > zip_uint64_t(m_limits.maxPartBytes))
                throw tooBig(part);
            m_partSize = qint64(st.size);
        }
        zip_file_t *f = zip_fopen_index(m_zip, zip_uint64_t(idx), 0);
        if (!f)
            throw damaged(QStringLiteral("%1：%2").arg(part, QString::fromLocal8Bit(zip_strerror(m_zip))));
        PartDevice dev(f, m_limits.maxPartBytes);
        dev.open(QIODevice::ReadOnly);
        QXmlStreamReader x(&dev);
        XmlIn in(x, part);
        const auto check = [&] {
            if (dev.overLimit())
                throw tooBig(part);
            if (dev.refused())
                throw damaged(QStringLiteral("%1：%2").arg(part, dev.refusal()));
            if (dev.failed())
                throw damaged(QStringLiteral("%1：%2").arg(part, dev.failure()));
        };
        try {
            read(in, dev);
        } catch (const Error &) {
            // A refusal of the device shows as broken XML or a cut element first: say the cause.
            check();
            throw;
        }
        check();
        if (x.hasError() && x.error() != QXmlStreamReader::CustomError)
            throw damaged(QStringLiteral("%1 第 %2 行：%3").arg(part).arg(x.lineNumber()).arg(x.errorString()));
    }

    Error tooBig(const QString &part) const
    {
        return Error(QStringLiteral("EXCEL文件中的 %1 超过 %2 MB，文件可能已损坏，不能读取。")
                         .arg(part)
                         .arg(m_limits.maxPartBytes / (1024 * 1024)));
    }

    static Error tooMany(const QString &part, const QString &what, qint64 limit)
    {
        return Error(QStringLiteral("EXCEL文件中的 %1 有超过 %2 个%3，文件可能已损坏，不能读取。")
                         .arg(part)
                         .arg(limit)
                         .arg(what));
    }

    bool hasPart(const QString &part) const
    {
        const QByteArray name = part.toUtf8();
        return zip_name_locate(m_zip, name.constData(), ZIP_FL_NOCASE) >= 0;
    }

    QHash<QString, Relationship> readRels(const QString &sourcePart)
    {
        QHash<QString, Relationship> rels;
        const QString part = relsOf(sourcePart);
        if (!hasPart(part))
            return rels;
        readPart(part, [&](XmlIn &x, const PartDevice &) {
            while (!x.atEnd()) {
                if (x.next() == QXmlStreamReader::StartElement &&
                    x.reader().name() == QLatin1String("Relationship")) {
                    const auto a = x.reader().attributes();
                    if (a.value(QLatin1String("TargetMode")) == QLatin1String("External"))
                        continue;
                    if (rels.size() >= kMaxRelationships)
                        throw tooMany(part, QStringLiteral("关系"), kMaxRelationships);
                    const QString type = a.value(QLatin1String("Type")).toString();
                    rels.insert(a.value(QLatin1String("Id")).toString(),
                                {type.mid(type.lastIndexOf(QLatin1Char('/')) + 1),
                                 resolvePart(sourcePart, a.value(QLatin1String("Target")).toString())});
                }
            }
        });
        return rels;
    }

    void load()
    {
        // The workbook part, as the package names it.
        QString workbook = QStringLiteral("xl/workbook.xml");
        for (const Relationship &r : readRels(QString()))
            if (r.type == QLatin1String("officeDocument"))
                workbook = r.target;
        const auto rels = readRels(workbook);
        for (const Relationship &r : rels) {
            if (r.type == QLatin1String("sharedStrings"))
                m_sharedPart = r.target;
            else if (r.type == QLatin1String("styles"))
                m_stylesPart = r.target;
        }
        readPart(workbook, [&](XmlIn &x, const PartDevice &) {
            while (!x.atEnd()) {
                if (x.next() != QXmlStreamReader::StartElement)
                    continue;
                const auto a = x.reader().attributes();
                if (x.reader().name() == QLatin1String("workbookPr")) {
                    const auto v = a.value(QLatin1String("date1904"));
                    m_date1904 = v == QLatin1String("1") || v == QLatin1String("true");
                } else if (x.reader().name() == QLatin1String("sheet")) {
                    const auto it = rels.constFind(relId(a));
                    if (it == rels.constEnd() || it->type != QLatin1String("worksheet"))
                        continue;
                    if (qint64(m_sheets.size()) >= kMaxSheets)
                        throw tooMany(workbook, QStringLiteral("工作表"), kMaxSheets);
                    m_sheets.emplace_back(a.value(QLatin1String("name")).toString(), it->target);
                }
            }
        });
        if (m_sheets.empty())
            throw damaged(QStringLiteral("工作簿中没有工作表"));
        if (!m_stylesPart.isEmpty() && hasPart(m_stylesPart))
            loadStyles();
    }

    void loadStyles()
    {
        // Whether a number format shows a date is decided once per format, not once per style
        // that uses it.
        QHash<int, bool> dateFormat;
        const auto isDate = [&](int id) {
            const auto it = dateFormat.constFind(id);
            if (it != dateFormat.constEnd())
                return *it;
            return isDateFormat(id, QString());
        };
        readPart(m_stylesPart, [&](XmlIn &x, const PartDevice &) {
            bool inXfs = false;
            int inXfsDepth = 0;
            while (!x.atEnd()) {
                const auto t = x.next();
                if (t == QXmlStreamReader::EndElement && inXfs && x.depth() < inXfsDepth)
                    inXfs = false;
                if (t != QXmlStreamReader::StartElement)
                    continue;
                const auto &r = x.reader();
                const auto a = r.attributes();
                if (r.name() == QLatin1String("numFmt")) {
                    const auto code = a.value(QLatin1String("formatCode"));
                    if (code.size() > kMaxFormatChars)
                        throw Error(QStringLiteral("EXCEL文件中的数字格式超过 %1 个字符，文件可能已损坏，不能读取。")
                                        .arg(kMaxFormatChars));
                    if (dateFormat.size() >= kMaxStyles)
                        throw tooMany(m_stylesPart, QStringLiteral("数字格式"), kMaxStyles);
                    const int id = a.value(QLatin1String("numFmtId")).toInt();
                    dateFormat.insert(id, isDateFormat(id, code.toString()));
                } else if (r.name() == QLatin1String("cellXfs")) {
                    inXfs = true;
                    inXfsDepth = x.depth();
                } else if (inXfs && r.name() == QLatin1String("xf")) {
                    if (qint64(m_dateStyles.size()) >= kMaxStyles)
                        throw tooMany(m_stylesPart, QStringLiteral("单元格格式"), kMaxStyles);
                    m_dateStyles.push_back(isDate(a.value(QLatin1String("numFmtId")).toInt()));
                }
            }
        });
    }

    void loadSharedStrings()
    {
        if (m_sharedLoaded)
            return;
        m_sharedLoaded = true;
        if (m_sharedPart.isEmpty() || !hasPart(m_sharedPart))
            return;
        qint64 chars = 0;
        readPart(m_sharedPart, [&](XmlIn &x, const PartDevice &) {
            while (!x.atEnd()) {
                if (x.next() != QXmlStreamReader::StartElement || x.reader().name() != QLatin1String("si"))
                    continue;
                if (qint64(m_shared.size()) >= m_limits.maxSharedStrings)
                    throw tooMany(m_sharedPart, QStringLiteral("共享字符串"), m_limits.maxSharedStrings);
                QString text = readRichText(x);
                chars += text.size();
                if (chars > m_limits.maxTextChars)
                    throw Error(QStringLiteral("EXCEL文件中的共享字符串超过 %1 个字符，不能读取。")
                                    .arg(m_limits.maxTextChars));
                m_shared.push_back(std::move(text));
            }
        });
        m_shared.shrink_to_fit();
    }

    // After the StartElement of <si> or <is>: its <t> parts up to its end, without phonetic runs
    // (<rPh>), at most kMaxCellChars characters.
    static QString readRichText(XmlIn &x)
    {
        QString text;
        const int end = x.depth() - 1;
        int phonetic = 0;   // depth of an open <rPh>, 0 outside
        while (!x.atEnd()) {
            const auto t = x.next();
            if (t == QXmlStreamReader::StartElement) {
                if (phonetic)
                    continue;
                if (x.reader().name() == QLatin1String("rPh")) {
                    phonetic = x.depth();
                } else if (x.reader().name() == QLatin1String("t")) {
                    const QString part = x.text();
                    if (text.size() + part.size() > kMaxCellChars)
                        throw textTooLong();
                    text += part;
                }
            } else if (t == QXmlStreamReader::EndElement) {
                if (phonetic && x.depth() < phonetic)
                    phonetic = 0;
                if (x.depth() == end)
                    break;
            }
        }
        return unescapeText(text);
    }

    void readCells(XmlIn &x, const PartDevice &dev, const QString &part, SheetBuilder &builder)
    {
        int row = -1;
        int column = -1;
        qint64 seen = 0;
        while (!x.atEnd()) {
            if (x.next() != QXmlStreamReader::StartElement)
                continue;
            const auto &r = x.reader();
            if (r.name() == QLatin1String("row")) {
                const auto n0 = r.attributes().value(QLatin1String("r"));
                // A row without its number follows the one before.
                const int n = n0.isEmpty() ? rowNumber(QString::number(row + 2), part) : rowNumber(n0, part);
                row = n - 1;
                column = -1;
                // Every few thousand rows: how far into the part the reading is.
                if (++seen % 4096 == 0)
                    report(dev.total(), std::max(m_partSize, dev.total()));
                continue;
            }
            if (r.name() != QLatin1String("c"))
                continue;
            const auto a = r.attributes();
            const QString ref = a.value(QLatin1String("r")).toString();
            if (ref.isEmpty()) {
                if (row < 0)
                    row = 0;
                if (++column >= kMaxColumns)
                    throw damaged(QStringLiteral("%1 的列超出范围").arg(part));
            } else if (!parseRef(ref, column, row)) {
                throw damaged(QStringLiteral("%1 的单元格地址 %2 无效").arg(part, ref));
            }
            const QString type = a.value(QLatin1String("t")).toString();
            const int style = a.value(QLatin1String("s")).toInt();
            QString v;
            QString inl;
            bool hasValue = false;
            const int cellEnd = x.depth() - 1;
            while (!x.atEnd()) {
                const auto t = x.next();
                if (t == QXmlStreamReader::EndElement && x.depth() == cellEnd)
                    break;
                if (t != QXmlStreamReader::StartElement)
                    continue;
                if (r.name() == QLatin1String("v")) {
                    v = x.text();
                    hasValue = true;
                } else if (r.name() == QLatin1String("is")) {
                    inl = readRichText(x);
                    hasValue = true;
                } else {
                    x.skip();
                }
            }
            if (r.hasError() || !hasValue)
                continue;
            builder.put(row, column, makeCell(type, style, v, inl, ref), type != QLatin1String("s"));
        }
        report(dev.total(), std::max(m_partSize, dev.total()));
    }

    // The number of a <row> (1 to kMaxRows), or the refusal naming what is wrong with it. A row
    // outside the sheet is named by its number when that is of a sensible length, else only as
    // "过大" or "过小": its digits may be any number of them.
    static int rowNumber(QStringView text, const QString &part)
    {
        QStringView digits = text;
        const bool negative = digits.startsWith(QLatin1Char('-'));
        if (negative || digits.startsWith(QLatin1Char('+')))
            digits = digits.mid(1);
        bool number = !digits.isEmpty();
        for (const QChar c : digits)
            number = number && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!number) {
            const QString shown = text.size() <= 20 ? text.toString() : text.left(20).toString() + QStringLiteral("…");
            throw damaged(QStringLiteral("%1 的行号“%2”不是数字").arg(part, shown));
        }
        while (digits.size() > 1 && digits.front() == QLatin1Char('0'))
            digits = digits.mid(1);
        const qint64 n = digits.size() <= 15 ? digits.toLongLong() : std::numeric_limits<qint64>::max();
        const QString named = digits.size() <= 15
                                  ? QStringLiteral(" %1%2 ").arg(negative && n ? QStringLiteral("-") : QString()).arg(n)
                                  : QString();
        if (!negative && n > kMaxRows)
            throw damaged(QStringLiteral("%1 的行号%2过大（工作表最多 %3 行）").arg(part, named).arg(kMaxRows));
        if (negative || n < 1)
            throw damaged(QStringLiteral("%1 的行号%2过小（行号从 1 开始）").arg(part, named));
        return int(n);
    }

    Cell makeCell(const QString &type, int style, const QString &v, const QString &inl,
                  const QString &ref) const
    {
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int i = v.trimmed().toInt(&ok);
            if (!ok || i < 0 || size_t(i) >= m_shared.size())
                throw damaged(QStringLiteral("单元格 %1 引用的共享字符串 %2 不存在").arg(ref, v));
            return Cell::fromText(m_shared[size_t(i)]);
        }
        if (type == QLatin1String("inlineStr"))
            return Cell::fromText(inl);
        if (type == QLatin1String("str"))
            return Cell::fromText(unescapeText(v));
        if (type == QLatin1String("b"))
            return Cell::fromBoolean(v.trimmed() == QLatin1String("1") ||
                                     v.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
        if (type == QLatin1String("e"))
            return Cell::fromError(v);
        if (type == QLatin1String("d")) {
            QDateTime dt = QDateTime::fromString(v.trimmed(), Qt::ISODate);
            if (!dt.isValid())
                dt = QDateTime(QDate::fromString(v.trimmed(), Qt::ISODate), QTime(0, 0));
            if (!dt.isValid())
                throw damaged(QStringLiteral("单元格 %1 的日期 %2 无效").arg(ref, v));
            const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
            return Cell::fromDate(double(epoch.secsTo(QDateTime(dt.date(), dt.time(), Qt::UTC))) / 86400.0);
        }
        if (v.trimmed().isEmpty())
            return {};
        bool ok = false;
        double d = v.trimmed().toDouble(&ok);
        if (!ok)
            throw damaged(QStringLiteral("单元格 %1 的数值 %2 无效").arg(ref, v));
        if (style >= 0 && size_t(style) < m_dateStyles.size() && m_dateStyles[size_t(style)]) {
            if (m_date1904)
                d += 1462;
            // The 1900 system counts a 29 February 1900 that never was; serials before it are
            // one day early against the calendar.
            else if (d < 60)
                d += 1;
            return Cell::fromDate(d);
        }
        return Cell::fromNumber(d);
    }

    zip_t *m_zip = nullptr;
    Limits m_limits;
    qint64 m_partSize = 0;   // uncompressed size of the part being read, when the zip tells
    std::vector<std::pair<QString, QString>> m_sheets;   // name, part
    QString m_sharedPart, m_stylesPart;
    std::vector<QString> m_shared;
    bool m_sharedLoaded = false;
    std::vector<bool> m_dateStyles;
    bool m_date1904 = false;
};

} // namespace

std::unique_ptr<Workbook> openXlsx(const QString &path, const Limits &limits)
{
    return std::make_unique<XlsxWorkbook>(path, limits);
}

} // namespace sheet
