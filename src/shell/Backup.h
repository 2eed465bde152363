// Account-set backups and restores: the ".fbz" files (a compressed stream of the whole database
// file) that the stand-alone mode writes and reads, the server backup of the LAN mode and the
// download of the cloud mode.
//
// Two layers: file routines that work on paths and an optional open connection and throw
// BackupError, and the commands of the main window that pick the files of the current set, show
// the operator's messages and close and reopen the data module's connection.
//
// A copy is always a consistent snapshot: it is taken either through the attachment that holds
// the database, with the database in backup mode (ALTER DATABASE BEGIN BACKUP ... END BACKUP) so
// the engine writes nothing into the file while it is read, or while nothing is attached, with
// the file locked against every engine meanwhile. A backup gets its name only once it is whole.
// A restore replaces the set only with a file that has been checked to be an account set of
// this program's structure version, and keeps the old file until the new one has been opened.
#pragma once

#include "core/DatabaseCopy.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <stdexcept>

namespace db {
class Connection;
}

namespace shell {

// A failure of a copy, a backup file or a restore (core/DatabaseCopy.h).
using ::BackupError;

// How the long steps of a backup run. `run` says which step runs (复制, 校验 ...) and runs `work`,
// which uses no connection of the caller's; work reports a change of its step through `show`. The
// default runs the work where it is called; the commands of the main window run it off the
// window's thread under the progress window, which stays drawn meanwhile.
class BackupSteps
{
public:
    using Show = std::function<void(const QString &step)>;
    virtual ~BackupSteps() = default;
    virtual void run(const QString &step, const std::function<void(const Show &show)> &work)
    {
        (void)step;
        work([](const QString &) {});
    }
};

// ---- Names --------------------------------------------------------------------------------

// The open set's database file: program directory + "data/" + strDBName + ".FDB".
QString SetDatabaseFile();
// The file a set's name leads to, absolute: a set reached through a link in the data directory
// lies where the link points, and is restored, upgraded and put out of backup mode there, the
// link kept. A name that leads to no file is returned as it is.
QString SetFileBehindLinks(const QString &file);
// "yyyy-mm-dd hh_mm_ss" of t, the name of a backup on exit.
QString BackupStamp(const QDateTime &t);
// Backup on exit, stand-alone: AutoDir + "/" + stamp + ".fbz"; with an empty (trimmed) AutoDir
// the program directory's Backup folder.
QString ExitBackupFile(const QString &autoDir, const QString &appPath, const QDateTime &now);
// Backup on exit, cloud: AutoDir + "/DBK_" + set + "_Dbak" + yyyyMMddhhmmss + ".fbz".
QString CloudBackupFile(const QString &autoDir, const QString &setName, const QDateTime &now);
// The scratch copy of a backup next to its .fbz: the same name with ".FDB" for ".fbz".
QString ScratchFileFor(const QString &fbzFile);

// The files of a backup from the menu for the name the operator chose: a trailing ".fbz" is
// dropped, then unless the name contains ".fdb" in any letter case ".FDB" is appended; that is the scratch copy, and the .fbz is it
// without its last four characters followed by ".fbz".
struct MenuBackupNames
{
    QString scratch;
    QString fbz;
};
MenuBackupNames MenuBackupFiles(const QString &chosen);

// ---- Files ----------------------------------------------------------------------------------

// Copies dbFile to `scratch`, which is created new (never overwriting) and readable by its
// owner only. When `attached`
// is an open connection to dbFile, the copy is made with the database in backup mode through it
// (backup mode always ends again, also on an error or when a termination signal arrives
// meanwhile: the signal takes effect once backup mode has ended) and the copy is marked as a
// normal database; `freeze`, when given, is told as soon as the file is frozen. Otherwise the file
// is locked against every database engine while it is copied, and the copy fails when anything
// has it attached. The copy itself runs as a step of `steps`. Throws BackupError; a partial
// scratch file is removed.
void SnapshotDatabase(db::Connection *attached, const QString &dbFile, const QString &scratch,
                      dbcopy::SetFreeze *freeze = nullptr, BackupSteps *steps = nullptr);

// Compresses `source` into the .fbz `target` (4-byte length + zlib stream, level 9) without
// holding the file in memory. The file is written under a hidden scratch name in the target's
// directory and renamed to `target` once it is complete and flushed to the disk, so `target`
// never names a partial backup; an existing target is replaced only then. A new file is
// readable by its owner only. Throws BackupError.
void CompressBackupFile(const QString &source, const QString &target);

enum class BackupResult { Ok, NameTaken, CopyFailed, CompressFailed, Damaged };
// The stand-alone backup: SnapshotDatabase to a scratch copy, compressed (as CompressBackupFile
// does) before anything attaches it, then made sound as a restore makes it (dbcopy::makeSound:
// when validation finds what a killed transaction left, the engine rebuilds the copy, which is
// then compressed again) and its rows compared table by table with the set as it stood when its
// file was frozen; only then does the backup take the name `fbz`. The scratch copy is removed
// whatever happened after it was made. A backup reported Ok is one the restore takes and holds every row
// the set held. A copy whose rows differ is taken once more; when they differ again there is no
// backup (CopyFailed, naming the tables). A set whose copy has damage that no rebuild cures is
// Damaged and gets no backup. `scratch` is the name the scratch copy has by the rules of the
// backup commands: when a file of that name exists the backup is refused (NameTaken) and the file
// left alone. The copy itself is made under a hidden listed name beside it (see
// RecordScratchFile), so a killed backup leaves no half-made copy under a name a restore would
// offer, and the next start removes it. `detail` receives the failure as the operator reads it
// (BackupError::message()). The long steps run through `steps`.
BackupResult WriteBackup(db::Connection *attached, const QString &dbFile, const QString &scratch,
                         const QString &fbz, QString *detail = nullptr, BackupSteps *steps = nullptr);

// Inflates the .fbz `source` into the new file `target` (owner only). Throws BackupError when
// the file is not a complete compressed stream of the recorded length, or when what it inflates
// to is no database: that is seen from its first bytes, before anything more is written. A
// partial target is removed.
void InflateBackupFile(const QString &source, const QString &target);

// Throws BackupError, naming the fault, unless `file` is a whole, sound database, or can be made
// one holding every row it holds: its length is a whole number of pages, and Firebird's own
// validation (every page read, records included) finds no error, if need be once the engine has
// rebuilt the file through its logical backup and restore, which leaves out what a transaction
// that never ended (its program killed) left (dbcopy::makeSound). The file may change so. The
// embedded engine must be free to attach the file exclusively.
void ValidateDatabaseFile(const QString &file);

// Throws BackupError unless `file` is a Firebird database of this program's account sets: its
// header page is that of a database in normal state, it attaches with the embedded engine and
// it holds the operator table.
void CheckAccountSetFile(const QString &file);

// Ends the backup mode that the database `file` was left in (a program or service killed while
// it copied the set); Firebird itself merges and removes the delta file. A link is followed to
// the file it names, beside which the delta file lies. It attaches only when the header says
// backup mode, or when a delta file lies beside a file in normal mode (it belongs to no backup);
// nothing else may be attached to the file. Returns whether it did anything; throws BackupError
// when the file stays in backup mode.
bool EndStaleBackupMode(const QString &file);

// EndStaleBackupMode for every database file of dataDir; links are left to the entry of their
// set. Returns the files that could not be put right, with the reason.
QStringList EndStaleBackupModes(const QString &dataDir);

// True when anybody but `con` itself is attached to con's database.
bool AttachedElsewhere(db::Connection &con);

// Puts the checked file `replacement` in place of dbFile. The old file is kept under a scratch
// name until `reopen` (which opens dbFile) succeeds; when it fails, the old file goes back,
// `reopen` runs once more and BackupError is thrown. `replacement` is consumed either way.
void ReplaceDatabaseFile(const QString &replacement, const QString &dbFile,
                         const std::function<void()> &reopen);

// ---- Scratch files ----------------------------------------------------------------------------

// Every scratch file that a backup, a restore or a new set makes (a copy of a whole set, a
// compressed file before it gets its name) is listed in the program directory's ".lzscratch"
// while it exists, so that those a killed program left behind are removed at its next start.
// Only files this program created are listed. Both are best effort: a list that cannot be
// written only means a leftover is not found.
void RecordScratchFile(const QString &path);
void ForgetScratchFile(const QString &path);

// Removes the scratch files listed in appDir (the program directory) that still exist, and the
// hidden scratch copies ".lz<kind>-<uuid>.FDB" of restores and new sets in appDir/data. Nothing
// may be using them: it runs at start, before any set is opened. Returns the files removed.
QStringList RemoveLeftoverScratchFiles(const QString &appDir);

// ---- Commands of the main window --------------------------------------------------------------

// Asks the operator for a file (the save or open dialog of the command); empty when cancelled.
using FileChooser = std::function<QString()>;

// "备份当前账套". Stand-alone: checks the set's file, asks for the target, copies the set
// through the data module's open connection in backup mode (so whatever else writes meanwhile
// cannot tear the copy), compresses it, checks the copy as a restore would (WriteBackup) and
// reports; the connection stays open. LAN: the server backup. Cloud: nothing.
void BackupCurrentSet(const FileChooser &choose);

// "恢复旧的账套". Stand-alone: asks for a .fbz or .fdb, makes and checks the replacement next to
// the set (validated page by page, and of this program's structure version: a newer one is
// refused, an older one brought up to date, see SetVersion.h), asks the operator to confirm naming the set and the backup's
// date, lets the lists' totals connections go (they count again afterwards; any other attachment
// refuses the restore), closes the data module's connection, replaces the file, reports and
// reopens. A set reached through a link is replaced where it lies, and the link keeps naming it.
// LAN and cloud only tell the operator to restore on the server.
void RestoreCurrentSet(const FileChooser &choose);

// The LAN server backup (command "bak" to the account-set service) with its messages; only the
// operator "admin" may run it.
void ServerBackup();

// The stand-alone backup on exit with its messages; the set stays connected meanwhile.
void LocalBackupOnExit(const QDateTime &now = QDateTime::currentDateTime());

// The cloud download on exit with its messages; only the operator "admin" may run it.
// `started` is called once the exchange begins (the exit dialog shows its progress line),
// `progress` after every part received.
void CloudBackupOnExit(const std::function<void()> &started,
                       const std::function<void(qint64 received, qint64 total)> &progress,
                       const QDateTime &now = QDateTime::currentDateTime());

} // namespace shell
