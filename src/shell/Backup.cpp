#include "Backup.h"

#include "ServiceClient.h"
#include "SetVersion.h"
#include "core/AppTerminate.h"
#include "core/BackgroundTotals.h"
#include "core/CommonStream.h"
#include "core/Globals.h"
#include "core/MsgBox.h"
#include "core/SysSet.h"
#include "core/UnitDm.h"
#include "core/Unit_Process.h"
#include "platform/db/Connection.h"
#include "platform/db/SideConnection.h"
#include "platform/db/Transaction.h"
#include "platform/sys/ProgramDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <QtEndian>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <thread>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

namespace shell {

namespace {

constexpr qint64 kCopyBlock = 4 << 20;
const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A failure as the operator reads it: `reason` says what failed and what to do, `detail` carries
// the system's or the engine's own text.
[[noreturn]] void fail(const QString &reason, const QString &detail = {}) { throw BackupError(reason, detail); }

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

QString shownPath(const QString &path) { return QDir::toNativeSeparators(path); }
QString shownDir(const QString &path) { return QDir::toNativeSeparators(QFileInfo(path).absolutePath()); }
// The file and the system's reason: scratch files carry hidden names, so only the detail names them.
QString fileDetail(const QString &path, const QString &why) { return shownPath(path) + QStringLiteral("：") + why; }

[[noreturn]] void cannotRead(const QString &file, const QString &why)
{
    fail(QStringLiteral("无法读取文件“%1”，请确认该文件存在并且可以读取。").arg(shownPath(file)), why);
}

[[noreturn]] void cannotCreate(const QString &file, const QString &why)
{
    fail(QStringLiteral("无法在目录“%1”中建立文件，请确认该目录存在并且可以写入，或另选一个目录。").arg(shownDir(file)),
         fileDetail(file, why));
}

[[noreturn]] void cannotWrite(const QString &file, const QString &why)
{
    fail(QStringLiteral("向目录“%1”写入文件失败，请确认磁盘有足够的空间并且该目录可以写入后重试。").arg(shownDir(file)),
         fileDetail(file, why));
}

// A backup that cannot serve for a restore.
const QString &chooseAnother()
{
    static const QString s = QStringLiteral("请选择另一个备份文件。");
    return s;
}

QString withSlash(const QString &dir)
{
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

// The program directory, ending with "/".
QString appDir()
{
    return strAppPath.isEmpty() ? sys::programDir() : withSlash(strAppPath);
}

// The list of scratch files in existence (see RecordScratchFile).
QString scratchListOf(const QString &dir)
{
    return withSlash(dir) + QStringLiteral(".lzscratch");
}

// Flushes a written file to the disk: a rename that follows must never give a name to data that
// a power failure could still lose.
bool syncFile(QFile &f)
{
    return f.flush() && ::fsync(f.handle()) == 0;
}

// Makes a rename in `dir` durable.
void syncDir(const QString &dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Removes a scratch file when it goes out of scope, unless released, and drops it from the list.
struct FileGuard
{
    QString path;
    ~FileGuard()
    {
        if (!path.isEmpty()) {
            QFile::remove(path);
            ForgetScratchFile(path);
        }
    }
    void release() { path.clear(); }
};

// A hidden name in dir for a file that gets its real name by a rename once it is complete.
QString tempNameIn(const QString &dir, const QString &kind)
{
    return withSlash(dir) + QStringLiteral(".lz") + kind + QLatin1Char('-')
           + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".tmp");
}

// The text of the backup's progress window while `what` runs.
QString backupStep(const QString &what)
{
    return QStringLiteral("正在备份账套数据：%1，请稍后...").arg(what);
}

QString checkStep(dbcopy::Step step)
{
    switch (step) {
    case dbcopy::Step::Validate:
        return backupStep(QStringLiteral("校验副本"));
    case dbcopy::Step::Rebuild:
        return backupStep(QStringLiteral("由数据库引擎重建副本"));
    case dbcopy::Step::Compare:
        break;
    }
    return backupStep(QStringLiteral("核对每个表的行数"));
}

// The scratch files of a check of a copy in `dir`: hidden, and listed while they exist.
dbcopy::ScratchPlace scratchIn(const QString &dir)
{
    return {[dir](const QString &kind) {
                const QString path = tempNameIn(dir, kind);
                RecordScratchFile(path);
                return path;
            },
            [](const QString &path) {
                QFile::remove(path);
                ForgetScratchFile(path);
            }};
}

// Holds an exclusive lock on a database file that no Firebird engine can take while it is held
// (each engine locks the files it attaches the same way), so a plain copy cannot be torn by a
// writer attaching meanwhile. Fails when anything has the file attached.
class EngineExclusion
{
public:
    explicit EngineExclusion(const QString &file)
    {
        m_fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(m_fd);
            m_fd = -1;
            m_busy = true;
        }
    }
    ~EngineExclusion()
    {
        if (m_fd >= 0)
            ::close(m_fd);   // releases the lock
    }
    EngineExclusion(const EngineExclusion &) = delete;
    EngineExclusion &operator=(const EngineExclusion &) = delete;
    // True when another attachment holds the file.
    bool busy() const { return m_busy; }

private:
    int m_fd = -1;
    bool m_busy = false;
};

// A device that takes whatever is written and keeps nothing: the inflating check of a download.
class NullDevice : public QIODevice
{
public:
    NullDevice() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 len) override { return len; }
};

// The header of a database file as a restore needs it; throws when the file is none.
dbcopy::Header headerOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        cannotRead(path, f.errorString());
    const std::optional<dbcopy::Header> head = dbcopy::parseHeader(f.read(dbcopy::kHeaderBytes));
    if (!head)
        fail(QStringLiteral("文件不是可识别的数据库文件。"));
    return *head;
}

