/*
 * Holds a settings file in memory as a list of lines, answers lookups by scanning that list and
 * writes the whole list back after a change. load() decodes the bytes and parseLine() sorts each
 * line into a kind while keeping its raw text, which is what save() writes out. Each changing
 * method brackets its edit with beginChange(), which re-reads the file, and endChange(), which
 * saves if m_dirty was set. Inside batch() m_batchDepth is above zero, which turns both into
 * no-ops, so the edits gather in memory until the outermost batch ends.
 */
#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace ini {

namespace {

// A settings file is a few kilobytes; anything beyond this is not one, and is left alone.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

// The blanks the Windows routines trim: ASCII white space only (an ideographic space in a
// Chinese value is part of the value).
bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\r' || u == '\n' || u == '\v' || u == '\f';
}

// QString::trimmed would not do here, as it also strips Unicode spaces. Text made only of blanks
// becomes empty: the first loop runs to the end and the second has nothing left.
QString trimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s.at(b)))
        ++b;
    while (e > b && isBlank(s.at(e - 1)))
        --e;
    return (b == 0 && e == s.size()) ? s : s.mid(b, e - b);
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasLineBreak(const QString &s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

[[noreturn]] void fail(const QString &path, const QString &reason)
{
    // Both texts go into one arg() call, so a "%2" that happens to be part of the path is not
    // taken for the second placeholder.
    throw std::runtime_error(
        QStringLiteral("无法写入设置文件 %1：%2").arg(QDir::toNativeSeparators(path), reason).toStdString());
}

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

QString decodeText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d.decode(QByteArrayView(bytes).sliced(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d.decode(QByteArrayView(bytes).sliced(2));
    }
    // Stateless makes a sequence cut off at the end of the data count as an error, where a
    // stateful decoder would wait for more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding runs when the result is converted to QString, so hasError() means something
    // only after this line; an auto variable would postpone it. The GBK bytes D6 D0 fail here,
    // because D0 cannot follow D6 in UTF-8, and go on to the GBK decoder.
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gbk("GBK");
    // GBK support depends on how Qt was built. Latin-1 is the last resort because it accepts any
    // byte.
    if (gbk.isValid())
        return gbk.decode(bytes);
    return QString::fromLatin1(bytes);
}

// Writes all of data to fd, resuming after interruptions and partial writes.
bool writeAll(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{
    load();
}

// Calling this inside a batch drops the changes gathered so far, because load() clears both the
// lines and m_dirty.
void IniFile::reload()
{
    load();
}

void IniFile::load()
{
    // Everything is reset first, so each early return below leaves an empty file in memory.
    // m_unreadable then tells a file that could not be read from one that is missing, and only the
    // former blocks writing.
    m_lines.clear();
    m_eol = QStringLiteral("\n");
    m_unreadable = false;
    m_readError.clear();
    m_dirty = false;

    const QFileInfo fi(m_path);
    m_exists = fi.exists();
    if (!m_exists)
        return;
    if (fi.isDir()) {
        m_unreadable = true;
        m_readError = QStringLiteral("是一个目录");
        return;
    }
    if (fi.size() > kMaxFileSize) {
        m_unreadable = true;
        m_readError = QStringLiteral("文件过大");
        return;
    }
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_unreadable = true;
        m_readError = f.errorString();
        return;
    }
    // Asking for one byte more than the limit reveals a file that grew after the size check.
    // Otherwise a cut-off copy would be parsed and could later be saved over the full one.
    const QByteArray bytes = f.read(kMaxFileSize + 1);
    if (f.error() != QFileDevice::NoError || bytes.size() > kMaxFileSize) {
        m_unreadable = true;
        m_readError = f.error() != QFileDevice::NoError ? f.errorString() : QStringLiteral("文件过大");
        return;
    }
    parse(decodeText(bytes));
}

void IniFile::parse(const QString &text)
{
    // The first line break decides for the whole file: parsing strips the breaks and save() puts
    // m_eol after each line, so mixed endings become uniform at the next save.
    const qsizetype firstNl = text.indexOf(QLatin1Char('\n'));
    if (firstNl > 0 && text.at(firstNl - 1) == QLatin1Char('\r'))
        m_eol = QStringLiteral("\r\n");

    qsizetype start = 0;
    // A final line break adds no empty line: "a\nb\n" gives two lines and stops with start equal
    // to the size. A last line without a break is still taken.
    while (start < text.size()) {
        qsizetype nl = text.indexOf(QLatin1Char('\n'), start);
        if (nl < 0)
            nl = text.size();
        qsizetype end = nl;
        if (end > start && text.at(end - 1) == QLatin1Char('\r'))
            --end;
        m_lines.push_back(parseLine(text.mid(start, end - start)));
        start = nl + 1;
    }
}

// A line that fits no pattern, such as "[abc" or "=x", stays Kind::Other and survives through raw.
// " Mode = a=b" gives the name "Mode" and the value "a=b". "#" has no special meaning, so "#x=1"
// is a key named "#x".
IniFile::Line IniFile::parseLine(const QString &raw)
{
    Line line;
    line.raw = raw;
    const QString t = trimBlanks(raw);
    if (t.isEmpty()) {
        line.kind = Kind::Blank;
    } else if (t.startsWith(QLatin1Char(';'))) {
        line.kind = Kind::Comment;
    } else if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        if (close > 0) {
            line.kind = Kind::Section;
            line.name = trimBlanks(t.mid(1, close - 1));
        }
    } else {
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        if (eq > 0) {
            line.name = trimBlanks(t.left(eq));
            if (!line.name.isEmpty()) {
                line.kind = Kind::Key;
                line.value = trimBlanks(t.mid(eq + 1));
            }
        }
    }
    return line;
}

