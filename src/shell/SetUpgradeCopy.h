// Upgrading a stand-alone set on a copy.
//
// The embedded engine killed inside a transaction that changes a set's structure leaves the set
// part-way, for the next upgrade to finish once it has cleared what the engine left
// (SetVersion.cpp). So that a stand-alone set is never part-way, one whose structure is due to
// change is not changed in place:
// a consistent copy is taken beside it under a hidden scratch name (listed, see
// RecordScratchFile), brought up to date (BringSetUpToDate), closed, flushed to the disk and
// renamed over the set. Whatever the moment the program stops, the set's name names either the
// set as it was or the set upgraded, and what was left behind goes at the next start. Sets on a
// server are upgraded in place: the server's own transactions survive a workstation that stops,
// and the next entry finishes what a server that stopped left part-way.
#pragma once

#include <QString>
#include <functional>

namespace db {
class Connection;
}

namespace shell {

// Whether bringing the set up to date would change its structure (tables, indices, procedures,
// triggers): its version is older than this program's, or its journal's procedures and triggers
// are not this program's. False when that cannot be read: BringSetUpToDate then refuses the set
// without writing to it.
bool SetStructureChangeDue(db::Connection &set);

// The room on the disk that upgrading the set `set` has open on a copy takes at most: the copy,
// what the chain and the journal's rebuild add to it (from the rows they will write: the
// journal's from the bill lines, the ledgers' from the bill heads, at measured bytes per row),
// and a margin.
qint64 UpgradeRoomNeeded(db::Connection &set);

// Brings the stand-alone set that `set` has open up to date on a copy and puts the copy in its
// place; `set` is then open on the upgraded set. The disk must have the room UpgradeRoomNeeded
// asks, or the set is refused before anything is written. Throws SetVersionError with the
// operator's message when the set cannot be used or the copy cannot be made or put in place,
// also when the disk fills on the way (said in words of disk space, the copy removed): the set
// is then as it was.
void BringSetUpToDateOnCopy(db::Connection &set);

// For tests that stop the upgrade part way (a worker that kills itself): the points after the
// copy was taken, after the copy was brought up to date and closed, and right after it took the
// set's name.
enum class UpgradeCopyPoint { Copied, Upgraded, Replaced };
void SetUpgradeCopyHook(std::function<void(UpgradeCopyPoint)> hook);
// For tests of a disk without room: the bytes available in a folder as the upgrade reads them
// (empty: the system's figure).
void SetFreeSpaceProbe(std::function<qint64(const QString &dir)> probe);

} // namespace shell