// While a set is in backup mode, a termination signal (the session ending, kill, Ctrl+C) is held
// back until backup mode has ended: the copy stops, END BACKUP runs, and then the signal is
// delivered as it would have been. Without this the set would stay in backup mode with a growing
// delta file.
class DeferTermination
{
public:
    DeferTermination()
    {
        s_pending = 0;
        struct sigaction sa {};
        sa.sa_handler = &DeferTermination::onSignal;
        sigemptyset(&sa.sa_mask);
        for (size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &sa, &m_old[i]);
    }
    ~DeferTermination()
    {
        for (size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &m_old[i], nullptr);
        if (const int sig = s_pending) {
            s_pending = 0;
            ::raise(sig);
        }
    }
    DeferTermination(const DeferTermination &) = delete;
    DeferTermination &operator=(const DeferTermination &) = delete;

    static bool pending() { return s_pending != 0; }

private:
    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
    static void onSignal(int sig) { s_pending = sig; }
    static inline volatile sig_atomic_t s_pending = 0;
    struct sigaction m_old[std::size(kSignals)] {};
};

// Writes all of data to `out`. A write that the disk cuts short (it filled part way) reports no
// error of its own, so the rest is written again: that write fails with the system's reason
// ("No space left on device"), which the failure carries and the upgrade recognises.
void writeWhole(QFile &out, const char *data, qint64 size)
{
    while (size > 0) {
        const qint64 written = out.write(data, size);
        if (written <= 0)
            cannotWrite(out.fileName(), out.error() != QFileDevice::NoError ? out.errorString() : errnoText());
        data += written;
        size -= written;
    }
}

// Copies `from` into the new file `to` (owner only, never overwriting). `cancel`, when given,
// is asked between blocks.
void copyToNewFile(const QString &from, const QString &to, bool (*cancel)() = nullptr)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        cannotRead(from, in.errorString());
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
        cannotCreate(to, out.errorString());
    FileGuard guard{to};
    QByteArray buf(int(kCopyBlock), Qt::Uninitialized);
    for (;;) {
        if (cancel && cancel())
            fail(QStringLiteral("程序正在退出，复制已中止。"));
        const qint64 n = in.read(buf.data(), buf.size());
        if (n < 0)
            fail(QStringLiteral("读取文件“%1”失败，请确认该文件完整并且可以读取后重试。").arg(shownPath(from)),
                 in.errorString());
        if (n == 0)
            break;
        writeWhole(out, buf.constData(), n);
    }
    if (!out.flush())
        cannotWrite(to, out.errorString());
    out.close();
    guard.release();
}

// Moves `from` over `to` in one step, replacing it, and makes the new name durable.
void renameOver(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        fail(QStringLiteral("无法把文件保存为“%1”，请确认该目录可以写入后重试。").arg(shownPath(to)),
             fileDetail(from, errnoText()));
    syncDir(QFileInfo(to).absolutePath());
}

// Flushes the file at `path` to the disk before it gets a name that others rely on.
void syncPath(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || ::fsync(f.handle()) != 0)
        cannotWrite(path, f.isOpen() ? errnoText() : f.errorString());
}

// A fresh hidden name in dir that no account set can have (set names never start with ".").
QString scratchName(const QString &dir, const QString &kind)
{
    return withSlash(dir) + QStringLiteral(".lz") + kind + QLatin1Char('-')
           + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".FDB");
}

void processEvents() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// Reopens the data module's account-set connection when it is closed; reports a failure.
void reopenSet()
{
    if (!dm || dm->fdCon.isOpen())
        return;
    try {
        dm->ConnToLocalFireBird();
    } catch (const DmConnectError &e) {
        ErrMsg(e.message());
    }
}

bool isAdmin() { return strUserCode == QLatin1String("admin"); }

} // namespace

// ---- Names ----------------------------------------------------------------------------------

QString SetDatabaseFile()
{
    const QString app = strAppPath.isEmpty() ? sys::programDir() : withSlash(strAppPath);
    return app + QStringLiteral("data/") + strDBName + QStringLiteral(".FDB");
}

QString SetFileBehindLinks(const QString &file)
{
    const QFileInfo named(file);
    const QString target = named.canonicalFilePath();
    return target.isEmpty() ? named.absoluteFilePath() : target;
}

QString BackupStamp(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd hh_mm_ss"));
}

QString ExitBackupFile(const QString &autoDir, const QString &appPath, const QDateTime &now)
{
    const QString name = BackupStamp(now) + QStringLiteral(".fbz");
    if (autoDir.trimmed().isEmpty())
        return withSlash(appPath) + QStringLiteral("Backup/") + name;
    return withSlash(autoDir) + name;
}

QString CloudBackupFile(const QString &autoDir, const QString &setName, const QDateTime &now)
{
    return withSlash(autoDir) + QStringLiteral("DBK_") + setName + QStringLiteral("_Dbak")
           + now.toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral(".fbz");
}

QString ScratchFileFor(const QString &fbzFile)
{
    QString base = fbzFile;
    if (base.endsWith(QLatin1String(".fbz"), Qt::CaseInsensitive))
        base.chop(4);
    return base + QStringLiteral(".FDB");
}

