#include "Updater.h"

#include "platform/ini/IniFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>
#include <vector>

#include <cerrno>
#include <cstring>
#include <stdio.h>

namespace updater {

namespace {

const QString kInfo = QStringLiteral("info");

[[noreturn]] void fail(const QString &m) { throw UpdateError(m); }

QString slash(const QString &dir) { return dir.endsWith('/') ? dir : dir + '/'; }

QString tmpDir(const QString &appDir) { return slash(appDir) + QStringLiteral("UpdataTmp/"); }

// The source directory named by the installed description (or, before any install, by the new
// one); only local directories and file:// URLs can be reached from here.
QString sourceDir(const QString &appDir)
{
    QString src = ini::IniFile(slash(appDir) + QStringLiteral("UpConfig.ini"))
                      .readString(kInfo, QStringLiteral("source")).trimmed();
    if (src.isEmpty())
        src = ini::IniFile(tmpDir(appDir) + QStringLiteral("UpConfig.ini"))
                  .readString(kInfo, QStringLiteral("source")).trimmed();
    if (src.isEmpty())
        fail(QStringLiteral("更新配置没有指定更新来源。"));
    const QUrl url(src);
    if (url.isLocalFile())
        src = url.toLocalFile();
    else if (!url.scheme().isEmpty() && url.scheme().size() > 1)
        fail(QStringLiteral("不支持的更新来源：%1").arg(src));
    if (!QFileInfo(src).isDir())
        fail(QStringLiteral("更新来源不存在：%1").arg(src));
    return slash(src);
}

void ensureTmpDir(const QString &appDir)
{
    if (!QDir().mkpath(tmpDir(appDir)))
        fail(QStringLiteral("无法建立目录 %1。").arg(tmpDir(appDir)));
}

// Copies `from` to `to` through a temporary file and a rename, so `to` is always whole.
void copyReplacing(const QString &from, const QString &to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        fail(QStringLiteral("无法读取 %1：%2").arg(from, in.errorString()));
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        fail(QStringLiteral("无法写入 %1：%2").arg(to, out.errorString()));
    while (!in.atEnd()) {
        const QByteArray b = in.read(1 << 20);
        if (b.isEmpty() || out.write(b) != b.size())
            fail(QStringLiteral("复制 %1 失败。").arg(from));
    }
    if (!out.commit())
        fail(QStringLiteral("无法写入 %1：%2").arg(to, out.errorString()));
}

struct Entry
{
    QString path;
    QFile::Permissions perms;
    QString staged;
};

QFile::Permissions permsFromMode(uint mode)
{
    QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
    if (mode & 0100)
        p |= QFile::ExeOwner;
    if (mode & 0040)
        p |= QFile::ReadGroup;
    if (mode & 0010)
        p |= QFile::ExeGroup;
    if (mode & 0004)
        p |= QFile::ReadOther;
    if (mode & 0001)
        p |= QFile::ExeOther;
    return p;
}

// Reads the whole package into the staging directory; any fault throws before a single file
// of the program has been touched.
std::vector<Entry> unpack(const QString &package, const QString &stageDir)
{
    QFile in(package);
    if (!in.open(QIODevice::ReadOnly))
        fail(QStringLiteral("无法读取更新包：%1").arg(in.errorString()));
    if (in.readLine(64) != "LZPKG1\n")
        fail(QStringLiteral("更新包格式不正确。"));
    std::vector<Entry> entries;
    for (;;) {
        const QByteArray line = in.readLine(8192);
        if (line == "END\n")
            break;
        if (!line.endsWith('\n') || !line.startsWith("F "))
            fail(QStringLiteral("更新包格式不正确。"));
        const QList<QByteArray> parts = line.chopped(1).split(' ');
        if (parts.size() < 4)
            fail(QStringLiteral("更新包格式不正确。"));
        bool okMode = false, okSize = false;
        const uint mode = parts[1].toUInt(&okMode, 8);
        const qint64 size = parts[2].toLongLong(&okSize);
        const QString path = QString::fromUtf8(line.chopped(1).mid(parts[0].size() + parts[1].size()
                                                                   + parts[2].size() + 3));
        if (!okMode || !okSize || size < 0 || !IsAllowedPackagePath(path))
            fail(QStringLiteral("更新包中有不允许的文件：%1").arg(path));
        Entry e;
        e.path = path;
        e.perms = permsFromMode(mode);
        e.staged = slash(stageDir) + QString::number(entries.size());
        QFile out(e.staged);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            fail(QStringLiteral("无法展开更新包：%1").arg(out.errorString()));
        qint64 left = size;
        while (left > 0) {
            const QByteArray b = in.read(qMin<qint64>(left, 1 << 20));
            if (b.isEmpty())
                fail(QStringLiteral("更新包不完整。"));
            if (out.write(b) != b.size())
                fail(QStringLiteral("无法展开更新包：%1").arg(out.errorString()));
            left -= b.size();
        }
        out.close();
        if (!QFile::setPermissions(e.staged, e.perms))
            fail(QStringLiteral("无法展开更新包。"));
        entries.push_back(e);
    }
    if (!in.atEnd())
        fail(QStringLiteral("更新包格式不正确。"));
    return entries;
}

} // namespace

bool IsAllowedPackagePath(const QString &path)
{
    if (path.isEmpty() || path.startsWith('/') || path.contains('\\') || path.contains(QChar(0)))
        return false;
    const QStringList parts = path.split('/');
    for (const QString &p : parts)
        if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String(".."))
            return false;
    const QString first = parts.first();
    for (const char *reserved : {"data", "UpdataTmp", "Backup", "GridDB"})
        if (first.compare(QLatin1String(reserved), Qt::CaseInsensitive) == 0)
            return false;
    if (parts.size() == 1)
        for (const char *reserved : {"UpConfig.ini", "SysSet.ini"})
            if (first.compare(QLatin1String(reserved), Qt::CaseInsensitive) == 0)
                return false;
    return true;
}

