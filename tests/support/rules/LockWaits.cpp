/*
 * Reads Firebird's monitoring tables to tell whether an attachment has begun to wait for a record
 * lock, and times a commit by it. CommitWhileWaitedFor polls through a connection of its own while
 * a worker thread runs the work that is to block.
 */
#include "LockWaits.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QThread>

#include <atomic>
#include <thread>

namespace lztest {

qint64 AttachmentId(db::Connection &conn)
{
    return conn.scalar(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).asInt();
}

LockWaits LockWaitsOf(db::Connection &probe, qint64 attachment)
{
    db::Transaction tr(probe);
    LockWaits w;
    {
        // The inner scope destroys the query before the rollback ends its transaction.
        db::Query q(probe, QStringLiteral("SELECT R.MON$RECORD_WAITS, R.MON$RECORD_CONFLICTS FROM MON$ATTACHMENTS A "
                                          "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = A.MON$STAT_ID "
                                          "WHERE A.MON$ATTACHMENT_ID = :a"));
        q.setParam(QStringLiteral("a"), attachment);
        q.open();
        if (q.recordCount() > 0) {
            w.waits = q.value(0, 0).asInt();
            w.conflicts = q.value(0, 1).asInt();
        }
    }
    tr.rollback();
    return w;
}

LockWaits OwnLockWaits(db::Connection &conn)
{
    return LockWaitsOf(conn, AttachmentId(conn));
}

void ReopenWithoutLockTimeLimit(db::Connection &conn)
{
    // The copy keeps every other setting. Reopening creates a new attachment, so an AttachmentId
    // read earlier no longer fits.
    db::ConnectParams p = conn.params();
    p.lockTimeoutSeconds = 600;
    conn.close();
    conn.open(p);
}

bool CommitWhileWaitedFor(db::Transaction &held, qint64 waiter, const std::function<void()> &waiting)
{
    db::Connection probe;
    probe.open(held.connection().params());
    // The count is cumulative, so the baseline is taken before the worker starts; a rise from 3 to
    // 4 means a new wait.
    const qint64 before = LockWaitsOf(probe, waiter).waits;
    std::atomic_bool ended{false};
    std::thread work([&] {
        waiting();
        ended = true;
    });
    bool waited = false;
    while (!(waited = LockWaitsOf(probe, waiter).waits > before) && !ended)
        QThread::msleep(2);
    // A work that ended had no wait to begin any more, unless it waited and gave up.
    waited = waited || LockWaitsOf(probe, waiter).waits > before;
    // Must precede the join: the worker may be blocked until this commit releases the record.
    held.commit();
    work.join();
    return waited;
}

} // namespace lztest
