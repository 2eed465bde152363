#include "IMCode.h"

#include <QStringEncoder>
#include <array>
#include <cstdint>

namespace imcode {
// Generated into IMCodeTable.cpp by tools/gen_pinyin_table.py.
extern const int kSyllableCount;
extern const char *const kSyllables[];
extern const int kGbkCells;                  // leads 0x81-0xFE x trails 0x40-0xFE
extern const int16_t kGbkSyllableRuns[];     // the cells, runs without a reading as -length
extern const int kGbkSyllableRunsSize;
} // namespace imcode

namespace {

constexpr int kLeadFirst = 0x81;
constexpr int kLeadLast = 0xFE;
constexpr int kTrailFirst = 0x40;
constexpr int kTrailLast = 0xFE;
constexpr int kRowCells = kTrailLast - kTrailFirst + 1;
constexpr int kTableCells = (kLeadLast - kLeadFirst + 1) * kRowCells;
static_assert(kTableCells == 126 * 191);

// The syllable number of every cell, unpacked from the generated runs on first use.
const std::array<uint16_t, kTableCells> &gbkSyllables()
{
    static const std::array<uint16_t, kTableCells> cells = [] {
        std::array<uint16_t, kTableCells> c{};
        int at = 0;
        for (int i = 0; i < imcode::kGbkSyllableRunsSize; ++i) {
            const int n = imcode::kGbkSyllableRuns[i];
            if (n < 0)
                at += -n;
            else if (at < kTableCells)
                c[at++] = uint16_t(n);
        }
        Q_ASSERT(at == kTableCells && imcode::kGbkCells == kTableCells);
        return c;
    }();
    return cells;
}

bool isAsciiAlnum(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

QChar asciiUpper(int c)
{
    return QChar(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

// GBK row A2: the number a numbered symbol stands for, empty for the other cells.
QString numberedSymbol(int trail)
{
    struct Run { int first; int count; };
    static const Run runs[] = {
        {0xA1, 10},  // small Roman numerals i..x
        {0xB1, 20},  // 1. .. 20.
        {0xC5, 20},  // (1) .. (20)
        {0xD9, 10},  // circled 1..10
        {0xE5, 10},  // bracketed ideographic one..ten
        {0xF1, 12},  // Roman numerals I..XII
    };
    for (const Run &r : runs)
        if (trail >= r.first && trail < r.first + r.count)
            return QString::number(trail - r.first + 1);
    return QString();
}

// GBK row A6: the Latin spelling of a Greek letter, upper case; empty outside the two alphabets.
QString greekLetter(int trail)
{
    static const char *const names[24] = {"A", "B",  "G",  "D", "E",  "Z", "E", "TH",
                                          "I", "K",  "L",  "M", "N",  "X", "O", "P",
                                          "R", "S",  "T",  "U", "PH", "KH", "PS", "O"};
    if (trail >= 0xA1 && trail <= 0xB8)
        return QString::fromLatin1(names[trail - 0xA1]);
    if (trail >= 0xC1 && trail <= 0xD8)
        return QString::fromLatin1(names[trail - 0xC1]);
    return QString();
}

} // namespace

QString GetIMCodeFromGbk(const QByteArray &gbk, int flags, int maxLen)
{
    QString result;
    if (flags < 0 || maxLen <= 0)
        return result;
    const bool whole = flags & imWholeSyllable;
    const bool markUnknown = flags & imMarkUnknown;
    const bool keepOthers = flags & imKeepOthers;
    const QString unknown = markUnknown ? QStringLiteral("?") : QString();

    const int n = gbk.size();
    int i = 0;
    while (i < n && result.size() < maxLen) {
        const int b = uchar(gbk[i]);
        const bool single = b < kLeadFirst || i + 1 >= n || uchar(gbk[i + 1]) < kTrailFirst;
        if (single) {
            // Only ASCII is a character of its own; a stray lead byte carries no text.
            if (b < 0x80 && (isAsciiAlnum(b) || keepOthers))
                result += asciiUpper(b);
            ++i;
            continue;
        }
        const int trail = uchar(gbk[i + 1]);
        switch (b) {
        case 0xA2:
            result += trail >= 0xA1 ? numberedSymbol(trail) : unknown;
            break;
        case 0xA3: {
            // Full-width forms of the ASCII characters.
            const int c = trail - 0x80;
            if (c > 0x20 && c < 0x7F && (isAsciiAlnum(c) || keepOthers))
                result += asciiUpper(c);
            break;
        }
        case 0xA6: {
            const QString g = greekLetter(trail);
            result += g.isEmpty() ? unknown : g;
            break;
        }
        default: {
            // Raw bytes may hold 0xFF, which GBK never uses as a lead or trail byte: such a pair
            // has no cell in the table and no reading.
            int syl = 0;
            if (b <= kLeadLast && trail <= kTrailLast) {
                const int cell = (b - kLeadFirst) * kRowCells + (trail - kTrailFirst);
                if (cell >= 0 && cell < kTableCells)
                    syl = gbkSyllables()[cell];
            }
            if (syl <= 0 || syl >= imcode::kSyllableCount) {
                result += unknown;
            } else {
                const QString s = QString::fromLatin1(imcode::kSyllables[syl]).toUpper();
                result += whole ? s : s.left(1);
            }
            break;
        }
        }
        i += 2;
    }
    return result.left(maxLen);
}

QString GetIMCode(const QString &text, int flags, int maxLen)
{
    if (flags < 0 || maxLen <= 0 || text.isEmpty())
        return QString();
    // Characters GBK cannot hold become NUL bytes and are dropped, so they never pass for "?".
    QStringEncoder toGbk("GBK", QStringConverter::Flag::ConvertInvalidToNull);
    QByteArray bytes = toGbk(text);
    bytes.replace('\0', QByteArray());
    return GetIMCodeFromGbk(bytes, flags, maxLen);
}