void DownloadDescription(const QString &appDir)
{
    const QString src = sourceDir(appDir) + QStringLiteral("UpConfig.ini");
    if (!QFileInfo(src).isFile())
        fail(QStringLiteral("更新来源中没有更新说明。"));
    ensureTmpDir(appDir);
    copyReplacing(src, tmpDir(appDir) + QStringLiteral("UpConfig.ini"));
}

void InstallUpdate(const QString &appDir, const QString &edition)
{
    const QString newDesc = tmpDir(appDir) + QStringLiteral("UpConfig.ini");
    const QString installedDesc = slash(appDir) + QStringLiteral("UpConfig.ini");
    if (!QFileInfo(newDesc).isFile())
        fail(QStringLiteral("没有可安装的更新。"));
    ini::IniFile desc(newDesc);
    if (desc.keys(edition).isEmpty())
        fail(QStringLiteral("更新说明中没有本版本（%1）的内容。").arg(edition));
    const QString package = desc.readString(kInfo, QStringLiteral("package")).trimmed();
    const QByteArray wanted = desc.readString(kInfo, QStringLiteral("sha256")).trimmed().toLower().toLatin1();
    if (package.isEmpty() || package.contains('/') || package.contains('\\') || package.startsWith('.'))
        fail(QStringLiteral("更新说明没有指定更新包。"));
    if (wanted.size() != 64)
        fail(QStringLiteral("更新说明没有更新包的校验值。"));

    // Fetch the package and its checksum in one pass.
    ensureTmpDir(appDir);
    const QString from = sourceDir(appDir) + package;
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        fail(QStringLiteral("无法读取更新包 %1：%2").arg(from, in.errorString()));
    QTemporaryFile local(tmpDir(appDir) + QStringLiteral(".pkg-XXXXXX"));
    if (!local.open())
        fail(QStringLiteral("无法保存更新包：%1").arg(local.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (!in.atEnd()) {
        const QByteArray b = in.read(1 << 20);
        if (b.isEmpty() || local.write(b) != b.size())
            fail(QStringLiteral("下载更新包失败。"));
        hash.addData(b);
    }
    local.close();
    if (hash.result().toHex() != wanted)
        fail(QStringLiteral("更新包校验失败，未安装任何文件。"));

    QTemporaryDir stage(tmpDir(appDir) + QStringLiteral(".stage-XXXXXX"));
    if (!stage.isValid())
        fail(QStringLiteral("无法展开更新包。"));
    const std::vector<Entry> entries = unpack(local.fileName(), stage.path());

    for (const Entry &e : entries) {
        const QString target = slash(appDir) + e.path;
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            fail(QStringLiteral("无法建立目录 %1。").arg(QFileInfo(target).absolutePath()));
        // A rename replaces a running program file safely: the running copy keeps its old file.
        if (::rename(QFile::encodeName(e.staged).constData(), QFile::encodeName(target).constData()) != 0)
            fail(QStringLiteral("无法安装 %1：%2").arg(e.path, QString::fromLocal8Bit(std::strerror(errno))));
    }

    // The new description becomes the installed one; where updates come from stays as it was.
    const QString source = ini::IniFile(installedDesc).readString(kInfo, QStringLiteral("source"));
    copyReplacing(newDesc, installedDesc);
    if (!source.isEmpty()) {
        ini::IniFile installed(installedDesc);
        if (installed.readString(kInfo, QStringLiteral("source")).isEmpty())
            installed.writeString(kInfo, QStringLiteral("source"), source);
    }
    QFile::remove(newDesc);
}

} // namespace updater
