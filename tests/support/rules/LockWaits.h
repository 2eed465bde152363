// What an attachment met of other transactions, from the engine's own record statistics
// (MON$RECORD_STATS): the record lock waits it began and the update conflicts it ran into. Tests
// of workstations side by side show with these that they really met; tests where one transaction
// waits for another's commit commit once the wait has begun, not after a pause that a busy
// machine may outlast or cut short.
#pragma once

#include <QtGlobal>

#include <functional>

namespace db {
class Connection;
class Transaction;
}

namespace lztest {

struct LockWaits
{
    qint64 waits = 0;       // record lock waits begun (counted as each begins)
    qint64 conflicts = 0;   // update conflicts met
};

// The engine's number of this connection's attachment.
qint64 AttachmentId(db::Connection &conn);

// What the attachment met so far, read on `probe` in a transaction of its own (the monitoring
// tables are a snapshot per transaction). An attachment that is gone meets nothing.
LockWaits LockWaitsOf(db::Connection &probe, qint64 attachment);
// The same for the connection's own attachment.
LockWaits OwnLockWaits(db::Connection &conn);

// Opens the connection again with its parameters but a lock time-out far beyond any wait a test
// means (a hang guard only): a wait for another transaction's commit then ends with that commit,
// however long the machine takes to get there.
void ReopenWithoutLockTimeLimit(db::Connection &conn);

// Runs `waiting` on a thread of its own (it must not throw) and commits `held` once the
// attachment `waiter` has begun a record lock wait, so that the commit comes while the work waits
// for it; then joins the work. False when the work ended without beginning a wait (then `held` is
// committed after it).
bool CommitWhileWaitedFor(db::Transaction &held, qint64 waiter, const std::function<void()> &waiting);

} // namespace lztest
