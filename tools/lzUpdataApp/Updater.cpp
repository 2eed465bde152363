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

#include <unistd.h>

namespace updater {

namespace {

const QString kInfo = QStringLiteral("info");

[[noreturn]] void fail(const QString &m) { throw UpdateError(m); }

QString slash(const QString &dir) { return dir.endsWith('/') ? dir : dir + '/'; }

QString tmpDir(const QString &appDir) { return UpdateTmpDir(appDir); }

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
    QString stagedName;
    QByteArray sha256;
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
        e.stagedName = QString::number(entries.size());
        const QString staged = slash(stageDir) + e.stagedName;
        QFile out(staged);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            fail(QStringLiteral("无法展开更新包：%1").arg(out.errorString()));
        QCryptographicHash hash(QCryptographicHash::Sha256);
        qint64 left = size;
        while (left > 0) {
            const QByteArray b = in.read(qMin<qint64>(left, 1 << 20));
            if (b.isEmpty())
                fail(QStringLiteral("更新包不完整。"));
            if (out.write(b) != b.size())
                fail(QStringLiteral("无法展开更新包：%1").arg(out.errorString()));
            hash.addData(b);
            left -= b.size();
        }
        // On the disk before the journal names it: an interrupted install is finished from here.
        if (!out.flush() || ::fsync(out.handle()) != 0)
            fail(QStringLiteral("无法展开更新包：%1").arg(out.errorString()));
        out.close();
        if (!QFile::setPermissions(staged, e.perms))
            fail(QStringLiteral("无法展开更新包。"));
        e.sha256 = hash.result().toHex();
        entries.push_back(e);
    }
    if (!in.atEnd())
        fail(QStringLiteral("更新包格式不正确。"));
    return entries;
}


} // namespace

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
    ensureTmpDir(appDir);
    const InstallLock lock(appDir);
    if (!lock.held())
        fail(QStringLiteral("另一个更新程序正在安装更新，请稍后再试。"));
    // What an interrupted install left is finished or rolled back before anything else.
    const RecoveryResult before = RecoverInterruptedInstall(appDir);
    if (before.outcome == Recovery::Failed)
        fail(before.message);

    const QString newDesc = tmpDir(appDir) + QStringLiteral("UpConfig.ini");
    const QString installedDesc = slash(appDir) + QStringLiteral("UpConfig.ini");
    if (!QFileInfo(newDesc).isFile()) {
        if (before.outcome == Recovery::Finished)
            return;   // the interrupted install was the one offered
        fail(QStringLiteral("没有可安装的更新。"));
    }
    ini::IniFile desc(newDesc);
    if (desc.keys(edition).isEmpty())
        fail(QStringLiteral("更新说明中没有本版本（%1）的内容。").arg(edition));
    const QString package = desc.readString(kInfo, QStringLiteral("package")).trimmed();
    const QByteArray wanted = desc.readString(kInfo, QStringLiteral("sha256")).trimmed().toLower().toLatin1();
    if (package.isEmpty() || package.contains('/') || package.contains('\\') || package.startsWith('.'))
        fail(QStringLiteral("更新说明没有指定更新包。"));
    if (wanted.size() != 64)
        fail(QStringLiteral("更新说明没有更新包的校验值。"));

    // From here an interruption is seen at the next start, and the update is offered again.
    JournaledInstall install(appDir, FileSha256(newDesc));

    // Fetch the package and its checksum in one pass.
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

    // The new description becomes the installed one, put in place last; where updates come from
    // stays as it was.
    const QString source = ini::IniFile(installedDesc).readString(kInfo, QStringLiteral("source"));
    const QString descStaged = slash(stage.path()) + QStringLiteral("UpConfig.ini");
    copyReplacing(newDesc, descStaged);
    if (!source.isEmpty()) {
        ini::IniFile staged(descStaged);
        if (staged.readString(kInfo, QStringLiteral("source")).isEmpty())
            staged.writeString(kInfo, QStringLiteral("source"), source);
    }

    std::vector<StagedFile> files;
    for (const Entry &e : entries)
        files.push_back({e.path, e.stagedName, e.sha256});
    files.push_back({QStringLiteral("UpConfig.ini"), QStringLiteral("UpConfig.ini"), FileSha256(descStaged)});
    // The journal owns the staging directory from here: it keeps it while files are to be put back.
    stage.setAutoRemove(false);
    install.replace(stage.path(), files);
}

} // namespace updater
