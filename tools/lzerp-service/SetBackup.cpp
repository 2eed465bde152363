#include "SetBackup.h"

#include "ServiceConfig.h"
#include "ServiceServer.h"
#include "core/CommonStream.h"
#include "core/DatabaseCopy.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const QString &sentence)
{
    throw std::runtime_error(sentence.toStdString());
}

const QLatin1String kScratchPrefix(".lzsvc-");

// A failure of a check as one line of the service's reply.
QString oneLine(const BackupError &e)
{
    QString text = e.reason();
    if (!e.detail().isEmpty())
        text += QStringLiteral("（%1）").arg(e.detail());
    return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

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

db::ConnectParams serverParams(const ServiceConfig &cfg, const QString &dbFile)
{
    db::ConnectParams params;
    params.database = dbFile;
    params.server = cfg.firebirdHost;
    params.port = cfg.firebirdPort;
    params.user = cfg.user;
    params.password = cfg.password;
    return params;
}

int backupState(db::Connection &conn)
{
    // Monitoring tables are a snapshot per transaction: ask in a fresh one.
    db::Transaction t(conn);
    const int state = int(conn.scalar(QStringLiteral("SELECT MON$BACKUP_STATE FROM MON$DATABASE")).asInt());
    t.commit();
    return state;
}

// Ends backup mode of dbFile: through `conn` when it still works, else through a new attachment
// (the old one may have been cut off). Every failure is logged; returns true when the set is in
// normal mode afterwards.
bool leaveBackupMode(const ServiceConfig &cfg, db::Connection *conn, const QString &dbFile)
{
    const QString name = QFileInfo(dbFile).fileName();
    QString lastError;
    for (int attempt = 0; attempt < 3; ++attempt) {
        db::Connection fresh;
        db::Connection *use = conn && conn->isOpen() && attempt == 0 ? conn : &fresh;
        try {
            if (use == &fresh)
                fresh.open(serverParams(cfg, dbFile));
            if (backupState(*use) != 0)
                use->execute(QStringLiteral("ALTER DATABASE END BACKUP"));
            if (backupState(*use) == 0) {
                if (attempt > 0)
                    serviceLog(QStringLiteral("%1: backup mode ended on attempt %2").arg(name).arg(attempt + 1));
                return true;
            }
            lastError = QStringLiteral("still in backup mode");
        } catch (const db::Error &e) {
            lastError = e.message();
        }
        serviceLog(QStringLiteral("%1: END BACKUP failed: %2").arg(name, lastError));
    }
    serviceLog(QStringLiteral("%1: left in backup mode; it is ended at the next start or before the next backup").arg(name));
    return false;
}

// Makes a new name in `dir` durable.
void syncDir(const QString &dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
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

// Copies the set under backup mode of the Firebird server; returns the rows of its tables as the
// file was frozen.
dbcopy::TableRows snapshot(const ServiceConfig &cfg, const QString &dbFile, const QString &copy,
                           const std::atomic_bool &stop)
{
    QMutexLocker lock(&g_snapshotLock);
    db::Connection conn;
    try {
        conn.open(serverParams(cfg, dbFile));
    } catch (const db::Error &e) {
        fail(QStringLiteral("无法连接到数据库服务器 %1/%2：%3")
                 .arg(cfg.firebirdHost, cfg.firebirdPort, e.message()));
    }
    std::optional<dbcopy::SetFreeze> freeze;
    try {
        // No other snapshot of this service runs: backup mode found now was left by a stop that
        // could not end it (a killed service). End it first, or the copy would not be whole.
        if (backupState(conn) != 0) {
            serviceLog(QStringLiteral("%1: found in backup mode before a backup; ending it").arg(QFileInfo(dbFile).fileName()));
            if (!leaveBackupMode(cfg, &conn, dbFile))
                fail(QStringLiteral("数据库处于备份状态，无法结束。"));
        }
        freeze.emplace(serverParams(cfg, dbFile));
        conn.execute(QStringLiteral("ALTER DATABASE BEGIN BACKUP"));
        freeze->frozen();
    } catch (const db::Error &e) {
        fail(QStringLiteral("数据库无法进入备份状态：%1").arg(e.message()));
    } catch (const BackupError &e) {
        fail(oneLine(e));
    }
    QString copyError;
    try {
        copyFile(dbFile, copy, stop);
    } catch (const std::exception &e) {
        copyError = QString::fromUtf8(e.what());
    }
    // Always leave backup mode, also when the copy failed or the service is stopping.
    if (!leaveBackupMode(cfg, &conn, dbFile) && copyError.isEmpty())
        copyError = QStringLiteral("数据库无法结束备份状态。");
    conn.close();
    if (!copyError.isEmpty())
        fail(copyError);
    try {
        return freeze->rows();
    } catch (const BackupError &e) {
        fail(oneLine(e));
    }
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

int recoverBackupModes(const ServiceConfig &cfg)
{
    int left = 0;
    const QFileInfoList entries = QDir(cfg.dataDir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &fi : entries) {
        if (fi.suffix().compare(QLatin1String("FDB"), Qt::CaseInsensitive) != 0 || fi.isSymLink() || !fi.isFile())
            continue;
        const std::optional<dbcopy::Header> head = dbcopy::readHeader(fi.absoluteFilePath());
        if (!head)
            continue;
        const QString delta = fi.absoluteFilePath() + QStringLiteral(".delta");
        const bool inBackup = head->inBackupMode();
        const bool staleDelta = !inBackup && QFileInfo::exists(delta);
        if (!inBackup && !staleDelta)
            continue;
        const QString name = fi.fileName();
        if (inBackup) {
            serviceLog(QStringLiteral("%1 was left in backup mode; ending it").arg(name));
            if (leaveBackupMode(cfg, nullptr, fi.absoluteFilePath()))
                serviceLog(QStringLiteral("%1 is back in normal mode").arg(name));
            else
                ++left;
            continue;
        }
        // A delta file next to a database in normal mode belongs to no backup; Firebird itself
        // replaces it when backup mode begins and removes it when it ends.
        serviceLog(QStringLiteral("%1 has a stale delta file; having Firebird remove it").arg(name));
        try {
            db::Connection conn;
            conn.open(serverParams(cfg, fi.absoluteFilePath()));
            if (backupState(conn) == 0) {
                conn.execute(QStringLiteral("ALTER DATABASE BEGIN BACKUP"));
                if (!leaveBackupMode(cfg, &conn, fi.absoluteFilePath())) {
                    ++left;
                    continue;
                }
            }
            conn.close();
        } catch (const db::Error &e) {
            serviceLog(QStringLiteral("%1: cannot reach the database to remove its delta file: %2").arg(name, e.message()));
            ++left;
        }
    }
    return left;
}

void writeSetBackup(const ServiceConfig &cfg, const QString &dbFile, const QString &target,
                    const std::atomic_bool &stop)
{
    // The scratch files of the check lie in the backup directory with the others of the service.
    const dbcopy::ScratchPlace place{[&cfg](const QString &kind) { return scratchFileName(cfg, QLatin1Char('.') + kind); },
                                     [](const QString &path) { QFile::remove(path); }};
    for (int attempt = 1;; ++attempt) {
        FileGuard copy{scratchFileName(cfg, QStringLiteral(".FDB"))};
        const dbcopy::TableRows frozen = snapshot(cfg, dbFile, copy.path, stop);
        // The copy as a restore takes it, holding every row the set held when it was frozen: when
        // validation finds what a killed workstation left, the engine of this process rebuilds the
        // copy; a copy that differs is taken once more.
        QStringList differ;
        try {
            dbcopy::clearBackupState(copy.path);
            dbcopy::TableRows copied;
            dbcopy::makeSound(copy.path, place, {}, &copied);
            differ = dbcopy::rowDifferences(frozen, copied, QStringLiteral("账套中"), QStringLiteral("备份中"));
        } catch (const BackupError &e) {
            fail(QStringLiteral("账套的") + oneLine(e));
        }
        if (!differ.isEmpty()) {
            serviceLog(QStringLiteral("%1: the copy differs from the set: %2").arg(QFileInfo(dbFile).fileName(),
                                                                                     differ.join(QStringLiteral("; "))));
            if (attempt < 2)
                continue;
            fail(QStringLiteral("复制的账套与账套中的数据不一致（%1），请稍后再备份一次。").arg(differ.join(QStringLiteral("；"))));
        }

        // Compressed under a scratch name of the backup directory (a stopped or killed service's
        // scratch files are removed at its next start) and renamed once complete and on the disk, so
        // the backup's own name never names a partial file.
        FileGuard packed{scratchFileName(cfg, QStringLiteral(".fbz"))};
        QFile in(copy.path);
        QFile out(packed.path);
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
        if (!out.flush() || ::fsync(out.handle()) != 0)
            fail(QStringLiteral("写入备份文件失败：%1").arg(out.errorString()));
        out.close();
        // link() names the file without ever replacing one that appeared meanwhile.
        if (::link(QFile::encodeName(packed.path).constData(), QFile::encodeName(target).constData()) != 0)
            fail(QStringLiteral("无法建立备份文件 %1：%2").arg(target, QString::fromLocal8Bit(std::strerror(errno))));
        syncDir(QFileInfo(target).absolutePath());
        return;
    }
}
