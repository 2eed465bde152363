// The version marker, the version routines and programDir() share this object file on purpose:
// a static library member is linked only when something in it is used, and every program asks
// for its directory, so the marker ends up in every executable of the system.
#include "platform/sys/FileVersion.h"
#include "platform/sys/ProgramDir.h"

#include <QByteArrayMatcher>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

extern "C" {
extern const char lz_file_version_marker[];
__attribute__((used)) const char lz_file_version_marker[] = LZ_FILE_VERSION_PREFIX LZ_VERSION_STRING;
}

namespace sys {

namespace {

constexpr int kPrefixLength = sizeof(LZ_FILE_VERSION_PREFIX) - 1;
// "65535.65535.65535.65535" and its NUL fit easily.
constexpr int kMaxVersionLength = 32;

// The version after a prefix found at data[pos]: four dot-separated numbers ended by a NUL.
// Anything else (the prefix as a bare string, say) is not a marker.
QString versionAt(const QByteArray &data, qsizetype pos)
{
    const qsizetype start = pos + kPrefixLength;
    int parts = 1;
    bool digitSeen = false;
    for (qsizetype i = start; i < data.size() && i < start + kMaxVersionLength; ++i) {
        const char c = data.at(i);
        if (c >= '0' && c <= '9') {
            digitSeen = true;
        } else if (c == '.' && digitSeen) {
            ++parts;
            digitSeen = false;
        } else if (c == '\0' && digitSeen && parts == 4) {
            return QString::fromLatin1(data.constData() + start, i - start);
        } else {
            return {};
        }
    }
    return {};
}

} // namespace

QString fileVersion(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};

    // Read in large blocks; each block starts with the tail of the previous one so that a
    // marker across a block boundary is still seen whole.
    const QByteArrayMatcher matcher(QByteArrayLiteral(LZ_FILE_VERSION_PREFIX));
    constexpr qsizetype kBlock = 4 * 1024 * 1024;
    constexpr qsizetype kOverlap = kPrefixLength + kMaxVersionLength;
    QByteArray buffer;
    for (;;) {
        const QByteArray more = file.read(kBlock);
        if (more.isEmpty())
            break;
        buffer += more;
        qsizetype from = 0;
        for (;;) {
            const qsizetype pos = matcher.indexIn(buffer, from);
            if (pos < 0)
                break;
            // A marker too close to the end may be cut: look at it again with the next block.
            if (pos + kOverlap > buffer.size() && !file.atEnd())
                break;
            const QString version = versionAt(buffer, pos);
            if (!version.isEmpty())
                return version;
            from = pos + 1;
        }
        if (buffer.size() > kOverlap)
            buffer = buffer.right(kOverlap);
    }
    return {};
}

QString currentVersion()
{
    return QString::fromLatin1(lz_file_version_marker + kPrefixLength);
}

QString programDir()
{
    QString dir = qEnvironmentVariable("LZERP_HOME");
    if (!dir.isEmpty()) {
        dir = QFileInfo(QDir::fromNativeSeparators(dir)).absoluteFilePath();
    } else if (QCoreApplication::instance()) {
        dir = QCoreApplication::applicationDirPath();
    } else {
        // Before the application object exists (or in a program without one).
        dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        dir = QFileInfo(dir).absolutePath();
    }
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

} // namespace sys