int IniFile::findSection(const QString &section) const
{
    const QString name = trimBlanks(section);
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Kind::Section && sameName(m_lines[i].name, name))
            return int(i);
    return -1;
}

// Any header ends the section, even one repeating the same name, so keys under the repeat are not
// found by lookups.
int IniFile::sectionEnd(int hdr) const
{
    for (size_t i = size_t(hdr) + 1; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Kind::Section)
            return int(i);
    return int(m_lines.size());
}

// hdr must be the index of a real header; callers check for -1 first. Keys above the first header
// belong to no section and cannot be reached.
int IniFile::findKey(int hdr, const QString &key) const
{
    const QString name = trimBlanks(key);
    const int end = sectionEnd(hdr);
    for (int i = hdr + 1; i < end; ++i)
        if (m_lines[size_t(i)].kind == Kind::Key && sameName(m_lines[size_t(i)].name, name))
            return i;
    return -1;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const int hdr = findSection(section);
    if (hdr < 0)
        return def;
    const int k = findKey(hdr, key);
    return k < 0 ? def : m_lines[size_t(k)].value;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const int hdr = findSection(section);
    if (hdr < 0)
        return def;
    const int k = findKey(hdr, key);
    if (k < 0)
        return def;
    const QString t = trimBlanks(m_lines[size_t(k)].value);
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-'))) {
        negative = t.at(i) == QLatin1Char('-');
        ++i;
    }
    // Nothing is left after the optional sign, so an empty value and a lone "-" both give the
    // default.
    if (i == t.size())
        return def;
    qint64 n = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t.at(i).unicode();
        if (c < '0' || c > '9')
            return def;
        n = n * 10 + (c - '0');
        // Checked at each digit so that a long run of digits cannot overflow n. The bound is one
        // above INT_MAX to let "-2147483648" through; without the sign the same digits are refused
        // by the range check after the loop.
        if (n > qint64(INT_MAX) + 1)
            return def;
    }
    if (negative)
        n = -n;
    if (n > INT_MAX || n < INT_MIN)
        return def;
    return int(n);
}

