#include "shell/SetUpgradeCopy.h"

#include "core/rules/BillKinds.h"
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

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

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

// Whole megabytes: the room needed rounded up, the room there is rounded down, so a refusal never
// reads "need 86, have 86".
QString megabytesUp(qint64 bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); }
QString megabytesDown(qint64 bytes) { return QString::number(bytes >> 20); }

const QString kUntouched = QStringLiteral("账套未作任何修改。");

// The set's file: a set reached through a link is upgraded where it lies, and the link keeps
// naming it.
QString fileOf(const db::Connection &set) { return SetFileBehindLinks(set.params().database); }

std::function<qint64(const QString &)> &freeSpaceProbe()
{
    static std::function<qint64(const QString &)> probe;
    return probe;
}

// The bytes the disk of `dir` has available to this program now; -1 when unknown.
qint64 freeSpace(const QString &dir)
{
    if (freeSpaceProbe())
        return freeSpaceProbe()(dir);
    const QStorageInfo disk(dir);   // read afresh
    return disk.isValid() ? disk.bytesAvailable() : -1;
}

// What the upgrade writes beyond the copy of the set, per row it writes, from the pages the rows
// took on sets of many bills with codes as the program makes them: a journal row with its share
// of the journal's indices and key tables (about 150 bytes; longer codes take more), a journal
// row the rebuild rewrites (its back version and index entries, at most about 60), a row of the
// finance ledgers (at most about 180 for a due amount and its partner, counted twice per bill
// head). On top: the journal's code, its key tables' own pages and the structure steps' (under
// 2 MB on a set without bills).
constexpr qint64 kJournalRowBytes = 200;
constexpr qint64 kJournalRewriteBytes = 64;
constexpr qint64 kLedgerRowBytes = 200;
constexpr qint64 kFixedBytes = 4 << 20;
// The engine grows a file by a sixteenth of its size at a time, up to 128 MB.
constexpr qint64 kMaxGrowthStep = qint64(128) << 20;

qint64 countRows(db::Connection &set, const QString &table)
{
    const bool exists = set.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :t"),
                                   {{QStringLiteral("t"), db::Value(table)}})
                            .asInt()
                        > 0;
    // The table names are the kind table's own.
    return exists ? set.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).asInt() : 0;
}

// The rows the upgrade may write: journal rows it adds and rewrites, and ledger rows.
struct UpgradeRows
{
    qint64 journalNew = 0;
    qint64 journalRewritten = 0;
    qint64 ledger = 0;
};

UpgradeRows rowsTheUpgradeWrites(db::Connection &set)
{
    UpgradeRows r;
    // The journal holds a row per posting step of every line of its kinds and one per product
    // head: at most each line table's rows times its kinds' most steps.
    std::map<QString, qint64> perRow;
    for (const journal::JournalPosting &p : journal::JournalPostings()) {
        const QString table = p.fromHead ? p.kind->headTable : p.kind->lineTable;
        perRow[table] = std::max<qint64>(perRow[table], p.fromHead ? 1 : p.step);
    }
    qint64 journalRows = 0;
    for (const auto &[table, steps] : perRow)
        journalRows += countRows(set, table) * steps;
    // Rows the set's journal holds already are compared and, where they differ, rewritten.
    const qint64 held = std::min(countRows(set, QStringLiteral("MOVEJOURNAL")), journalRows);
    r.journalNew = journalRows - held;
    r.journalRewritten = held;
    // The chain's data steps fill the finance ledgers with at most a row per bill head (and one
    // per partner of those heads).
    const int version = ReadSetVersion(set);
    const auto &steps = SetUpgradeSteps();
    if (std::any_of(steps.begin(), steps.end(),
                    [version](const SetUpgradeStep &s) { return s.to > version && !s.data.isEmpty(); })) {
        std::set<QString> heads;
        for (const bills::BillKind &k : bills::AllBillKinds())
            heads.insert(k.headTable);
        for (const QString &head : heads)
            r.ledger += 2 * countRows(set, head);
    }
    return r;
}

} // namespace

qint64 UpgradeRoomNeeded(db::Connection &set)
{
    const qint64 size = QFileInfo(fileOf(set)).size();
    qint64 growth = 0;
    try {
        const UpgradeRows r = rowsTheUpgradeWrites(set);
        growth = r.journalNew * kJournalRowBytes + r.journalRewritten * kJournalRewriteBytes
                 + r.ledger * kLedgerRowBytes;
    } catch (const db::Error &) {
        growth = size;   // the rows cannot be counted: as much again as the set
    }
    // A quarter more for what the measurement did not meet, and the engine's last step of growth.
    return size + growth + growth / 4 + kFixedBytes + std::min((size + growth) / 16, kMaxGrowthStep);
}

namespace {

// After the upgrade failed with `error`: whether the disk ran out of room on the way, as the
// system's reason or the room left says (less than the upgrade still needed, with `copy` as it
// is now).
bool diskFilled(const QString &dir, const QString &copy, qint64 needed, const QString &error)
{
    if (error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        return true;
    const qint64 left = freeSpace(dir);
    const qint64 stillNeeded = needed - QFileInfo(copy).size();
    return left >= 0 && left < std::max<qint64>(stillNeeded, 1 << 20);
}

SetVersionError diskFull(qint64 needed)
{
    return SetVersionError(QStringLiteral("账套需要升级数据结构。升级在账套的副本上进行，但升级途中账套所在的磁盘空间已用完，"
                                          "升级没有完成，副本已删除。")
                           + kUntouched
                           + QStringLiteral("请在账套所在的磁盘上腾出至少 %1 MB 可用空间后再进入该账套。").arg(megabytesUp(needed)));
}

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
    const QString file = fileOf(set);
    const QString dir = QFileInfo(file).absolutePath();

    const qint64 needed = UpgradeRoomNeeded(set);
    const qint64 available = freeSpace(dir);
    if (available >= 0 && available < needed)
        throw SetVersionError(QStringLiteral("账套需要升级数据结构。升级在账套的副本上进行，账套所在的磁盘需要约 %1 MB "
                                             "可用空间，现在只有 %2 MB。")
                                  .arg(megabytesUp(needed), megabytesDown(available))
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
    // A disk that fills on the way is said in words of disk space, whatever failed (the copy, the
    // engine writing the copy): judged before the copy goes, with the room it took.
    auto filled = [&](const QString &error) { return diskFilled(dir, copy, needed, error); };
    try {
        try {
            SnapshotDatabase(&set, file, copy);
        } catch (const BackupError &e) {
            if (filled(e.message()))
                throw diskFull(needed);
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
            if (filled(e.message()))
                throw diskFull(needed);
            throw SetVersionError(QStringLiteral("账套需要升级数据结构，但无法打开账套的副本。") + kUntouched, e.message());
        } catch (const SetVersionError &e) {
            if (filled(e.message()))
                throw diskFull(needed);
            throw;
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
        if (!renamed && filled(e.message()))
            throw diskFull(needed);
        if (renamed)
            throw SetVersionError(QStringLiteral("升级后的账套无法打开，原账套已经放回。") + kUntouched, e.detail());
        throw SetVersionError(QStringLiteral("升级后的账套无法放到原账套的位置：") + e.reason() + kUntouched, e.detail());
    }
}

void SetUpgradeCopyHook(std::function<void(UpgradeCopyPoint)> hook)
{
    copyHook() = std::move(hook);
}

void SetFreeSpaceProbe(std::function<qint64(const QString &dir)> probe)
{
    freeSpaceProbe() = std::move(probe);
}

} // namespace shell