MenuBackupNames MenuBackupFiles(const QString &chosen)
{
    MenuBackupNames n;
    n.scratch = chosen;
    // A name typed with the backup's own extension means that backup, not "x.fbz.fbz".
    if (n.scratch.endsWith(QLatin1String(".fbz"), Qt::CaseInsensitive) && n.scratch.size() > 4)
        n.scratch.chop(4);
    if (!n.scratch.contains(QLatin1String(".fdb"), Qt::CaseInsensitive))
        n.scratch += QStringLiteral(".FDB");
    n.fbz = n.scratch.left(n.scratch.size() - 4) + QStringLiteral(".fbz");
    return n;
}

// ---- Scratch files --------------------------------------------------------------------------

void RecordScratchFile(const QString &path)
{
    QFile list(scratchListOf(appDir()));
    if (!list.open(QIODevice::WriteOnly | QIODevice::Append, kOwnerOnly))
        return;
    list.write(QFile::encodeName(QFileInfo(path).absoluteFilePath()) + '\n');
    syncFile(list);
}

void ForgetScratchFile(const QString &path)
{
    const QString listPath = scratchListOf(appDir());
    QFile list(listPath);
    if (!list.open(QIODevice::ReadOnly))
        return;
    const QByteArray gone = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    QByteArray kept;
    bool found = false;
    for (const QByteArray &line : list.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        if (line == gone)
            found = true;
        else
            kept += line + '\n';
    }
    list.close();
    if (!found)
        return;
    if (kept.isEmpty()) {
        QFile::remove(listPath);
        return;
    }
    // Rewritten under another name and renamed, so the list is never half written.
    const QString temp = listPath + QStringLiteral(".new");
    QFile out(temp);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate, kOwnerOnly) && out.write(kept) == kept.size()
        && syncFile(out)) {
        out.close();
        ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(listPath).constData());
    } else {
        QFile::remove(temp);
    }
}

QStringList RemoveLeftoverScratchFiles(const QString &dir)
{
    QStringList removed;
    auto removeFile = [&removed](const QString &path) {
        const QFileInfo fi(path);
        if ((fi.isFile() || fi.isSymLink()) && QFile::remove(path))
            removed << path;
    };
    const QString listPath = scratchListOf(dir);
    QFile list(listPath);
    if (list.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : list.readAll().split('\n')) {
            if (!line.isEmpty())
                removeFile(QFile::decodeName(line));
        }
        list.close();
    }
    QFile::remove(listPath);
    QFile::remove(listPath + QStringLiteral(".new"));
    // Copies made next to the sets by a program that knew no list.
    static const QRegularExpression hidden(QStringLiteral(
        "^\\.lz(restore|old|create)-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.FDB$"));
    const QString data = withSlash(dir) + QStringLiteral("data/");
    for (const QString &name : QDir(data).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (hidden.match(name).hasMatch())
            removeFile(data + name);
    }
    return removed;
}

// ---- Files ----------------------------------------------------------------------------------

void SnapshotDatabase(db::Connection *attached, const QString &dbFile, const QString &scratch,
                      dbcopy::SetFreeze *freeze, BackupSteps *steps)
{
    BackupSteps inPlace;
    BackupSteps &run = steps ? *steps : inPlace;
    const QString copying = backupStep(QStringLiteral("复制账套文件"));
    if (!attached || !attached->isOpen()) {
        // Nothing of ours is attached: no engine may attach while the file is read, or a writer
        // that attached meanwhile would tear the copy.
        EngineExclusion exclusive(dbFile);
        if (exclusive.busy())
            fail(QStringLiteral("账套正在被其他程序使用，无法复制。请关闭使用该账套的其他程序后重试。"));
        run.run(copying, [&](const BackupSteps::Show &) { copyToNewFile(dbFile, scratch); });
        return;
    }
    if (attached->activeTransaction())
        fail(QStringLiteral("账套正在处理事务，不能备份。请先完成正在进行的操作后重试。"));
    std::optional<BackupError> error;
    bool copied = false;   // only a copy made here is ever removed: the name may be taken
    {
        DeferTermination deferred;
        try {
            attached->execute(QStringLiteral("ALTER DATABASE BEGIN BACKUP"));
        } catch (const db::Error &e) {
            fail(QStringLiteral("数据库无法进入备份状态，账套没有备份。请稍后重试，仍不成功请重新启动本软件后再备份。"),
                 e.message());
        }
        if (freeze)
            freeze->frozen();
        try {
            // The attachment stays on this thread, idle, while the file is read.
            run.run(copying, [&](const BackupSteps::Show &) {
                copyToNewFile(dbFile, scratch, &DeferTermination::pending);
            });
            copied = true;
        } catch (const BackupError &e) {
            error = e;
        }
        // Backup mode always ends again, also when the copy failed.
        try {
            attached->execute(QStringLiteral("ALTER DATABASE END BACKUP"));
        } catch (const db::Error &e) {
            if (!error)
                error = BackupError(QStringLiteral("数据库无法结束备份状态。请重新启动本软件：启动时会结束账套的备份状态。"),
                                    e.message());
        }
        if (error && copied) {
            QFile::remove(scratch);
            ForgetScratchFile(scratch);
        }
    }   // a termination signal held back meanwhile takes effect here
    if (error)
        throw *error;
    try {
        dbcopy::clearBackupState(scratch);
    } catch (...) {
        QFile::remove(scratch);
        ForgetScratchFile(scratch);
        throw;
    }
}

