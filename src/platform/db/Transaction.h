// Scoped transaction: every statement on the connection runs in it while it lives; it commits
// only when commit() is called and rolls back otherwise (for instance when an exception passes).
#pragma once

#include <QString>
#include <QStringList>

namespace Firebird {
class ITransaction;
}

namespace db {

class Connection;

enum class Isolation {
    ReadCommitted,  // record version, wait for locks up to the connection's lock time-out
    Snapshot        // consistent view of the database as of the start
};

// What a lock another transaction holds does to this one's statements.
enum class LockWait {
    Timeout,  // wait up to the connection's lock time-out, then fail with a lock conflict
    NoWait    // fail at once with a lock conflict (isConflict())
};

struct TransactionOptions
{
    Isolation isolation = Isolation::ReadCommitted;
    LockWait wait = LockWait::Timeout;
    // Tables reserved for protected write from the start: other transactions may read them, and
    // one that reserves or writes them waits (or, under NoWait, fails at once) until this one
    // ends. Names are the program's own identifiers, never input.
    QStringList protectedWrite;
    // A rollback undoes the transaction's changes and then ends it as committed, as the engine
    // does by default; false: it only marks the transaction dead, so nothing it wrote is ever seen.
    // Firebird 3 can keep the record of an insert that failed at once on another transaction's
    // uncommitted key (NoWait) and show it after such a rollback: a second row under a unique key
    // (measured, 16 connections inserting the same next keys).
    bool undoOnRollback = true;

    bool operator==(const TransactionOptions &o) const;
    bool operator!=(const TransactionOptions &o) const { return !(*this == o); }
    // "read committed, waiting for locks, undoing on rollback" ...: for the messages of mistakes.
    QString describe() const;
};

class Transaction
{
public:
    // Starts a read-write transaction with the default options. When the connection already has
    // an active Transaction, this one joins it, whatever its options: its commit() does nothing,
    // and leaving it without commit() makes the outer commit() fail, so nothing is committed
    // half-way.
    explicit Transaction(Connection &conn);
    // The same, starting one of that isolation; joined, it runs under the outer's.
    Transaction(Connection &conn, Isolation iso);
    // The same, starting one with exactly these options. Joined, it must find them: an outer
    // transaction that runs under other options (it waits for locks where these do not, or undoes
    // a rollback where these do not ...) is a programming error (std::logic_error naming both),
    // as the work asking for them relies on them; so is asking a joined one for reservations, as
    // it could not have them.
    Transaction(Connection &conn, const TransactionOptions &options);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();
    void rollback();
    bool isActive() const;

    Connection &connection() const { return m_conn; }
    // The options the transaction runs under (the outer's, when joined).
    const TransactionOptions &options() const;
    Firebird::ITransaction *handle() const;

private:
    friend class Connection;
    // Joins the connection's active transaction, or begins one under m_options.
    void start();
    // The connection is closing under this transaction: roll back and end it.
    void abandon();
    void finish(bool commit);
    Connection &m_conn;
    Transaction *m_outer = nullptr;     // set when joined to an outer transaction
    TransactionOptions m_options;       // what it runs under, when not joined
    Firebird::ITransaction *m_tra = nullptr;
    bool m_done = false;
    bool m_failed = false;              // a joined inner transaction ended without commit
};

// Runs `work` inside a fresh Transaction and commits; on an update conflict, lock conflict or
// duplicate key it rolls back and tries again, at most `attempts` times, then rethrows.
template <class F>
auto withRetry(Connection &conn, F &&work, int attempts = 3) -> decltype(work());

} // namespace db

#include "Transaction_impl.h"