bool IniFile::sectionExists(const QString &section) const
{
    return findSection(section) >= 0;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    const int hdr = findSection(section);
    return hdr >= 0 && findKey(hdr, key) >= 0;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Line &l : m_lines)
        if (l.kind == Kind::Section && !out.contains(l.name, Qt::CaseInsensitive))
            out << l.name;
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    const int hdr = findSection(section);
    if (hdr < 0)
        return out;
    const int end = sectionEnd(hdr);
    for (int i = hdr + 1; i < end; ++i) {
        const Line &l = m_lines[size_t(i)];
        // A repeated key is listed once, under its first spelling, which is also the line
        // readString answers from.
        if (l.kind == Kind::Key && !out.contains(l.name, Qt::CaseInsensitive))
            out << l.name;
    }
    return out;
}

void IniFile::beginChange()
{
    // Re-reading during a batch would throw away the edits made by its earlier calls.
    if (m_batchDepth > 0)
        return;
    // Pick up what another writer stored meanwhile, so only the asked-for keys change.
    load();
    if (m_unreadable)
        fail(m_path, QStringLiteral("现有文件无法读取（%1），未作修改").arg(m_readError));
}

void IniFile::endChange()
{
    // m_dirty stays false when an edit changed nothing, and then the file on disk is not touched.
    if (m_batchDepth == 0 && m_dirty)
        save();
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const QString sec = trimBlanks(section);
    const QString k = trimBlanks(key);
    // Names are checked before anything is loaded or changed, so a refusal leaves memory and disk
    // as they were. They must read back the same through parseLine: a section "a]b" would return
    // as "a".
    if (sec.isEmpty() || hasLineBreak(sec) || sec.contains(QLatin1Char(']')))
        fail(m_path, QStringLiteral("节名“%1”不能写入").arg(section));
    // A key "a=b" with the value "c" would read back as the key "a" with the value "b=c".
    if (k.isEmpty() || hasLineBreak(k) || k.contains(QLatin1Char('=')) || k.startsWith(QLatin1Char(';'))
        || k.startsWith(QLatin1Char('[')))
        fail(m_path, QStringLiteral("键名“%1”不能写入").arg(key));
    if (hasLineBreak(value))
        fail(m_path, QStringLiteral("键“%1”的值含有换行符").arg(k));

    beginChange();
    const int hdr = findSection(sec);
    if (hdr < 0) {
        if (!m_lines.empty() && m_lines.back().kind != Kind::Blank)
            m_lines.push_back(Line{Kind::Blank, QString(), QString(), QString()});
        m_lines.push_back(Line{Kind::Section, QLatin1Char('[') + sec + QLatin1Char(']'), sec, QString()});
        m_lines.push_back(Line{Kind::Key, k + QLatin1Char('=') + value, k, trimBlanks(value)});
        m_dirty = true;
    } else if (const int at = findKey(hdr, k); at >= 0) {
        Line &l = m_lines[size_t(at)];
        const QString raw = l.name + QLatin1Char('=') + value;
        // The raw lines are compared, not the values. Storing "1" again over "Mode=1" writes
        // nothing, while "Mode = 1" is rewritten without the blanks.
        if (l.raw != raw) {
            l.raw = raw;
            l.value = trimBlanks(value);
            m_dirty = true;
        }
    } else {
        // After the section's last entry, so blank lines and comments before the next section stay there.
        int pos = hdr + 1;
        const int end = sectionEnd(hdr);
        // With the lines "[A]", "x=1", a blank, "; note" and "[B]", hdr is 0 and end is 4, so pos
        // becomes 2 and the new key lands right below "x=1". In a section without entries it goes
        // directly under the header.
        for (int i = hdr + 1; i < end; ++i)
            if (m_lines[size_t(i)].kind == Kind::Key || m_lines[size_t(i)].kind == Kind::Other)
                pos = i + 1;
        m_lines.insert(m_lines.begin() + pos, Line{Kind::Key, k + QLatin1Char('=') + value, k, trimBlanks(value)});
        m_dirty = true;
    }
    endChange();
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::eraseSection(const QString &section)
{
    beginChange();
    // The header is looked up afresh each round, since erasing shifts the indexes. Comments and
    // blank lines up to the next header go too.
    for (int hdr = findSection(section); hdr >= 0; hdr = findSection(section)) {
        m_lines.erase(m_lines.begin() + hdr, m_lines.begin() + sectionEnd(hdr));
        m_dirty = true;
    }
    endChange();
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    beginChange();
    if (const int hdr = findSection(section); hdr >= 0) {
        // All repeats must go: if only the first line were removed, the next one of that name
        // would become the key's value.
        for (int k = findKey(hdr, key); k >= 0; k = findKey(hdr, key)) {
            m_lines.erase(m_lines.begin() + k);
            m_dirty = true;
        }
    }
    endChange();
}

void IniFile::batch(const std::function<void()> &fn)
{
    // This comes before the depth is raised, so the outermost batch does load the file and can
    // refuse an unreadable one. If it throws, m_batchDepth is still unchanged.
    beginChange();
    ++m_batchDepth;
    try {
        fn();
    } catch (...) {
        // Only the outermost batch reloads; an inner one lowers the depth and passes the exception
        // on.
        if (--m_batchDepth == 0)
            load();
        throw;
    }
    // The depth has to drop first, or endChange() would take itself to be inside a batch and skip
    // the save.
    --m_batchDepth;
    endChange();
}

void IniFile::save()
{
    QByteArray data;
    for (const Line &l : m_lines) {
        // Lines are written as UTF-8 whatever encoding they were read in, so a GBK file is
        // converted as a whole by its first save.
        data += l.raw.toUtf8();
        data += m_eol.toLatin1();
    }

    // Replace the file a symbolic link points at, not the link.
    QString target = m_path;
    const QFileInfo fi(m_path);
    if (fi.isSymLink())
        target = fi.symLinkTarget();
    const QFileInfo ti(target);
    const QString dir = ti.absolutePath();

    // The temporary file sits beside the target because rename() cannot cross file systems.
    // mkstemp replaces the X characters inside tmpl itself, so tmpl holds the real name from then
    // on.
    QByteArray tmpl = QFile::encodeName(dir + QStringLiteral("/.") + ti.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(tmpl.data());  // created 0600
    // The directory is not created here, so a missing one ends in this error.
    if (fd < 0)
        fail(m_path, errnoText(errno));

    // The error code arrives as an argument, so it is read before close() and unlink() can
    // overwrite errno. fail() throws, so nothing after a call to abandon runs.
    auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(tmpl.constData());
        fail(m_path, errnoText(err));
    };

    struct stat st;
    const QByteArray targetName = QFile::encodeName(target);
    // When stat() fails, as for a new file, the 0600 mode given by mkstemp stays.
    if (::stat(targetName.constData(), &st) == 0 && ::fchmod(fd, st.st_mode & 07777) != 0)
        abandon(errno);
    if (!writeAll(fd, data))
        abandon(errno);
    // The data must reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    if (::fsync(fd) != 0)
        abandon(errno);
    // abandon is not used from here on, because it would close fd a second time.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmpl.constData());
        fail(m_path, errnoText(err));
    }
    // On POSIX systems rename() replaces the target in one step, so a reader opens either the old
    // or the new file.
    if (::rename(tmpl.constData(), targetName.constData()) != 0) {
        const int err = errno;
        ::unlink(tmpl.constData());
        fail(m_path, errnoText(err));
    }
    // Make the rename itself durable; a failure here leaves a correct file, so it is not reported.
    const int dfd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    // Reached only after a successful rename; any failure above throws and leaves both flags as
    // they were.
    m_exists = true;
    m_dirty = false;
}

} // namespace ini