namespace {

// Compresses `source` into the new file `temp` (owner only) and flushes it to the disk.
void compressInto(const QString &source, const QString &temp)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        cannotRead(source, in.errorString());
    QFile out(temp);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
        cannotCreate(temp, out.errorString());
    try {
        CompressStream(in, out);
    } catch (const std::exception &e) {
        if (out.error() != QFileDevice::NoError)
            cannotWrite(temp, QString::fromUtf8(e.what()));
        fail(QStringLiteral("压缩备份文件失败，请重试。"), QString::fromUtf8(e.what()));
    }
    if (!syncFile(out))
        cannotWrite(temp, out.errorString());
}

// A set whose copy has damage no rebuild cures: no backup is written. The engine's own rebuild
// was the second try, so an older backup is named as a way out only now.
BackupError damagedSet(const QString &what, const QString &detail = {})
{
    return BackupError(QStringLiteral("账套的") + what
                           + QStringLiteral("这样的备份无法恢复，本次没有写入备份文件。请技术人员检查账套，或用以前的备份恢复账套。"),
                       detail);
}

} // namespace

void CompressBackupFile(const QString &source, const QString &target)
{
    // Written under a hidden name (created owner-only) and renamed when complete and on the
    // disk, so the backup's name only ever names a whole backup, also when the program is killed
    // meanwhile or the power fails; an existing backup of the same name is replaced only by a
    // whole one.
    const QString temp = tempNameIn(QFileInfo(target).absolutePath(), QStringLiteral("bak"));
    RecordScratchFile(temp);
    FileGuard guard{temp};
    compressInto(source, temp);
    renameOver(temp, target);
    guard.release();
    ForgetScratchFile(temp);
}

BackupResult WriteBackup(db::Connection *attached, const QString &dbFile, const QString &scratch,
                         const QString &fbz, QString *detail, BackupSteps *steps)
{
    auto said = [detail](BackupResult r, const QString &text) {
        if (detail)
            *detail = text;
        return r;
    };
    if (QFileInfo::exists(scratch) || QFileInfo(scratch).isSymLink())
        return said(BackupResult::NameTaken, QStringLiteral("文件 %1 已存在。").arg(scratch));
    BackupSteps inPlace;
    BackupSteps &run = steps ? *steps : inPlace;
    const QString dir = QFileInfo(scratch).absolutePath();
    const bool live = attached && attached->isOpen();
    for (int attempt = 1;; ++attempt) {
        // The copy is made under a hidden name that is listed before the file exists, so a copy
        // that a killed program left behind is always found at the next start, and no half-made
        // copy ever carries a name a restore would offer.
        const QString copy = tempNameIn(dir, QStringLiteral("copy"));
        RecordScratchFile(copy);
        FileGuard guard{copy};
        // The rows of the set as its file is frozen, read on attachments of their own.
        std::optional<dbcopy::SetFreeze> freeze;
        dbcopy::TableRows frozen;
        try {
            if (live)
                run.run(backupStep(QStringLiteral("复制账套文件")),
                        [&](const BackupSteps::Show &) { freeze.emplace(attached->params()); });
            SnapshotDatabase(attached, dbFile, copy, freeze ? &*freeze : nullptr, &run);
        } catch (const BackupError &e) {
            return said(BackupResult::CopyFailed, e.message());
        }
        // Compressed under a hidden name, as CompressBackupFile does, before anything attaches the
        // copy: the backup holds the file exactly as it was copied, unless the check must change it.
        // Meanwhile the rows of the set as it was frozen are counted: that reads the set, not the copy.
        const QString packed = tempNameIn(QFileInfo(fbz).absolutePath(), QStringLiteral("bak"));
        RecordScratchFile(packed);
        FileGuard packedGuard{packed};
        const QString compressing = backupStep(QStringLiteral("压缩备份文件"));
        std::optional<BackupError> countFailed;
        try {
            run.run(compressing, [&](const BackupSteps::Show &) {
                struct Joined
                {
                    std::thread t;
                    ~Joined()
                    {
                        if (t.joinable())
                            t.join();
                    }
                } counting;
                if (freeze)
                    counting.t = std::thread([&] {
                        try {
                            frozen = freeze->rows();
                        } catch (const BackupError &e) {
                            countFailed = e;
                        }
                    });
                compressInto(copy, packed);
            });
        } catch (const BackupError &e) {
            return said(BackupResult::CompressFailed, e.message());
        }
        if (countFailed)
            return said(BackupResult::CopyFailed, countFailed->message());
        // The copy as a restore takes it: when validation finds what a killed transaction left, the
        // engine rebuilds the copy; only damage no rebuild cures stops the backup.
        QStringList differ;
        dbcopy::Mended mended = dbcopy::Mended::Sound;
        try {
            run.run(checkStep(dbcopy::Step::Validate), [&](const BackupSteps::Show &show) {
                dbcopy::TableRows copied;
                mended = dbcopy::makeSound(copy, scratchIn(dir), [&show](dbcopy::Step s) { show(checkStep(s)); },
                                           freeze ? &copied : nullptr);
                if (freeze)
                    differ = dbcopy::rowDifferences(frozen, copied, QStringLiteral("账套中"), QStringLiteral("备份中"));
            });
        } catch (const BackupError &e) {
            return said(BackupResult::Damaged, damagedSet(e.reason(), e.detail()).message());
        }
        // A backup called successful holds every row the set held: a copy short of one (or with
        // one too many) is taken again, and never given the backup's name.
        if (!differ.isEmpty()) {
            if (attempt < 2)
                continue;
            return said(BackupResult::CopyFailed,
                        QStringLiteral("复制的账套与账套中的数据不一致（%1），本次没有写入备份文件。请稍后再备份一次。")
                            .arg(differ.join(QStringLiteral("；"))));
        }
        try {
            // The backup holds what the check made of the copy.
            if (mended != dbcopy::Mended::Sound) {
                QFile::remove(packed);
                run.run(compressing, [&](const BackupSteps::Show &) { compressInto(copy, packed); });
            }
            renameOver(packed, fbz);
        } catch (const BackupError &e) {
            return said(BackupResult::CompressFailed, e.message());
        }
        packedGuard.release();
        ForgetScratchFile(packed);
        return BackupResult::Ok;
    }
}

