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
#include <unistd.h>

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


QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Refuses a target that is, or lies below, a symbolic link inside the program directory: a
// package must not write through a link to a place outside it.
void checkTarget(const QString &appDir, const QString &relPath)
{
    QString path = slash(appDir);
    const QStringList parts = relPath.split('/');
    for (const QString &part : parts) {
        path += part;
        const QFileInfo fi(path);
        if (fi.isSymLink())
            fail(QStringLiteral("无法安装 %1：%2 是符号链接，更新程序不通过链接写入。").arg(relPath, path));
        if (!fi.exists())
            return;
        path += '/';
    }
}

// The replacements done so far and how to undo them.
class Installation
{
public:
    Installation(const QString &appDir, const QString &stageDir) : m_app(slash(appDir)), m_stage(slash(stageDir)) {}

    // Moves the staged file to appDir/relPath, keeping the file it replaces in the stage directory.
    void put(const QString &staged, const QString &relPath)
    {
        const QString target = m_app + relPath;
        checkTarget(m_app, relPath);
        // Directories that are created are removed again on a roll-back.
        QStringList created;
        QString dir = QFileInfo(target).absolutePath();
        while (!QFileInfo::exists(dir) && dir.startsWith(m_app)) {
            created.prepend(dir);
            dir = QFileInfo(dir).absolutePath();
        }
        for (const QString &d : std::as_const(created)) {
            if (!QDir().mkdir(d))
                fail(QStringLiteral("无法建立目录 %1。").arg(d));
            m_done.push_back({QString(), QString(), d});
        }
        Done step{target, QString(), QString()};
        const QFileInfo old(target);
        if (old.exists() || old.isSymLink()) {
            if (old.isDir())
                fail(QStringLiteral("无法安装 %1：程序目录中同名的是一个目录。").arg(relPath));
            step.saved = m_stage + QStringLiteral("old-") + QString::number(m_done.size());
            if (::link(QFile::encodeName(target).constData(), QFile::encodeName(step.saved).constData()) != 0
                && !QFile::copy(target, step.saved))
                fail(QStringLiteral("无法保留原文件 %1：%2").arg(relPath, errnoText()));
        }
        // A rename replaces a running program file safely: the running copy keeps its old file.
        if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) != 0) {
            const QString why = errnoText();
            if (!step.saved.isEmpty())
                QFile::remove(step.saved);
            fail(QStringLiteral("无法安装 %1：%2").arg(relPath, why));
        }
        m_done.push_back(step);
    }

    // Undoes every step, newest first. Returns the files that could not be put back (empty when
    // everything is as it was).
    QString rollBack()
    {
        QStringList left;
        for (auto it = m_done.rbegin(); it != m_done.rend(); ++it) {
            if (!it->dir.isEmpty()) {
                QDir().rmdir(it->dir);
                continue;
            }
            if (it->saved.isEmpty()) {
                if (!QFile::remove(it->target))
                    left << it->target;
            } else if (::rename(QFile::encodeName(it->saved).constData(),
                                QFile::encodeName(it->target).constData()) != 0) {
                left << it->target;
            }
        }
        m_done.clear();
        return left.join(QStringLiteral("、"));
    }

private:
    struct Done
    {
        QString target;   // the installed file
        QString saved;    // the file it replaced, kept in the stage directory; empty: it was new
        QString dir;      // or a directory that was created
    };
    QString m_app, m_stage;
    std::vector<Done> m_done;
};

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

    // Every file of the package is staged; now they replace the installed ones, together with the
    // new description, all or nothing.
    Installation inst(appDir, stage.path());
    try {
        for (const Entry &e : entries)
            checkTarget(appDir, e.path);
        for (const Entry &e : entries)
            inst.put(e.staged, e.path);
        // The new description becomes the installed one; where updates come from stays as it was.
        const QString source = ini::IniFile(installedDesc).readString(kInfo, QStringLiteral("source"));
        const QString descStaged = slash(stage.path()) + QStringLiteral("UpConfig.ini");
        copyReplacing(newDesc, descStaged);
        if (!source.isEmpty()) {
            ini::IniFile staged(descStaged);
            if (staged.readString(kInfo, QStringLiteral("source")).isEmpty())
                staged.writeString(kInfo, QStringLiteral("source"), source);
        }
        inst.put(descStaged, QStringLiteral("UpConfig.ini"));
    } catch (const std::exception &e) {
        const auto *own = dynamic_cast<const UpdateError *>(&e);
        const QString why = own ? own->message() : QString::fromUtf8(e.what());
        const QString left = inst.rollBack();
        if (!left.isEmpty()) {
            // The old files that could not be put back are kept where they were saved.
            stage.setAutoRemove(false);
            fail(why + QStringLiteral("\n未能还原的原文件保存在 %1：%2").arg(stage.path(), left));
        }
        fail(why + QStringLiteral("\n已还原所有文件，未安装任何更新。"));
    }
    QFile::remove(newDesc);
}

} // namespace updater
