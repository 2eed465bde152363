// .xls: BIFF records in an OLE compound file, read by freexl.
//
// freexl trusts the file: a missing, short or repeated DIMENSION record, a chain of sectors that
// loops, a string that claims more bytes than its record has, more cell formats than its table
// holds, a date serial of billions (counted out a day at a time) or a cell written twice make it
// allocate gigabytes, leak them, spin, or read beyond its buffers. So the whole file is checked
// here first, conservatively, as a whitelist of what freexl reads safely; anything else is
// refused before freexl sees it:
// - the compound file: header, the sectors of the allocation table (in the header and the DIFAT
//   chain, none twice, the chain without a loop), the first directory sector (where freexl looks)
//   and the workbook stream's chain: exactly as many sectors as its size needs, none twice, all
//   inside the file; the stream is not in the mini stream (freexl reads that from a wrong place);
// - the workbook stream (BIFF8 only): every record whole and at most 8224 bytes; the globals, then
//   one worksheet substream per sheet entry, each from its BOF at the offset the entry names to
//   its EOF, no nested substream (charts), no password; the shared strings parse exactly, split
//   between records only as freexl reads them (see sstStrings); formats and cell formats within
//   freexl's tables; one full DIMENSION per sheet before its cells, within 65536 x 256, not far
//   larger than the cells present; every cell inside it and written once; date cells within the
//   calendar.
// The rows x columns declared by all sheets (the cells freexl allocates) stay under
// Limits::maxXlsCellSlots. The check maps the file and keeps one bit per declared cell.
#include "platform/sheet/Readers_p.h"

#include <QFile>
#include <QHash>
#include <freexl.h>
#include <malloc.h>

#include <cmath>
#include <cstring>
#include <map>

