// Whole copies of a Firebird database file and what makes one sound, for the program's backups
// and restores and the account-set service's backups alike: the header page, the engine's own
// validation, a rebuild through the engine's own logical backup and restore, and the rows of every
// table, which tell whether a copy holds what the set held when it was frozen.
//
// Everything here works on a file that nothing else has attached, through the embedded engine of
// this process, except SetFreeze, which attaches the live set as its own connections do.
#pragma once

#include "core/OperatorError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace db {
class Connection;
struct ConnectParams;
}

// A failure of a copy, a backup file or a restore.
class BackupError : public OperatorError
{
public:
    using OperatorError::OperatorError;
};

// A copy whose rows are not those of the set when it was frozen. Nothing is wrong with the set:
// a copy taken again may agree.
class CopyDiffersError : public BackupError
{
public:
    using BackupError::BackupError;
};

namespace dbcopy {

// ---- The header page --------------------------------------------------------------------------

constexpr int kHeaderBytes = 64;

// What the header page of a Firebird database (ODS 12) says.
struct Header
{
    int pageSize = 0;
    quint16 flags = 0;
    // The engine was writing into a delta file: a copy of the file in this state is whole only
    // once it is marked normal (clearBackupState).
    bool inBackupMode() const { return (flags & 0x0C00) != 0; }
};

// The header that the first kHeaderBytes of a file hold; nothing when they are no ODS 12 header
// with a sound page size.
std::optional<Header> parseHeader(const QByteArray &firstBytes);

// The header of the file at `path`; nothing when it cannot be read or is no database.
std::optional<Header> readHeader(const QString &path);

// Marks a copy taken in backup mode as a normal database, as the engine's own fix-up of such a
// copy does; a copy in normal mode is left alone. Throws BackupError.
void clearBackupState(const QString &path);

// ---- Rows -------------------------------------------------------------------------------------

// The rows of every table of a set (not the system tables, views and temporary tables), by name.
using TableRows = std::map<QString, qint64>;

// Counts them in con's active transaction (or a read of its own).
TableRows countRows(db::Connection &con);
// Counts them in `file` (nothing else attached), through an attachment of its own. Throws
// BackupError.
TableRows countFileRows(const QString &file);

// The tables whose rows differ, one sentence each: "表 CR_T：账套中 14000 行，备份中 13657 行",
// where `inA` and `inB` say where each count comes from ("账套中", "备份中"). Empty when they agree.
QStringList rowDifferences(const TableRows &a, const TableRows &b, const QString &inA, const QString &inB);

// The rows of a live set as its file is frozen for a copy. It waits, for a few seconds at most,
// for a moment in which no transaction is writing to any table, keeps further writers waiting
// and starts a snapshot; frozen() lets them go again once the file is frozen (after
// ALTER DATABASE BEGIN BACKUP), so the snapshot sees exactly what the frozen file holds. When no
// such moment comes, the snapshot starts all the same and a writer that commits before the file
// is frozen shows as a difference. Two attachments of its own, closed with it.
class SetFreeze
{
public:
    explicit SetFreeze(const db::ConnectParams &set);
    ~SetFreeze();
    SetFreeze(const SetFreeze &) = delete;
    SetFreeze &operator=(const SetFreeze &) = delete;

    void frozen();
    // The rows the snapshot sees; ends it. Throws BackupError.
    TableRows rows();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// ---- Making a copy sound ----------------------------------------------------------------------

// Where a check keeps its scratch files: `make` gives a fresh name of a kind ("fbk" ...) that no
// file has yet, which the caller removes should the program be killed; `discard` removes one
// that is done with. Both are the caller's, so its own clean-up after a killed program finds them.
struct ScratchPlace
{
    std::function<QString(const QString &kind)> make;
    std::function<void(const QString &path)> discard;
};

// The steps of a check, as the progress window names them.
enum class Step { Validate, Rebuild, Compare };
using StepShown = std::function<void(Step)>;

enum class Mended {
    Sound,   // validation found nothing
    Rebuilt  // the engine's logical backup and restore rebuilt the file
};

// Makes `file` (nothing else attached) a sound database that holds every row it held, or throws
// BackupError naming the damage. Firebird's own validation reads every page and record. What a
// transaction that never ended left (its record versions, data pages that their pointer page
// never took, index entries missing for its records) is no damage: when validation finds faults,
// the engine rebuilds the file through its logical backup and restore, which reads every committed
// row through the tables' own page lists as the file's transactions say (a transaction that never
// ended counts for nothing) and builds every index anew; the rows of every table must come through
// unchanged. Only what the rebuild cannot cure is damage: the reason names the tables or pages
// found damaged, the detail gives the engine's words. `rows`, when given, receives the rows of
// every table of the file as it is left (counted once, after the rebuild's own comparison when
// there was one; shown as Step::Compare otherwise).
Mended makeSound(const QString &file, const ScratchPlace &scratch, const StepShown &step = {},
                 TableRows *rows = nullptr);

// The damage of `file` as the operator reads it ("表 CR_T 有 2 处错误"), for a file validation
// counted `errors` in or that the engine failed to read with `engineText`.
QString damageNamed(const QString &file, int errors, const QString &engineText = {});

// Firebird's validation of `file` (every page and record read, nothing repaired): the number of
// faults. Throws BackupError when the engine stops at a page it cannot read.
int validationErrors(const QString &file);

} // namespace dbcopy
