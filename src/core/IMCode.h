// Search codes for names: the upper-case pinyin initials of a name ("李四" -> "LS"), stored in the
// IMCODE column of goods, partners and employees so an operator can find them by typing letters.
#pragma once

#include <QByteArray>
#include <QString>

// Bits of the flags argument.
enum IMCodeFlag {
    imWholeSyllable = 1,  // whole syllables ("LISI") instead of initials
    imMarkUnknown = 2,    // "?" for a double-byte character without a reading
    imKeepOthers = 4      // keep characters other than letters and digits
};

// The search code of a name. The name is taken as GBK (code page 936), the encoding the readings
// table is indexed by; characters GBK cannot hold are dropped. Every caller uses flags 2 and
// 255 characters. A negative flags value gives an empty result.
QString GetIMCode(const QString &text, int flags = imMarkUnknown, int maxLen = 255);

// The same over text that is already GBK bytes.
QString GetIMCodeFromGbk(const QByteArray &gbk, int flags = imMarkUnknown, int maxLen = 255);