namespace sheet {

namespace {

constexpr qint64 kMaxXlsFileBytes = 128ll * 1024 * 1024;
constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr int kMaxRecord = 8224;          // BIFF8, and freexl's record buffer
constexpr int kMaxXf = 8192;              // freexl's cell-format table
constexpr int kMaxFormats = 512;
constexpr int kMaxDateFormats = 64;       // freexl searches them for every number cell
constexpr quint32 kMaxSst = 1024 * 1024;  // freexl's own bound
constexpr int kMaxXlsSheets = 256;
constexpr int kMaxMiniFatSectors = 64;
constexpr double kLastSerial = 2958466;   // 9999-12-31 + 1
// freexl counts a date out one day at a time from 1900: the days of all date cells together are
// bounded (a sheet of 40,000 dates of this century is about 1.8e9).
constexpr double kMaxDateDays = 2.5e9;

Error unsupported(const QString &what)
{
    return Error(QStringLiteral("EXCEL文件中含有不能读取的内容（%1），请用EXCEL另存为.xlsx格式后再导入。").arg(what));
}

quint16 le16(const uchar *p)
{
    return quint16(p[0] | (p[1] << 8));
}

quint32 le32(const uchar *p)
{
    return quint32(le16(p)) | (quint32(le16(p + 2)) << 16);
}

// UTF-16 without an unpaired surrogate (freexl's converter refuses those).
bool validUtf16(const QString &s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.isHighSurrogate()) {
            if (i + 1 >= s.size() || !s[i + 1].isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

// A BIFF8 string of `chars` characters at p: one byte each, or UTF-16 when `wide`.
QString biffText(const uchar *p, int chars, bool wide)
{
    if (wide)
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(p), chars);
    return QString::fromLatin1(reinterpret_cast<const char *>(p), chars);
}

enum class DateKind { None, Date, DateTime, Time };

// freexl's reading of a number format: letters counted anywhere in the text.
DateKind formatKind(const QString &code)
{
    int y = 0, m = 0, d = 0, h = 0, s = 0;
    for (QChar c : code) {
        switch (c.toLower().unicode()) {
        case 'y': ++y; break;
        case 'm': ++m; break;
        case 'd': ++d; break;
        case 'h': ++h; break;
        case 's': ++s; break;
        default: break;
        }
    }
    if (y && m && d && h)
        return DateKind::DateTime;
    if ((y && m) || (m && d))
        return DateKind::Date;
    if ((h && m) || (m && s))
        return DateKind::Time;
    return DateKind::None;
}

class XlsCheck
{
public:
    XlsCheck(const uchar *data, qint64 size, const Limits &limits) : m_d(data), m_size(size), m_limits(limits) {}

    qint64 cellSlots() const { return m_slots; }

    void run()
    {
        readHeader();
        readFat();
        findWorkbook();
        walkStream();
        checkRecords();
    }

private:
    // ---- The compound file ----

    qint64 offset(quint32 sector) const { return (qint64(sector) + 1) * m_sector; }
    bool inFile(quint32 sector) const { return sector < m_sectors; }

    void readHeader()
    {
        if (m_size < 512 + 512)
            throw damaged(QStringLiteral("文件不完整"));
        const uchar *h = m_d;
        const quint16 major = le16(h + 26);
        const quint16 shift = le16(h + 30);
        if (le16(h + 28) != 0xFFFE || le16(h + 32) != 6 || !((major == 3 && shift == 9) || (major == 4 && shift == 12)))
            throw damaged(QStringLiteral("文件头无效"));
        m_sector = 1 << shift;
        m_sectors = quint32(m_size / m_sector - 1);   // whole sectors after the header's
        m_fatSectors = le32(h + 44);
        m_dirStart = le32(h + 48);
        m_miniCutoff = le32(h + 56);
        m_miniFatSectors = le32(h + 64);
        m_difatStart = le32(h + 68);
        m_difatSectors = le32(h + 72);
        const quint32 perSector = quint32(m_sector / 4);
        // The table needs no more sectors than it takes to describe every sector of the file.
        if (m_fatSectors == 0 || m_fatSectors > m_sectors / perSector + 1)
            throw damaged(QStringLiteral("分配表无效"));
        if (m_miniFatSectors > 0 && (m_miniCutoff != 4096 || m_miniFatSectors > kMaxMiniFatSectors))
            throw damaged(QStringLiteral("小扇区表无效"));
    }

    // The allocation table as freexl builds it: the sectors listed in the header, then those of
    // the DIFAT chain; listed once each, inside the file, unused entries only after the used.
    void readFat()
    {
        std::vector<bool> used(m_sectors, false);
        std::vector<quint32> fatList;
        const auto take = [&](quint32 s) {
            if (!inFile(s) || used[s])
                throw damaged(QStringLiteral("分配表无效"));
            used[s] = true;
        };
        for (int i = 0; i < 109; ++i) {
            const quint32 s = le32(m_d + 76 + 4 * i);
            if (quint32(i) < m_fatSectors) {
                take(s);
                fatList.push_back(s);
            } else if (s != kFree) {
                throw damaged(QStringLiteral("分配表无效"));
            }
        }
        const quint32 perDifat = quint32(m_sector / 4 - 1);
        const quint32 rest = m_fatSectors > 109 ? m_fatSectors - 109 : 0;
        if (m_difatSectors != (rest + perDifat - 1) / perDifat)
            throw damaged(QStringLiteral("分配表链无效"));
        quint32 difat = m_difatStart;
        for (quint32 b = 0; b < m_difatSectors; ++b) {
            take(difat);
            const uchar *p = m_d + offset(difat);
            for (quint32 i = 0; i < perDifat; ++i) {
                const quint32 s = le32(p + 4 * i);
                if (fatList.size() < m_fatSectors) {
                    take(s);
                    fatList.push_back(s);
                } else if (s != kFree) {
                    throw damaged(QStringLiteral("分配表链无效"));
                }
            }
            difat = le32(p + 4 * perDifat);
            if (b + 1 < m_difatSectors ? !inFile(difat) : (difat != kEndOfChain && difat != kFree))
                throw damaged(QStringLiteral("分配表链无效"));
        }
        m_fat.reserve(fatList.size() * size_t(m_sector / 4));
        for (quint32 s : fatList) {
            const uchar *p = m_d + offset(s);
            for (int i = 0; i < m_sector / 4; ++i)
                m_fat.push_back(le32(p + 4 * i));
        }
    }

    // The workbook entry as freexl finds it: the first entry of the first directory sector named
    // "Workbook" or "Book"; every entry before it has a name freexl can convert.
    void findWorkbook()
    {
        if (!inFile(m_dirStart))
            throw damaged(QStringLiteral("目录无效"));
        const uchar *dir = m_d + offset(m_dirStart);
        for (int e = 0; e < m_sector / 128; ++e) {
            const uchar *entry = dir + 128 * e;
            const quint16 nameBytes = le16(entry + 64);
            if (nameBytes > 64 || nameBytes % 2)
                throw damaged(QStringLiteral("目录无效"));
            QString name = QString::fromUtf16(reinterpret_cast<const char16_t *>(entry), nameBytes / 2);
            if (!validUtf16(name))
                throw damaged(QStringLiteral("目录无效"));
            const qsizetype nul = name.indexOf(QChar(0));
            if (nul >= 0)
                name.truncate(nul);
            if (name != QLatin1String("Workbook") && name != QLatin1String("Book"))
                continue;
            if (name == QLatin1String("Book"))
                throw Error(QStringLiteral("这个EXCEL文件是Excel 95或更早的格式，不能读取。"
                                           "请用EXCEL另存为“Excel 97-2003 工作簿(.xls)”或“.xlsx”格式后再导入。"));
            if (entry[66] != 2 || (m_sector == 4096 && le32(entry + 124) != 0))
                throw damaged(QStringLiteral("目录无效"));
            m_start = le32(entry + 116);
            m_streamSize = le32(entry + 120);
            // freexl reads a stream no longer than the cut-off from the mini stream.
            if (m_streamSize == 0 || (m_miniFatSectors > 0 && m_streamSize <= m_miniCutoff))
                throw unsupported(QStringLiteral("过小的工作簿"));
            return;
        }
        throw damaged(QStringLiteral("没有工作簿数据"));
    }

    void walkStream()
    {
        const qint64 count = (qint64(m_streamSize) + m_sector - 1) / m_sector;
        if (count > m_sectors)
            throw damaged(QStringLiteral("文件不完整"));
        std::vector<bool> seen(m_sectors, false);
        quint32 s = m_start;
        m_chain.reserve(size_t(count));
        for (qint64 i = 0; i < count; ++i) {
            if (!inFile(s) || seen[s] || s >= m_fat.size())
                throw damaged(QStringLiteral("扇区链无效"));
            seen[s] = true;
            m_chain.push_back(s);
            s = m_fat[s];
        }
        if (s != kEndOfChain)
            throw damaged(QStringLiteral("扇区链无效"));
    }

    // Copies n bytes of the stream from `at` (inside it) through its sectors.
    void streamBytes(qint64 at, qint64 n, uchar *out) const
    {
        while (n > 0) {
            const qint64 sector = at / m_sector;
            const qint64 in = at % m_sector;
            const qint64 take = std::min<qint64>(n, m_sector - in);
            std::memcpy(out, m_d + offset(m_chain[size_t(sector)]) + in, size_t(take));
            out += take;
            at += take;
            n -= take;
        }
    }

    // ---- The workbook stream ----

    struct SheetEntry
    {
        quint32 offset;
        bool seen = false;
    };

    enum class State { Start, Globals, Between, Sheet };

    void checkRecords()
    {
        uchar head[4];
        uchar body[kMaxRecord];
        State state = State::Start;
        qint64 at = 0;
        while (at < m_streamSize) {
            if (m_streamSize - at < 4) {
                // A few bytes freexl never reaches: padding.
                streamBytes(at, m_streamSize - at, head);
                for (qint64 i = 0; i < m_streamSize - at; ++i)
                    if (head[i])
                        throw damaged(QStringLiteral("工作簿数据不完整"));
                break;
            }
            streamBytes(at, 4, head);
            const quint16 id = le16(head);
            const quint16 len = le16(head + 2);
            if (id == 0 && len == 0) {
                // freexl stops here, as at the stream's end.
                break;
            }
            if (len > kMaxRecord || at + 4 + len > m_streamSize)
                throw damaged(QStringLiteral("工作簿数据不完整"));
            streamBytes(at + 4, len, body);
            record(state, quint32(at), id, body, len);
            at += 4 + len;
        }
        if (state == State::Start || state == State::Globals || state == State::Sheet)
            throw damaged(QStringLiteral("工作簿数据不完整"));
        if (m_sheets.empty())
            throw damaged(QStringLiteral("工作簿中没有工作表"));
        for (const SheetEntry &e : m_sheets)
            if (!e.seen)
                throw damaged(QStringLiteral("工作表数据缺失"));
    }

    void need(int len, int least) const
    {
        if (len < least)
            throw damaged(QStringLiteral("记录长度无效"));
    }

    void record(State &state, quint32 at, quint16 id, const uchar *b, int len)
    {
        const bool continues = id == 0x003C;
        if (!continues) {
            if (m_sstPending > 0)
                throw damaged(QStringLiteral("共享字符串不完整"));
            if (m_inSst && (m_sstLeft > 0 || m_sstSkip > 0))
                throw damaged(QStringLiteral("共享字符串不完整"));
            m_inSst = false;
        }
        switch (state) {
        case State::Start:
            need(len, 8);
            if (id != 0x0809)
                throw damaged(QStringLiteral("不是工作簿"));
            if (le16(b) == 0x0500)
                throw Error(QStringLiteral("这个EXCEL文件是Excel 95或更早的格式，不能读取。"
                                           "请用EXCEL另存为“Excel 97-2003 工作簿(.xls)”或“.xlsx”格式后再导入。"));
            if (le16(b) != 0x0600 || le16(b + 2) != 0x0005)
                throw damaged(QStringLiteral("不是工作簿"));
            state = State::Globals;
            return;
        case State::Between:
            if (id != 0x0809)
                throw damaged(QStringLiteral("工作表数据无效"));
            need(len, 8);
            if (le16(b + 2) != 0x0010)
                throw unsupported(QStringLiteral("图表或宏表"));
            startSheet(at);
            state = State::Sheet;
            return;
        case State::Globals:
        case State::Sheet:
            break;
        }
        const bool globals = state == State::Globals;
        switch (id) {
        case 0x0809:   // BOF of a substream inside this one: an embedded chart
            throw unsupported(QStringLiteral("嵌入的图表"));
        case 0x000A:   // EOF
            if (!globals)
                endSheet();
            state = State::Between;
            return;
        case 0x002F:   // FILEPASS
            throw Error(QStringLiteral("EXCEL文件有密码保护，不能读取。请去掉密码后再导入。"));
        case 0x0042:   // CODEPAGE
        case 0x0022:   // DATEMODE
            need(len, 2);
            return;
        case 0x00FC:   // SST
            if (!globals || m_hasSst)
                throw damaged(QStringLiteral("共享字符串无效"));
            need(len, 8);
            m_hasSst = true;
            m_inSst = true;
            m_sstCount = le32(b + 4);
            m_sstLeft = m_sstCount;
            if (m_sstCount > kMaxSst)
                throw damaged(QStringLiteral("共享字符串太多"));
            sstStrings(b, len, 8);
            return;
        case 0x003C:   // CONTINUE: of the shared strings, or of a record freexl passes over
            if (m_inSst)
                sstContinue(b, len);
            return;
        }
        if (globals) {
            switch (id) {
            case 0x0085: boundSheet(b, len); return;
            case 0x041E: format(b, len); return;
            case 0x00E0:   // XF
                need(len, 4);
                if (int(m_xfFormat.size()) >= kMaxXf)
                    throw damaged(QStringLiteral("单元格格式太多"));
                m_xfFormat.push_back(le16(b + 2));
                return;
            case 0x0200: case 0x0203: case 0x027E: case 0x00BD: case 0x0204: case 0x00FD: case 0x0205:
                throw damaged(QStringLiteral("工作簿数据无效"));
            default: return;
            }
        }
        switch (id) {
        case 0x0085: case 0x041E: case 0x00E0:
            throw damaged(QStringLiteral("工作表数据无效"));
        case 0x0200: dimension(b, len); return;
        case 0x0203:   // NUMBER
            need(len, 14);
            double v;
            std::memcpy(&v, b + 6, 8);
            cell(le16(b), le16(b + 2), le16(b + 4), &v);
            return;
        case 0x027E:   // RK
            need(len, 10);
            rk(le16(b), le16(b + 2), le16(b + 4), le32(b + 6));
            return;
        case 0x00BD: { // MULRK
            need(len, 12);
            if ((len - 6) % 6)
                throw damaged(QStringLiteral("记录长度无效"));
            const int n = (len - 6) / 6;
            for (int i = 0; i < n; ++i)
                rk(le16(b), quint32(le16(b + 2)) + quint32(i), le16(b + 4 + 6 * i), le32(b + 6 + 6 * i));
            return;
        }
        case 0x0204: { // LABEL
            need(len, 9);
            const int chars = le16(b + 6);
            const uchar flags = b[8];
            if (chars == 0 || (flags & ~1) || 9 + chars * (1 + (flags & 1)) > len)
                throw damaged(QStringLiteral("文字记录无效"));
            if ((flags & 1) && !validUtf16(biffText(b + 9, chars, true)))
                throw damaged(QStringLiteral("文字编码无效"));
            cell(le16(b), le16(b + 2), 0, nullptr);
            return;
        }
        case 0x00FD:   // LABELSST
            need(len, 10);
            if (le32(b + 6) >= m_sstCount)
                throw damaged(QStringLiteral("单元格引用的共享字符串不存在"));
            cell(le16(b), le16(b + 2), 0, nullptr);
            return;
        case 0x0205:   // BOOLERR
            need(len, 8);
            cell(le16(b), le16(b + 2), 0, nullptr);
            return;
        case 0x0201: case 0x0006: case 0x00D6:   // BLANK, FORMULA, RSTRING: freexl passes over them
            if (len >= 4)
                extend(le16(b), le16(b + 2));
            return;
        case 0x00BE:   // MULBLANK
            if (len >= 6)
                extend(le16(b), le16(b + len - 2));
            return;
        default: return;
        }
    }

    void boundSheet(const uchar *b, int len)
    {
        need(len, 8);
        if (b[5] != 0)
            throw unsupported(QStringLiteral("图表或宏表"));
        const int chars = b[6];
        const uchar flags = b[7];
        if (chars == 0 || (flags & ~1) || 8 + chars * (1 + (flags & 1)) > len)
            throw damaged(QStringLiteral("工作表名称无效"));
        if ((flags & 1) && !validUtf16(biffText(b + 8, chars, true)))
            throw damaged(QStringLiteral("工作表名称无效"));
        if (int(m_sheets.size()) >= kMaxXlsSheets)
            throw damaged(QStringLiteral("工作表太多"));
        const quint32 off = le32(b);
        for (const SheetEntry &e : m_sheets)
            if (e.offset == off)
                throw damaged(QStringLiteral("工作表位置重复"));
        m_sheets.push_back({off});
    }

    void format(const uchar *b, int len)
    {
        need(len, 5);
        const int chars = le16(b + 2);
        const uchar flags = b[4];
        if (chars == 0 || (flags & ~1) || 5 + chars * (1 + (flags & 1)) > len)
            throw damaged(QStringLiteral("数字格式无效"));
        if (++m_formats > kMaxFormats)
            throw damaged(QStringLiteral("数字格式太多"));
        const QString code = biffText(b + 5, chars, flags & 1);
        if (!validUtf16(code))
            throw damaged(QStringLiteral("数字格式无效"));
        const DateKind kind = formatKind(code);
        if (kind == DateKind::None)
            return;
        if (++m_dateFormats > kMaxDateFormats)
            throw damaged(QStringLiteral("日期格式太多"));
        // freexl takes the first date format of an index.
        m_dateFormat.emplace(le16(b), kind);
    }

    // The shared strings of one record from `p`, as far as they go. What freexl reads right of a
    // string that does not end in its record, as tried on the library:
    // - characters going on in the next record after its flag byte, with the string's formatting
    //   runs and phonetic data after them, ending in that record;
    // - formatting runs and phonetic data going on into the next record after characters that
    //   all fit (LibreOffice writes these): it skips their rest at the start of that record and
    //   reads the next string after it there, so the rest ends before that record does, unless
    //   no string is left.
    // Anything else it misreads: a string's head split between records, characters in three
    // records, runs or phonetic data left over after characters that went on in the next record
    // (it forgets to skip them and reads them as strings).
    void sstStrings(const uchar *b, int len, int p)
    {
        while (m_sstLeft > 0 && p < len) {
            if (p + 3 > len)
                throw unsupported(QStringLiteral("跨记录的共享字符串"));
            const int chars = le16(b + p);
            const uchar flags = b[p + 2];
            if (flags & ~0x0D)
                throw damaged(QStringLiteral("共享字符串无效"));
            const int head = 3 + ((flags & 8) ? 2 : 0) + ((flags & 4) ? 4 : 0);
            if (p + head > len)
                throw unsupported(QStringLiteral("跨记录的共享字符串"));
            const qint64 extra = ((flags & 8) ? 4ll * le16(b + p + 3) : 0) +
                                 ((flags & 4) ? qint64(le32(b + p + 3 + ((flags & 8) ? 2 : 0))) : 0);
            if (chars == 0)
                throw damaged(QStringLiteral("共享字符串无效"));
            const int wide = flags & 1;
            p += head;
            const int fit = (len - p) / (1 + wide);
            if (fit >= chars) {
                if (wide && !validUtf16(biffText(b + p, chars, true)))
                    throw damaged(QStringLiteral("文字编码无效"));
                p += chars * (1 + wide);
                --m_sstLeft;
                if (p + extra > len) {
                    m_sstSkip = p + extra - len;
                    return;
                }
                p += int(extra);
                continue;
            }
            // Split: the rest of the characters and all of the extra data in the next record.
            if (wide && (len - p) % 2)
                throw damaged(QStringLiteral("共享字符串无效"));
            // Kept to check the whole text: a character of two UTF-16 units may be split.
            m_sstPart = biffText(b + p, fit, wide);
            m_sstPending = chars - fit;
            m_sstExtra = extra;
            return;
        }
    }

    void sstContinue(const uchar *b, int len)
    {
        int p = 0;
        if (m_sstSkip > 0) {
            const qint64 skip = std::min<qint64>(m_sstSkip, len);
            m_sstSkip -= skip;
            p = int(skip);
            if (p == len && m_sstLeft > 0)
                throw unsupported(QStringLiteral("跨多个记录的共享字符串"));
        } else if (m_sstPending > 0) {
            need(len, 1);
            const uchar flags = b[0];
            if (flags & ~1)
                throw damaged(QStringLiteral("共享字符串无效"));
            const qint64 bytes = 1 + qint64(m_sstPending) * (1 + (flags & 1)) + m_sstExtra;
            if (bytes > len)
                throw unsupported(QStringLiteral("跨多个记录的共享字符串"));
            if (!validUtf16(m_sstPart + biffText(b + 1, m_sstPending, flags & 1)))
                throw damaged(QStringLiteral("文字编码无效"));
            p = int(bytes);
            m_sstPending = 0;
            m_sstExtra = 0;
            m_sstPart.clear();
            --m_sstLeft;
        }
        sstStrings(b, len, p);
    }

    // ---- Sheets ----

    void startSheet(quint32 at)
    {
        for (SheetEntry &e : m_sheets) {
            if (e.offset == at && !e.seen) {
                e.seen = true;
                m_dim = false;
                m_maxRow = -1;
                m_maxCol = -1;
                return;
            }
        }
        throw damaged(QStringLiteral("工作表位置无效"));
    }

    void dimension(const uchar *b, int len)
    {
        need(len, 14);
        if (m_dim)
            throw damaged(QStringLiteral("工作表范围重复"));
        const quint32 firstRow = le32(b), rows = le32(b + 4);
        const quint16 firstCol = le16(b + 8), cols = le16(b + 10);
        if (rows > 65536 || cols > 256 || firstRow > rows || firstCol > cols)
            throw damaged(QStringLiteral("工作表范围无效"));
        m_dim = true;
        m_rows = rows;
        m_cols = cols;
        m_slots += qint64(rows) * cols;
        if (m_slots > m_limits.maxXlsCellSlots)
            throw Error(QStringLiteral("EXCEL文件的工作表范围太大（超过 %1 个单元格），不能读取。")
                            .arg(m_limits.maxXlsCellSlots));
        m_present.assign(size_t(rows) * cols, false);
    }

    void extend(int row, int col)
    {
        m_maxRow = std::max(m_maxRow, row);
        m_maxCol = std::max(m_maxCol, col);
    }

    // A cell freexl stores: inside the declared range, and only once (a second text would leak).
    // value: the number of a number cell, checked when its format makes it a date.
    void cell(quint32 row, quint32 col, quint16 xf, const double *value)
    {
        if (!m_dim)
            throw damaged(QStringLiteral("单元格在工作表范围之前"));
        if (row >= m_rows || col >= m_cols)
            throw damaged(QStringLiteral("单元格超出工作表范围"));
        const size_t at = size_t(row) * m_cols + col;
        if (m_present[at])
            throw damaged(QStringLiteral("单元格重复"));
        m_present[at] = true;
        extend(int(row), int(col));
        if (!value)
            return;
        const DateKind kind = dateKind(xf);
        if (kind == DateKind::None)
            return;
        if (!std::isfinite(*value) || *value < 0 || *value >= kLastSerial)
            throw damaged(QStringLiteral("日期超出范围"));
        if (kind != DateKind::Time) {
            m_dateDays += std::floor(*value);
            if (m_dateDays > kMaxDateDays)
                throw unsupported(QStringLiteral("日期单元格太多"));
        }
    }

    void rk(quint32 row, quint32 col, quint16 xf, quint32 rk)
    {
        double v;
        if ((rk & 2) != 0) {
            v = double(qint32(rk) >> 2);
        } else {
            const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
            std::memcpy(&v, &bits, 8);
        }
        if (rk & 1)
            v /= 100;
        cell(row, col, xf, &v);
    }

    // freexl's reading of a cell format: its built-in dates and times, then the first date
    // format of the index.
    DateKind dateKind(quint16 xf) const
    {
        if (xf >= m_xfFormat.size())
            return DateKind::None;
        const quint16 f = m_xfFormat[xf];
        if (f >= 14 && f <= 17)
            return DateKind::Date;
        if ((f >= 18 && f <= 21) || (f >= 45 && f <= 47))
            return DateKind::Time;
        if (f == 22)
            return DateKind::DateTime;
        const auto it = m_dateFormat.find(f);
        return it == m_dateFormat.end() ? DateKind::None : it->second;
    }

    void endSheet()
    {
        if (!m_dim)
            throw damaged(QStringLiteral("工作表缺少范围记录"));
        // A declared range far beyond its cells would make freexl allocate for nothing.
        const qint64 used = qint64(m_maxRow + 1) * (m_maxCol + 1);
        if (qint64(m_rows) * m_cols > 2 * used + 65536)
            throw damaged(QStringLiteral("工作表声明的范围远大于其中的单元格"));
        m_present.clear();
        m_present.shrink_to_fit();
    }

    const uchar *m_d;
    qint64 m_size;
    const Limits &m_limits;
    int m_sector = 512;
    quint32 m_sectors = 0;
    quint32 m_fatSectors = 0, m_dirStart = 0, m_miniCutoff = 0, m_miniFatSectors = 0;
    quint32 m_difatStart = 0, m_difatSectors = 0;
    std::vector<quint32> m_fat;
    quint32 m_start = 0, m_streamSize = 0;
    std::vector<quint32> m_chain;

    std::vector<SheetEntry> m_sheets;
    std::vector<quint16> m_xfFormat;
    std::map<quint16, DateKind> m_dateFormat;
    int m_formats = 0, m_dateFormats = 0;
    bool m_hasSst = false, m_inSst = false;
    quint32 m_sstCount = 0, m_sstLeft = 0;
    int m_sstPending = 0;            // characters of a split string still to come
    qint64 m_sstExtra = 0;           // and its formatting runs and phonetic data
    QString m_sstPart;               // its characters so far
    qint64 m_sstSkip = 0;            // runs and phonetic data of a whole string still to come

    bool m_dim = false;
    quint32 m_rows = 0, m_cols = 0;
    int m_maxRow = -1, m_maxCol = -1;
    std::vector<bool> m_present;
    qint64 m_slots = 0;
    double m_dateDays = 0;
};

// Checks the file as above; throws Error for what freexl must not read.
void checkXls(const QString &path, const Limits &limits)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法打开文件 %1：%2").arg(path, f.errorString()));
    if (f.size() > kMaxXlsFileBytes)
        throw Error(QStringLiteral("EXCEL文件超过 %1 MB，不能读取。").arg(kMaxXlsFileBytes / (1024 * 1024)));
    const qint64 size = f.size();
    if (size < 1024)
        throw damaged(QStringLiteral("文件不完整"));
    // Mapped, not read: the pages are the file's own and go back to it.
    uchar *data = f.map(0, size);
    if (!data)
        throw Error(QStringLiteral("无法读取文件 %1：%2").arg(path, f.errorString()));
    XlsCheck check(data, size, limits);
    try {
        check.run();
    } catch (...) {
        f.unmap(data);
        throw;
    }
    f.unmap(data);
}

QString freexlError(int rc)
{
    switch (rc) {
    case FREEXL_FILE_NOT_FOUND: return QStringLiteral("文件不存在或不能读取");
    case FREEXL_INSUFFICIENT_MEMORY: return QStringLiteral("内存不足");
    case FREEXL_BIFF_PASSWORD: return QStringLiteral("文件有密码保护");
    case FREEXL_CRAFTED_FILE: return QStringLiteral("文件结构异常");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return QStringLiteral("没有工作簿数据");
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET: return QStringLiteral("文字编码无法识别");
    default: return QStringLiteral("错误码 %1").arg(rc);
    }
}

class XlsWorkbook : public Workbook
{
public:
    XlsWorkbook(const QString &path, const Limits &limits) : m_limits(limits)
    {
        checkXls(path, limits);
        const QByteArray p = QFile::encodeName(path);
        const int rc = freexl_open(p.constData(), &m_h);
        if (rc != FREEXL_OK) {
            close();
            throw damaged(freexlError(rc));
        }
        unsigned int count = 0;
        freexl_get_info(m_h, FREEXL_BIFF_SHEET_COUNT, &count);
        for (unsigned int i = 0; i < count; ++i) {
            const char *name = nullptr;
            if (freexl_get_worksheet_name(m_h, static_cast<unsigned short>(i), &name) == FREEXL_OK)
                m_names << QString::fromUtf8(name ? name : "");
            else
                m_names << QStringLiteral("Sheet%1").arg(i + 1);
        }
        if (m_names.isEmpty()) {
            close();
            throw damaged(QStringLiteral("工作簿中没有工作表"));
        }
    }
    ~XlsWorkbook() override { close(); }