namespace {

// The refusal of a database file of `length` bytes whose pages are `pageSize` long and do not
// fill it.
QString raggedLength(qint64 length, int pageSize)
{
    return QStringLiteral("数据库文件不完整：长度 %1 字节不是页大小 %2 字节的整数倍。").arg(length).arg(pageSize);
}

// Passes what a backup inflates to on to `out`, and refuses it from its first bytes on when they
// are not the header page of a database whose pages fill the recorded length exactly: a backup of
// anything else is never written out at length (up to 2 GB) before it is refused.
class DatabaseSink : public QIODevice
{
public:
    DatabaseSink(QIODevice &out, qint64 length) : m_out(out), m_length(length) { open(QIODevice::WriteOnly); }
    // Why it was refused; empty when it was not.
    const QString &refusal() const { return m_refusal; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        if (m_head.size() < dbcopy::kHeaderBytes) {
            m_head.append(data, int(qMin<qint64>(len, dbcopy::kHeaderBytes - m_head.size())));
            if (m_head.size() == dbcopy::kHeaderBytes) {
                const std::optional<dbcopy::Header> h = dbcopy::parseHeader(m_head);
                if (!h)
                    m_refusal = QStringLiteral("备份文件中不是数据库文件。");
                else if (m_length % h->pageSize != 0)
                    m_refusal = raggedLength(m_length, h->pageSize);
            }
        }
        if (!m_refusal.isEmpty())
            return -1;
        return m_out.write(data, len);
    }

private:
    QIODevice &m_out;
    qint64 m_length;
    QByteArray m_head;
    QString m_refusal;
};

} // namespace

