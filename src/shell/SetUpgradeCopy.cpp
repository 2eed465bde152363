#include "shell/SetUpgradeCopy.h"

#include "core/rules/MovementJournal.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "shell/Backup.h"
#include "shell/SetVersion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QUuid>

namespace shell {

namespace {

std::function<void(UpgradeCopyPoint)> &copyHook()
{
    static std::function<void(UpgradeCopyPoint)> hook;
    return hook;
}

void reached(UpgradeCopyPoint point)
{
    if (copyHook())
        copyHook()(point);
}

QString megabytes(qint64 bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); }

const QString kUntouched = QStringLiteral("账套未作任何修改。");

} // namespace

bool SetStructureChangeDue(db::Connection &set)
{
    try {
        const int version = ReadSetVersion(set);
        if (version != BuiltSetVersion())
            return version < BuiltSetVersion();
        return !journal::JournalIsCurrent(set);
    } catch (const db::Error &) {
        return false;
    }
}

void BringSetUpToDateOnCopy(db::Connection &set)
{
    const db::ConnectParams params = set.params();
    // A set reached through a link is upgraded where it lies, and the link keeps naming it.
    const QFileInfo named(params.database);
    const QString file = named.canonicalFilePath().isEmpty() ? named.absoluteFilePath() : named.canonicalFilePath();
    const QString dir = QFileInfo(file).absolutePath();

    const qint64 size = QFileInfo(file).size();
    const QStorageInfo disk(dir);
    if (disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < size)
        throw SetVersionError(QStringLiteral("账套需要升级数据结构。升级在账套的副本上进行，账套所在的磁盘需要约 %1 MB "
                                             "可用空间，现在只有 %2 MB。")
                                  .arg(megabytes(size), megabytes(disk.bytesAvailable()))
                              + kUntouched + QStringLiteral("请腾出磁盘空间后再进入该账套。"));

    // Hidden and listed before it exists, like the copies of restores and new sets: a copy that a
    // killed program left behind goes at its next start, and no set is ever named after it.
    const QString copy = QDir(dir).filePath(QStringLiteral(".lzupgrade-%1.FDB")
                                                .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    RecordScratchFile(copy);
    auto discard = [&copy] {
        QFile::remove(copy);
        ForgetScratchFile(copy);
    };
    try {
        try {
            SnapshotDatabase(&set, file, copy);
        } catch (const BackupError &e) {
            throw SetVersionError(QStringLiteral("账套需要升级数据结构，升级前要在账套所在的目录中复制一份账套，但复制失败。")
                                      + kUntouched + QStringLiteral("请确认磁盘有足够的空间并且该目录可以写入后重试。"),
                                  e.detail().isEmpty() ? e.reason() : e.detail());
        }
        reached(UpgradeCopyPoint::Copied);
        db::ConnectParams onCopy = params;
        onCopy.database = copy;
        try {
            BringSetUpToDate(onCopy);   // and closed
        } catch (const db::Error &e) {
            throw SetVersionError(QStringLiteral("账套需要升级数据结构，但无法打开账套的副本。") + kUntouched, e.message());
        }
        // The set keeps its permissions.
        QFile::setPermissions(copy, QFile::permissions(file));
        reached(UpgradeCopyPoint::Upgraded);
    } catch (...) {
        discard();
        throw;
    }

    // The set is let go only now: until here nothing else could attach it and write what the
    // copy would then lack.
    set.close();
    bool renamed = false;
    try {
        // Flushed to the disk before it takes the set's name; the old file is kept until the new
        // one has opened under that name, and goes back when it does not.
        ReplaceDatabaseFile(copy, file, [&] {
            if (!renamed) {
                renamed = true;
                reached(UpgradeCopyPoint::Replaced);
            }
            set.open(params);
            try {
                if (ReadSetVersion(set) != BuiltSetVersion())
                    throw std::runtime_error(QStringLiteral("账套的数据结构版本不是升级后的版本。").toStdString());
            } catch (...) {
                set.close();
                throw;
            }
        });
    } catch (const BackupError &e) {
        if (renamed)
            throw SetVersionError(QStringLiteral("升级后的账套无法打开，原账套已经放回。") + kUntouched, e.detail());
        throw SetVersionError(QStringLiteral("升级后的账套无法放到原账套的位置：") + e.reason() + kUntouched, e.detail());
    }
}

void SetUpgradeCopyHook(std::function<void(UpgradeCopyPoint)> hook)
{
    copyHook() = std::move(hook);
}

} // namespace shell