    QStringList sheetNames() const override { return m_names; }

    Sheet readSheet(int index) override
    {
        if (index < 0 || index >= m_names.size())
            throw Error(QStringLiteral("工作簿中没有第 %1 个工作表。").arg(index + 1));
        int rc = freexl_select_active_worksheet(m_h, static_cast<unsigned short>(index));
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (rc == FREEXL_OK)
            rc = freexl_worksheet_dimensions(m_h, &rows, &columns);
        if (rc != FREEXL_OK)
            throw damaged(freexlError(rc));
        Sheet sheet;
        sheet.name = m_names[index];
        SheetBuilder builder(sheet, m_limits);
        for (unsigned int r = 0; r < rows; ++r) {
            if (r % 1024 == 0)
                report(r, rows);
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v;
                rc = freexl_get_cell_value(m_h, r, c, &v);
                if (rc != FREEXL_OK)
                    throw damaged(freexlError(rc));
                if (v.type == FREEXL_CELL_SST_TEXT) {
                    // One string of the table, held once however many cells show it.
                    auto it = m_shared.constFind(v.value.text_value);
                    if (it == m_shared.constEnd())
                        it = m_shared.insert(v.value.text_value, QString::fromUtf8(v.value.text_value));
                    builder.put(int(r), int(c), Cell::fromText(*it), false);
                } else {
                    builder.put(int(r), int(c), toCell(v));
                }
            }
        }
        report(rows, rows);
        builder.finish();
        m_shared.clear();
        return sheet;
    }

private:
    static Cell toCell(const FreeXL_CellValue &v)
    {
        switch (v.type) {
        case FREEXL_CELL_INT: return Cell::fromNumber(v.value.int_value);
        case FREEXL_CELL_DOUBLE: return Cell::fromNumber(v.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT: return Cell::fromText(QString::fromUtf8(v.value.text_value));
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME: return dateCell(v.type, QString::fromLatin1(v.value.text_value));
        default: return {};
        }
    }

    // freexl gives dates as "YYYY-MM-DD", "YYYY-MM-DD hh:mm:ss" or "hh:mm:ss".
    static Cell dateCell(int type, const QString &text)
    {
        // In UTC, so no clock change lies between the epoch and the date.
        static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
        QDateTime dt;
        if (type == FREEXL_CELL_TIME)
            dt = QDateTime(epoch.date(), QTime::fromString(text, QStringLiteral("hh:mm:ss")), Qt::UTC);
        else if (type == FREEXL_CELL_DATE)
            dt = QDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0), Qt::UTC);
        else
            dt = QDateTime(QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")),
                           QTime::fromString(text.mid(11), QStringLiteral("hh:mm:ss")), Qt::UTC);
        if (!dt.isValid())
            return Cell::fromText(text);
        return Cell::fromDate(double(epoch.secsTo(dt)) / 86400.0);
    }

    void close()
    {
        if (m_h)
            freexl_close(m_h);
        m_h = nullptr;
        // freexl frees its cells and strings one by one; hand the freed heap back to the system
        // instead of keeping it for the rest of the session.
        malloc_trim(0);
    }

    const void *m_h = nullptr;
    Limits m_limits;
    QStringList m_names;
    QHash<const char *, QString> m_shared;
};

} // namespace

std::unique_ptr<Workbook> openXls(const QString &path, const Limits &limits)
{
    return std::make_unique<XlsWorkbook>(path, limits);
}

} // namespace sheet