void InflateBackupFile(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        cannotRead(source, in.errorString());
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
        cannotCreate(target, out.errorString());
    struct RemoveOnFailure
    {
        QString path;
        ~RemoveOnFailure()
        {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    } guard{target};
    const QByteArray length = in.peek(4);
    DatabaseSink sink(out, length.size() == 4 ? qint64(qFromLittleEndian<qint32>(length.constData())) : 0);
    try {
        DecompressStream(in, sink);
    } catch (const std::exception &e) {
        if (!sink.refusal().isEmpty())
            fail(sink.refusal() + chooseAnother());
        if (out.error() != QFileDevice::NoError)
            cannotWrite(target, QString::fromUtf8(e.what()));
        if (in.error() != QFileDevice::NoError)
            fail(QStringLiteral("读取文件“%1”失败，请确认该文件完整并且可以读取后重试。").arg(shownPath(source)),
                 QString::fromUtf8(e.what()));
        fail(QStringLiteral("备份文件已损坏或不完整，无法解压。") + chooseAnother(), QString::fromUtf8(e.what()));
    }
    if (!in.atEnd())
        fail(QStringLiteral("备份文件在压缩数据之后还有多余的内容。") + chooseAnother());
    if (!out.flush())
        cannotWrite(target, out.errorString());
    out.close();
    guard.path.clear();
}

void CheckAccountSetFile(const QString &file)
{
    if (headerOf(file).inBackupMode())
        fail(QStringLiteral("数据库文件处于备份状态，不是完整的副本。") + chooseAnother());
    db::Connection con;
    try {
        db::ConnectParams p;
        p.database = file;
        con.open(p);
        const qint64 n = con.scalar(QStringLiteral(
                                        "SELECT COUNT(*) FROM RDB$RELATIONS "
                                        "WHERE RDB$RELATION_NAME = :n"),
                                    {{QStringLiteral("n"), db::Value(QStringLiteral("ZLUSERINFO"))}})
                             .asInt();
        con.close();
        if (n != 1)
            fail(QStringLiteral("数据库文件不是本软件的账套。请选择本软件的账套备份文件。"));
    } catch (const db::Error &e) {
        con.close();
        fail(QStringLiteral("无法打开备份中的数据库文件，它可能已损坏或不是本软件的账套。") + chooseAnother(), e.message());
    }
}

void ValidateDatabaseFile(const QString &file)
{
    const dbcopy::Header head = headerOf(file);
    if (head.inBackupMode())
        fail(QStringLiteral("数据库文件处于备份状态，不是完整的副本。") + chooseAnother());
    const qint64 size = QFileInfo(file).size();
    if (size % head.pageSize != 0)
        fail(raggedLength(size, head.pageSize) + chooseAnother());
    try {
        dbcopy::makeSound(file, scratchIn(QFileInfo(file).absolutePath()));
    } catch (const BackupError &e) {
        fail(e.reason() + chooseAnother(), e.detail());
    }
}

bool EndStaleBackupMode(const QString &file)
{
    // The engine follows a link to the file it names and keeps the delta file beside that file.
    const QString target = SetFileBehindLinks(file);
    const std::optional<dbcopy::Header> head = dbcopy::readHeader(target);
    if (!head)
        return false;
    const QString delta = target + QStringLiteral(".delta");
    // A delta file next to a database in normal mode belongs to no backup: Firebird replaces
    // it when backup mode begins and removes it when backup mode ends.
    if (!head->inBackupMode() && !QFileInfo::exists(delta))
        return false;
    db::Connection con;
    qint64 state = 0;
    try {
        db::ConnectParams p;
        p.database = target;
        con.open(p);
        // What the engine found on attaching decides, not the header read before it: a copy
        // killed as backup mode began or ended can leave the two apart.
        auto engineState = [&con] {
            db::Transaction t(con);   // monitoring tables are a snapshot per transaction
            const qint64 s = con.scalar(QStringLiteral("SELECT MON$BACKUP_STATE FROM MON$DATABASE")).asInt();
            t.commit();
            return s;
        };
        state = engineState();
        if (state == 0 && QFileInfo::exists(delta)) {
            con.execute(QStringLiteral("ALTER DATABASE BEGIN BACKUP"));
            state = engineState();
        }
        if (state != 0) {
            try {
                con.execute(QStringLiteral("ALTER DATABASE END BACKUP"));
            } catch (const db::Error &) {
                // A copy killed inside BEGIN BACKUP can leave a state that END BACKUP calls
                // normal while the engine reports it stalled; beginning backup mode afresh
                // (a new delta file) and ending it puts the set back to normal.
                con.execute(QStringLiteral("ALTER DATABASE BEGIN BACKUP"));
                con.execute(QStringLiteral("ALTER DATABASE END BACKUP"));
            }
            state = engineState();
        }
        con.close();
    } catch (const db::Error &e) {
        con.close();
        fail(QStringLiteral("账套处于备份状态（上次复制账套时程序被中断），无法结束备份状态。"), e.message());
    }
    if (state != 0)
        fail(QStringLiteral("账套仍处于备份状态（上次复制账套时程序被中断）。"));
    return true;
}

QStringList EndStaleBackupModes(const QString &dataDir)
{
    QStringList failures;
    const QFileInfoList entries = QDir(dataDir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &fi : entries) {
        // A link may name a file outside the directory: only its own entry touches that one.
        if (fi.suffix().compare(QLatin1String("fdb"), Qt::CaseInsensitive) != 0 || fi.isSymLink())
            continue;
        try {
            EndStaleBackupMode(fi.absoluteFilePath());
        } catch (const BackupError &e) {
            failures << QStringLiteral("%1：%2").arg(fi.fileName(), e.detail().isEmpty() ? e.reason() : e.detail());
        }
    }
    return failures;
}

bool AttachedElsewhere(db::Connection &con)
{
    // Monitoring tables are a snapshot per transaction: ask in a fresh one.
    db::Transaction t(con);
    const qint64 n = con.scalar(QStringLiteral(
                                    "SELECT COUNT(*) FROM MON$ATTACHMENTS "
                                    "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                                    "AND MON$SYSTEM_FLAG = 0"))
                         .asInt();
    t.commit();
    return n > 0;
}

void ReplaceDatabaseFile(const QString &replacement, const QString &dbFile,
                         const std::function<void()> &reopen)
{
    FileGuard newFile{replacement};
    const QString dir = QFileInfo(dbFile).absolutePath();
    const bool hadOld = QFileInfo::exists(dbFile);
    const QString keep = scratchName(dir, QStringLiteral("old"));
    FileGuard keepGuard;
    // The replacement is on the disk before it takes the set's name.
    syncPath(replacement);
    if (hadOld) {
        // A second name for the old file: the set's name always names a whole database.
        RecordScratchFile(keep);
        keepGuard.path = keep;
        if (::link(QFile::encodeName(dbFile).constData(), QFile::encodeName(keep).constData()) != 0
            && !QFile::copy(dbFile, keep))
            fail(QStringLiteral("无法保留原账套文件，账套没有被替换。请确认账套所在的目录可以写入后重试。"),
                 fileDetail(dbFile, errnoText()));
    }
    renameOver(replacement, dbFile);
    newFile.release();
    ForgetScratchFile(replacement);
    try {
        if (reopen)
            reopen();
    } catch (const std::exception &e) {
        const QString why = e.what();
        if (hadOld) {
            // The kept file is the only whole copy of the set now: it is never removed, and the
            // operator learns where it is when it cannot take the set's name back.
            keepGuard.release();
            ForgetScratchFile(keep);
            try {
                renameOver(keep, dbFile);
            } catch (const BackupError &back) {
                // A hidden scratch name would be cleared at the next start: a visible one when it can.
                const QString rescue = dbFile + QStringLiteral(".old-")
                                       + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
                const bool moved = ::rename(QFile::encodeName(keep).constData(),
                                            QFile::encodeName(rescue).constData()) == 0;
                fail(QStringLiteral("新的账套无法打开，原账套也无法放回。原账套完整地保存在“%1”，"
                                    "请把它改名为“%2”后再登陆账套。")
                         .arg(shownPath(moved ? rescue : keep), shownPath(dbFile)),
                     why + QLatin1Char('\n') + back.detail());
            }
        } else {
            QFile::remove(dbFile);
        }
        try {
            if (reopen)
                reopen();
        } catch (...) {
        }
        fail(QStringLiteral("恢复的账套无法打开，原账套已经放回。") + chooseAnother(), why);
    }
}

// ---- Commands -----------------------------------------------------------------------------

void ServerBackup()
{
    if (!isAdmin()) {
        TipMsg(QStringLiteral("请使用admin管理员帐号备份。"));
        return;
    }
    try {
        const ServerCfg cfg = LoadServerCfg(withSlash(strAppPath));
        TipMsg(ServiceBackup(ServerIP, kServicePort, cfg.PWD.trimmed(), strDBName));
    } catch (const std::exception &e) {
        PlainMsg(BackupError::compose(
            QStringLiteral("服务器备份失败，请确认服务器已开启、账套服务正在运行并且网络畅通后重试。"),
            QString::fromUtf8(e.what())));
    }
}

namespace {

// The long steps of a backup or a restore's check off the window's thread, under the progress
// window (first showing `title`), which stays drawn and says which step runs; the operator's input
// reaches no other window meanwhile. The set's connection is used only on the window's thread,
// between the steps.
class ShownSteps : public BackupSteps
{
public:
    explicit ShownSteps(const QString &title) : m_progress(title) { m_progress.holdInput(); }
    void run(const QString &step, const std::function<void(const Show &show)> &work) override
    {
        m_progress.setText(step);
        RunShown(m_progress, [&work](TaskControl &task) { work([&task](const QString &s) { task.setText(s); }); });
    }

private:
    ProgressWindow m_progress;
};

BackupResult writeBackupShown(db::Connection *attached, const QString &dbFile, const QString &scratch,
                              const QString &fbz, QString *detail)
{
    ShownSteps steps(QStringLiteral("正在备份账套数据，请稍后..."));
    return WriteBackup(attached, dbFile, scratch, fbz, detail, &steps);
}

} // namespace

void BackupCurrentSet(const std::function<QString()> &choose)
{
    if (DBType == kDBTypeNet) {
        ServerBackup();
        return;
    }
    if (DBType != kDBTypeLocal)
        return;
    const QString dbFile = SetDatabaseFile();
    if (!QFileInfo(dbFile).isFile()) {
        ErrMsg(QStringLiteral("源数据文件已经不存在，备份数据失败"));
        return;
    }
    const QString chosen = choose ? choose() : QString();
    if (chosen.isEmpty())
        return;
    const MenuBackupNames names = MenuBackupFiles(chosen);

    // The set stays attached: the copy is taken through the data module's attachment with the
    // database in backup mode, so nothing that writes meanwhile (another window, another
    // attachment) reaches the file being copied. Letting go of the set instead would let another
    // program attach and write while the file is read.
    db::Connection *attached = dm && dm->fdCon.isOpen() ? &dm->fdCon : nullptr;
    processEvents();
    QString detail;
    switch (writeBackupShown(attached, dbFile, names.scratch, names.fbz, &detail)) {
    case BackupResult::Ok:
        TipMsg(QStringLiteral("已成功备份当前账套。"));
        break;
    case BackupResult::CompressFailed:
        ErrMsg(QStringLiteral("备份失败。") + detail);
        break;
    case BackupResult::NameTaken:
        ErrMsg(QStringLiteral("数据备份失败，可能指定目录下已存在相同文件名的数据文件。"));
        break;
    case BackupResult::CopyFailed:
    case BackupResult::Damaged:
        ErrMsg(QStringLiteral("数据备份失败：") + detail);
        break;
    }
}

void RestoreCurrentSet(const std::function<QString()> &choose)
{
    if (DBType != kDBTypeLocal) {
        WarnMsg(QStringLiteral("提示：网络版请在服务器端的帐套管理程序中恢复帐套信息。"));
        return;
    }
    const QString chosen = choose ? choose() : QString();
    if (chosen.isEmpty())
        return;
    const QString source = chosen.trimmed();
    if (!QFileInfo(source).isFile()) {
        ErrMsg(QStringLiteral("源文件不存在。"));
        return;
    }
    // A set reached through a link is replaced where it lies, as its upgrade does: the link keeps
    // naming it, and the replacement is made on the same disk so it can take the file's name.
    const QString dbFile = SetFileBehindLinks(SetDatabaseFile());
    const QString setDir = QFileInfo(dbFile).absolutePath();

    // The replacement is made and checked next to the set before anything of the set changes.
    const QString scratch = scratchName(setDir, QStringLiteral("restore"));
    RecordScratchFile(scratch);
    FileGuard scratchGuard{scratch};
    try {
        ShownSteps steps(QStringLiteral("正在检查备份文件，请稍后..."));
        const auto step = [&steps](const QString &what, const std::function<void()> &work) {
            steps.run(QStringLiteral("正在检查备份文件：%1，请稍后...").arg(what), [&work](const BackupSteps::Show &) { work(); });
        };
        if (QFileInfo(source).suffix().toLower() == QLatin1String("fbz"))
            step(QStringLiteral("解压备份文件"), [&] { InflateBackupFile(source, scratch); });
        else
            step(QStringLiteral("复制备份文件"), [&] { copyToNewFile(source, scratch); });
        step(QStringLiteral("校验数据库文件"), [&] { ValidateDatabaseFile(scratch); });
        // A backup of another structure version is refused or brought up to date here, before
        // anything of the set changes.
        step(QStringLiteral("检查账套的结构"), [&] {
            CheckAccountSetFile(scratch);
            db::ConnectParams p;
            p.database = scratch;
            BringSetUpToDate(p);
        });
    } catch (const BackupError &e) {
        ErrMsg(QStringLiteral("恢复失败。") + e.message());
        return;
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("恢复失败。") + QString::fromUtf8(e.what()));
        return;
    }

    // The whole set is replaced: the operator confirms which set and which backup.
    const QString when = QFileInfo(source).lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!AskMsg(QStringLiteral("确定要用 %1 的备份恢复账套“%2”吗？\n备份文件：%3\n账套现有的数据将全部被备份中的数据替换。")
                    .arg(when, strDBName, QDir::toNativeSeparators(source))))
        return;

    const QString busy = QStringLiteral("数据恢复失败，可能数据文件已经被占用，请稍后再试。");
    // The lists count their footer totals on connections of their own, and some report windows
    // read on one of their own: those are the program's, not another user of the set. They let go
    // of the set until it is open again, and then count again.
    BackgroundTotals::Hold totalsHeld;
    db::SideConnection::Hold sidesHeld;
    try {
        if (dm && dm->fdCon.isOpen() && AttachedElsewhere(dm->fdCon)) {
            ErrMsg(busy);
            return;
        }
    } catch (const db::Error &) {
        ErrMsg(busy);
        return;
    }

    if (dm)
        dm->fdCon.close();
    processEvents();
    try {
        scratchGuard.release();
        ReplaceDatabaseFile(scratch, dbFile, [] {
            if (dm)
                dm->ConnToLocalFireBird();
        });
        TipMsg(QStringLiteral("数据恢复成功，请重新启动本软件。"));
    } catch (const BackupError &e) {
        ErrMsg(busy + QLatin1Char('\n') + e.message());
    }
    reopenSet();
}

void LocalBackupOnExit(const QDateTime &now)
{
    if (!AutoDir.trimmed().isEmpty() && !QFileInfo(AutoDir.trimmed()).isDir()) {
        TipMsg(QStringLiteral("指定的备份目录不存在，请在系统管理-系统设置窗口重新设置备份目录。"));
        return;
    }
    const QString app = strAppPath.isEmpty() ? sys::programDir() : strAppPath;
    const QString fbz = ExitBackupFile(AutoDir.trimmed(), app, now);
    db::Connection *attached = dm && dm->fdCon.isOpen() ? &dm->fdCon : nullptr;
    QString detail;
    switch (writeBackupShown(attached, SetDatabaseFile(), ScratchFileFor(fbz), fbz, &detail)) {
    case BackupResult::Ok:
        TipMsg(QStringLiteral("数据已成功备份至：") + fbz);
        break;
    case BackupResult::CompressFailed:
        ErrMsg(QStringLiteral("备份失败。") + detail);
        break;
    case BackupResult::NameTaken:
        WarnMsg(QStringLiteral("本次备份不成功，请在系统管理页面手工备份数据。"));
        break;
    case BackupResult::CopyFailed:
        WarnMsg(QStringLiteral("本次备份不成功，请在系统管理页面手工备份数据。\n") + detail);
        break;
    case BackupResult::Damaged:
        // A manual backup would meet the same damage: the detail says what to do.
        WarnMsg(QStringLiteral("本次备份不成功。\n") + detail);
        break;
    }
}

void CloudBackupOnExit(const std::function<void()> &started,
                       const std::function<void(qint64, qint64)> &progress, const QDateTime &now)
{
    if (!isAdmin()) {
        TipMsg(QStringLiteral("请使用admin管理员帐号备份。"));
        return;
    }
    if (!QFileInfo(AutoDir).isDir()) {
        TipMsg(QStringLiteral("备份目录不存在，请在系统管理-系统设置窗口重新设置备份目录。"));
        return;
    }
    if (started)
        started();
    const QString target = CloudBackupFile(AutoDir, strDBName, now);
    try {
        const QStringList key = SplitCloudKey(Base64ToStr(strUKEY));
        if (key.size() < 5)
            fail(QStringLiteral("云端密钥无效：应至少有5项，实际只有%1项。请在“云端服务器配置”中重新填写云端密钥。")
                     .arg(key.size()));
        // The file keeps the compressed form that the service sends, which is what ".fbz"
        // names everywhere, so the stand-alone restore reads it. It is checked to inflate
        // completely and becomes visible under its name only then.
        const QString temp = tempNameIn(QFileInfo(target).absolutePath(), QStringLiteral("dbk"));
        RecordScratchFile(temp);
        FileGuard guard{temp};
        QFile out(temp);
        if (!out.open(QIODevice::ReadWrite | QIODevice::NewOnly, kOwnerOnly))
            cannotCreate(temp, out.errorString());
        ServiceDownload(key.at(3).trimmed(), kServicePort, key.at(4).trimmed(), strDBName, out,
                        [&progress](qint64 received, qint64 total) {
                            if (progress)
                                progress(received, total);
                            processEvents();
                        });
        if (!syncFile(out) || !out.seek(0))
            cannotWrite(temp, out.errorString());
        NullDevice sink;
        DecompressStream(out, sink);
        if (!out.atEnd())
            fail(QStringLiteral("下载的备份文件在压缩数据之后还有多余的内容，本次没有备份。请重试。"));
        out.close();
        renameOver(temp, target);
        guard.release();
        ForgetScratchFile(temp);
        TipMsg(QStringLiteral("数据已成功下载至：") + target);
    } catch (const BackupError &e) {
        ErrMsg(e.message());
    } catch (const std::exception &e) {
        ErrMsg(BackupError::compose(QStringLiteral("从云端下载备份失败，本次没有备份。请确认网络畅通、云端服务器正在运行后重试。"),
                                    QString::fromUtf8(e.what())));
    }
}

} // namespace shell
