#include "SetBackup.h"

#include "ServiceConfig.h"
#include "core/CommonStream.h"
#include "platform/db/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QUuid>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString &sentence)
{
    throw std::runtime_error(sentence.toStdString());
}

const QLatin1String kScratchPrefix(".lzsvc-");

// Only one set is in backup mode at a time: two snapshots of the same database would otherwise
// end each other's backup mode.
QMutex g_snapshotLock;

// Deletes a file when it goes out of scope unless released.
struct FileGuard
{
    QString path;
    ~FileGuard()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};

// A copy taken in backup mode still says so in its header and would look for a delta file that
// does not belong to it. Mark it as a normal database, as nbackup's fix-up does.
void clearBackupState(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        fail(QStringLiteral("无法打开账套副本：%1").arg(f.errorString()));
    const QByteArray head = f.read(64);
    const auto u16 = [&](int at) {
        return quint16(quint8(head[at]) | (quint8(head[at + 1]) << 8));
    };
    // Page type 1 is the header page; ODS 12 (the major version without its flag bit).
    if (head.size() < 64 || head[0] != 1 || (u16(18) & 0x7FFF) != 12)
        fail(QStringLiteral("账套文件不是可识别的数据库文件。"));
    const quint16 flags = u16(42);
    const quint16 fixed = flags & ~quint16(0x0C00);   // the backup-state bits
    if (fixed != flags) {
        const char bytes[2] = {char(fixed & 0xFF), char(fixed >> 8)};
        if (!f.seek(42) || f.write(bytes, 2) != 2 || !f.flush())
            fail(QStringLiteral("无法修正账套副本：%1").arg(f.errorString()));
    }
}

void copyFile(const QString &from, const QString &to, const std::atomic_bool &stop)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        fail(QStringLiteral("无法读取账套文件：%1").arg(in.errorString()));
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        fail(QStringLiteral("无法建立账套副本：%1").arg(out.errorString()));
    QByteArray buf;
    for (;;) {
        if (stop)
            fail(QStringLiteral("账套服务正在停止。"));
        buf = in.read(1 << 20);
        if (buf.isEmpty()) {
            if (!in.atEnd())
                fail(QStringLiteral("读取账套文件失败：%1").arg(in.errorString()));
            break;
        }
        if (out.write(buf) != buf.size())
            fail(QStringLiteral("写入账套副本失败：%1").arg(out.errorString()));
    }
    if (!out.flush())
        fail(QStringLiteral("写入账套副本失败：%1").arg(out.errorString()));
}

// Copies the set under backup mode of the Firebird server.
void snapshot(const ServiceConfig &cfg, const QString &dbFile, const QString &copy,
              const std::atomic_bool &stop)
{
    QMutexLocker lock(&g_snapshotLock);
    db::ConnectParams params;
    params.database = dbFile;
    params.server = cfg.firebirdHost;
    params.port = cfg.firebirdPort;
    params.user = cfg.user;
    params.password = cfg.password;
    db::Connection conn;
    try {
        conn.open(params);
    } catch (const db::Error &e) {
        fail(QStringLiteral("无法连接到数据库服务器 %1/%2：%3")
                 .arg(cfg.firebirdHost, cfg.firebirdPort, e.message()));
    }
    try {
        conn.execute(QStringLiteral("ALTER DATABASE BEGIN BACKUP"));
    } catch (const db::Error &e) {
        fail(QStringLiteral("数据库无法进入备份状态：%1").arg(e.message()));
    }
    QString copyError;
    try {
        copyFile(dbFile, copy, stop);
    } catch (const std::exception &e) {
        copyError = QString::fromUtf8(e.what());
    }
    // Always leave backup mode, also when the copy failed.
    try {
        conn.execute(QStringLiteral("ALTER DATABASE END BACKUP"));
    } catch (const db::Error &e) {
        if (copyError.isEmpty())
            copyError = QStringLiteral("数据库无法结束备份状态：%1").arg(e.message());
    }
    conn.close();
    if (!copyError.isEmpty())
        fail(copyError);
}

} // namespace

bool isValidSetName(const QString &name)
{
    if (name.isEmpty() || name.size() > 64 || name.trimmed() != name
        || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
            return false;
        if (QStringLiteral("/\\:*?\"<>|").contains(c))
            return false;
        if (c.category() == QChar::Other_Format || c.category() == QChar::Other_NotAssigned
            || c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}

QString findSetFile(const QString &dataDir, const QString &name)
{
    if (!isValidSetName(name))
        return {};
    static const QStringList reserved{QStringLiteral("MUTILDB"), QStringLiteral("SECURITY2"),
                                      QStringLiteral("SECURITY3"), QStringLiteral("SECURITY4")};
    if (reserved.contains(name, Qt::CaseInsensitive))
        return {};
    const QString wanted = name + QStringLiteral(".FDB");
    const QFileInfoList entries = QDir(dataDir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    QString found;
    for (const QFileInfo &fi : entries) {
        // Sets are written as <name>.FDB; other spellings of the extension are not sets.
        if (fi.suffix() != QLatin1String("FDB") || fi.isSymLink() || !fi.isFile())
            continue;
        if (fi.fileName() == wanted)
            return fi.absoluteFilePath();
        if (found.isEmpty() && fi.fileName().compare(wanted, Qt::CaseInsensitive) == 0)
            found = fi.absoluteFilePath();
    }
    return found;
}

void ensureBackupDir(const ServiceConfig &cfg)
{
    if (QFileInfo(cfg.backupDir).isDir())
        return;
    if (!QDir().mkpath(cfg.backupDir))
        fail(QStringLiteral("无法建立备份目录 %1。").arg(cfg.backupDir));
    QFile::setPermissions(cfg.backupDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                             | QFileDevice::ExeOwner);
}

QString scratchFileName(const ServiceConfig &cfg, const QString &suffix)
{
    ensureBackupDir(cfg);
    return cfg.backupDir + kScratchPrefix
           + QUuid::createUuid().toString(QUuid::WithoutBraces) + suffix;
}

void removeStaleScratchFiles(const ServiceConfig &cfg)
{
    QDir dir(cfg.backupDir);
    const QStringList names =
        dir.entryList({kScratchPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QString &n : names)
        dir.remove(n);
}

void writeSetBackup(const ServiceConfig &cfg, const QString &dbFile, const QString &target,
                    const std::atomic_bool &stop)
{
    FileGuard copy{scratchFileName(cfg, QStringLiteral(".FDB"))};
    snapshot(cfg, dbFile, copy.path, stop);
    clearBackupState(copy.path);

    FileGuard targetGuard{target};
    QFile in(copy.path);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly))
        fail(QStringLiteral("无法读取账套副本：%1").arg(in.errorString()));
    if (in.size() > 0x7FFFFFFF)
        fail(QStringLiteral("账套文件超过 2 GB，无法压缩备份。"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        fail(QStringLiteral("无法建立备份文件：%1").arg(out.errorString()));
    CompressStream(in, out, [&stop](qint64, qint64) {
        if (stop)
            fail(QStringLiteral("账套服务正在停止。"));
    });
    if (!out.flush())
        fail(QStringLiteral("写入备份文件失败：%1").arg(out.errorString()));
    out.close();
    targetGuard.path.clear();
}
