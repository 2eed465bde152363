// Consistent compressed backups of the account sets in the service's data directory.
#pragma once

#include <QString>
#include <atomic>

struct ServiceConfig;

// True when `name` may name an account set: 1 to 64 characters, no path separator, "..", control
// character or any of : * ? " < > |, no blanks around it, not starting with ".".
bool isValidSetName(const QString &name);

// The database file of the set in `dataDir` (name + ".FDB", name compared without regard to
// case), or empty when there is none. The catalogue and the server's security databases are no
// account sets and are never found; nor are links that could lead outside the directory.
QString findSetFile(const QString &dataDir, const QString &name);

// Writes a compressed backup (the .fbz format) of the set file `dbFile` to `target` (created new,
// readable by its owner only). The file is copied while the Firebird server holds the database in
// backup mode (ALTER DATABASE BEGIN/END BACKUP), so the copy is consistent although workstations
// are attached. The copy is then made sound as the program's own backup makes its copy (what a
// killed workstation left makes the engine of this process rebuild it; damage no rebuild cures is
// refused by name) and its rows are compared table by table with the set as it stood when frozen;
// a copy that differs is taken once more. The copy and the compressed file are scratch files of
// the backup directory; `target` gets its name only once the backup is complete and on the disk.
// Throws std::runtime_error with a sentence for the operator; nothing is left then. `stop` aborts
// a long copy or compression when the service shuts down.
void writeSetBackup(const ServiceConfig &cfg, const QString &dbFile, const QString &target,
                    const std::atomic_bool &stop);

// Creates the backup directory (owner only) when it is missing; throws when that fails.
void ensureBackupDir(const ServiceConfig &cfg);
// A fresh name for a scratch file in the backup directory, which is created when missing.
QString scratchFileName(const ServiceConfig &cfg, const QString &suffix);
// Removes scratch files that a stopped service left behind.
void removeStaleScratchFiles(const ServiceConfig &cfg);

// Ends backup mode, through the Firebird server, on every set of the data directory that a killed
// service (or anything else) left in it, and has Firebird remove a stale delta file of a set in
// normal mode. Everything done and every failure is logged; a set that cannot be reached now is
// put right before its next backup. Returns the number of sets that are still not right.
int recoverBackupModes(const ServiceConfig &cfg);
