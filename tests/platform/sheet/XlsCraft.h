// Hand-made .xls files: BIFF8 records in a compound file laid out by the test, so a fixture can
// carry exactly the fault it shows (a loop in a sector chain, a record shorter than its kind,
// a string longer than its record).
#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <cstring>
#include <vector>

namespace xlscraft {

inline QByteArray u16(int v)
{
    QByteArray b(2, 0);
    qToLittleEndian<quint16>(quint16(v), b.data());
    return b;
}

inline QByteArray u32(quint32 v)
{
    QByteArray b(4, 0);
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

inline QByteArray f64(double v)
{
    QByteArray b(8, 0);
    std::memcpy(b.data(), &v, 8);
    return b;
}

inline QByteArray rec(int id, const QByteArray &body)
{
    return u16(id) + u16(int(body.size())) + body;
}

// Cells.
inline QByteArray number(int row, int col, double v, int xf = 15)
{
    return rec(0x0203, u16(row) + u16(col) + u16(xf) + f64(v));
}
inline QByteArray label(int row, int col, const QByteArray &latin1)
{
    return rec(0x0204, u16(row) + u16(col) + u16(15) + u16(int(latin1.size())) + QByteArray(1, 0) + latin1);
}
inline QByteArray labelSst(int row, int col, quint32 index)
{
    return rec(0x00FD, u16(row) + u16(col) + u16(15) + u32(index));
}
inline QByteArray dimension(quint32 rows, int cols)
{
    return rec(0x0200, u32(0) + u32(rows) + u16(0) + u16(cols) + u16(0));
}
// A shared-string table of one-byte strings.
inline QByteArray sst(const std::vector<QByteArray> &strings)
{
    QByteArray body = u32(quint32(strings.size())) + u32(quint32(strings.size()));
    for (const QByteArray &s : strings)
        body += u16(int(s.size())) + QByteArray(1, 0) + s;
    return rec(0x00FC, body);
}

// A shared string of UTF-16 characters with `runs` formatting runs and `phonetic` bytes of
// phonetic data, in its three parts, for a test to cut between records where it likes.
struct SstString
{
    QByteArray head, chars, extra;
    QByteArray all() const { return head + chars + extra; }
};
inline SstString sstString(const QString &text, int runs = 0, int phonetic = 0)
{
    SstString s;
    s.head = u16(int(text.size())) + QByteArray(1, char(1 | (runs ? 8 : 0) | (phonetic ? 4 : 0)));
    if (runs)
        s.head += u16(runs);
    if (phonetic)
        s.head += u32(quint32(phonetic));
    for (QChar c : text)
        s.chars += u16(c.unicode());
    for (int i = 0; i < runs; ++i)
        s.extra += u16(i) + u16(i + 1);   // character i in font i + 1
    for (int i = 0; i < phonetic; ++i)
        s.extra += char(i + 1);
    return s;
}
// A shared-string table of `count` strings in its records: the SST's body after the counts, then
// each CONTINUE's body.
inline QByteArray sstRecords(int count, const std::vector<QByteArray> &bodies)
{
    QByteArray out = rec(0x00FC, u32(quint32(count)) + u32(quint32(count)) + bodies.front());
    for (size_t i = 1; i < bodies.size(); ++i)
        out += rec(0x003C, bodies[i]);
    return out;
}

struct Book
{
    QByteArray globals;               // records after the cell formats (an SST ...)
    std::vector<QByteArray> sheets;   // each sheet's records between its BOF and EOF
    int xfCount = 16;
    int version = 0x0600;
};

// The workbook stream: globals (BOF, CODEPAGE, cell formats, the extra records, one sheet entry
// per sheet, EOF), then each sheet from its BOF to its EOF, padded with zeros to 4096 bytes.
inline QByteArray stream(const Book &b)
{
    QByteArray g = rec(0x0809, u16(b.version) + u16(0x0005) + QByteArray(12, 0)) + rec(0x0042, u16(1200));
    // Cell format 1 shows a date (built-in format 14), the others a general number.
    for (int i = 0; i < b.xfCount; ++i)
        g += rec(0x00E0, u16(0) + u16(i == 1 ? 14 : 0) + QByteArray(16, 0));
    g += b.globals;
    QByteArray entries;
    std::vector<QByteArray> names;
    for (size_t i = 0; i < b.sheets.size(); ++i)
        names.push_back("S" + QByteArray::number(int(i) + 1));
    qint64 at = g.size();
    for (const QByteArray &n : names)
        at += 4 + 8 + n.size();
    at += 4;   // EOF
    for (size_t i = 0; i < b.sheets.size(); ++i) {
        entries += rec(0x0085, u32(quint32(at)) + QByteArray(2, 0) + QByteArray(1, char(names[i].size())) +
                                   QByteArray(1, 0) + names[i]);
        at += 20 + 4 + b.sheets[i].size() + 4;
    }
    QByteArray s = g + entries + rec(0x000A, {});
    for (const QByteArray &sheet : b.sheets)
        s += rec(0x0809, u16(0x0600) + u16(0x0010) + QByteArray(12, 0)) + sheet + rec(0x000A, {});
    if (s.size() < 4096)
        s += QByteArray(4096 - s.size(), 0);
    return s;
}

// A version-3 compound file of 512-byte sectors: the allocation table first (as many sectors as
// it needs), then the directory, then the workbook stream. The parts may be changed by the caller
// before the bytes are taken, so the file's structure itself can be the fault.
struct Layout
{
    QByteArray header;                 // 512 bytes
    std::vector<quint32> fat;          // 128 entries per table sector
    QByteArray directory;              // 512 bytes
    QByteArray stream;                 // whole sectors
    quint32 firstStreamSector = 0;
    QByteArray bytes() const
    {
        QByteArray f = header;
        for (quint32 e : fat)
            f += u32(e);
        return f + directory + stream;
    }
};

inline QByteArray dirEntry(const QString &name, int type, quint32 start, quint32 size, quint32 child = 0xFFFFFFFF)
{
    QByteArray e(128, 0);
    if (!name.isEmpty()) {
        for (int i = 0; i < name.size(); ++i)
            qToLittleEndian<quint16>(name[i].unicode(), e.data() + 2 * i);
        qToLittleEndian<quint16>(quint16((name.size() + 1) * 2), e.data() + 64);
    }
    e[66] = char(type);
    e[67] = 1;
    qToLittleEndian<quint32>(0xFFFFFFFF, e.data() + 68);
    qToLittleEndian<quint32>(0xFFFFFFFF, e.data() + 72);
    qToLittleEndian<quint32>(child, e.data() + 76);
    qToLittleEndian<quint32>(start, e.data() + 116);
    qToLittleEndian<quint32>(size, e.data() + 120);
    return e;
}

inline Layout layout(const QByteArray &stream)
{
    Layout l;
    const int sectors = int((stream.size() + 511) / 512);
    int fatSectors = 1;
    while (fatSectors * 128 < fatSectors + 1 + sectors)
        ++fatSectors;
    const quint32 dir = quint32(fatSectors);
    l.firstStreamSector = dir + 1;
    l.header = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(16, 0) + u16(0x3E) + u16(3) + u16(0xFFFE) +
               u16(9) + u16(6) + QByteArray(6, 0) + u32(0) + u32(quint32(fatSectors)) + u32(dir) + u32(0) +
               u32(4096) + u32(0xFFFFFFFE) + u32(0) + u32(0xFFFFFFFE) + u32(0);
    for (int i = 0; i < 109; ++i)
        l.header += u32(i < fatSectors ? quint32(i) : 0xFFFFFFFF);
    l.fat.assign(size_t(fatSectors) * 128, 0xFFFFFFFF);
    for (int i = 0; i < fatSectors; ++i)
        l.fat[size_t(i)] = 0xFFFFFFFD;
    l.fat[dir] = 0xFFFFFFFE;
    for (int i = 0; i < sectors; ++i)
        l.fat[l.firstStreamSector + i] = i + 1 < sectors ? l.firstStreamSector + quint32(i) + 1 : 0xFFFFFFFE;
    l.directory = dirEntry(QStringLiteral("Root Entry"), 5, 0xFFFFFFFE, 0, 1) +
                  dirEntry(QStringLiteral("Workbook"), 2, l.firstStreamSector, quint32(stream.size())) +
                  dirEntry({}, 0, 0, 0) + dirEntry({}, 0, 0, 0);
    l.stream = stream + QByteArray(sectors * 512 - stream.size(), 0);
    return l;
}

} // namespace xlscraft
