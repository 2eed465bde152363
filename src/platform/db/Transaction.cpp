/*
 * Lets nested scopes on one connection share a single database transaction. The first Transaction
 * begins it and becomes the connection's m_active; later ones find it there and only point to it
 * through m_outer. A joined one never ends the handle: it either ends quietly on commit() or marks
 * the outer one failed, which turns the outer commit() into a rollback and an error. The handle
 * itself is given up in finish().
 */
#include "Transaction.h"

#include "Connection.h"
#include "FbCommon.h"

#include <stdexcept>

using namespace Firebird;

namespace db {

// The order of the tables in protectedWrite counts as well.
bool TransactionOptions::operator==(const TransactionOptions &o) const
{
    return isolation == o.isolation && wait == o.wait && protectedWrite == o.protectedWrite &&
           undoOnRollback == o.undoOnRollback;
}

QString TransactionOptions::describe() const
{
    QStringList parts{isolation == Isolation::Snapshot ? QStringLiteral("snapshot") : QStringLiteral("read committed"),
                      wait == LockWait::NoWait ? QStringLiteral("no wait for locks")
                                               : QStringLiteral("waiting for locks"),
                      undoOnRollback ? QStringLiteral("undoing on rollback") : QStringLiteral("no undo on rollback")};
    if (!protectedWrite.isEmpty())
        parts << QStringLiteral("reserving ") + protectedWrite.join(QStringLiteral(", "));
    return parts.join(QStringLiteral(", "));
}

Transaction::Transaction(Connection &conn) : Transaction(conn, Isolation::ReadCommitted) {}

Transaction::Transaction(Connection &conn, Isolation iso) : m_conn(conn)
{
    m_options.isolation = iso;
    start();
}

Transaction::Transaction(Connection &conn, const TransactionOptions &options) : m_conn(conn), m_options(options)
{
    if (conn.m_active) {
        if (!options.protectedWrite.isEmpty())
            throw std::logic_error("a transaction that joins another cannot reserve tables");
        const TransactionOptions &outer = conn.m_active->options();
        // The reservations are compared too. The list asked for is empty by now, so an outer
        // transaction that reserved tables is refused.
        if (options != outer)
            throw std::logic_error(("a transaction asking for " + options.describe() + " cannot join one running with " +
                                    outer.describe())
                                       .toStdString());
    }
    start();
}

void Transaction::start()
{
    if (m_conn.m_active) {
        m_outer = m_conn.m_active;
        return;
    }
    // m_active is set only after the begin has succeeded, so a throw here leaves the connection
    // without a pointer to an object that was never built.
    m_tra = m_conn.beginTransaction(m_options);
    m_conn.m_active = this;
}

Transaction::~Transaction()
{
    // Leaving without commit is a rollback; a joined part marks the whole unit of work failed.
    rollback();
}

void Transaction::commit()
{
    if (m_done)
        throw Error::fromDataLayer(QStringLiteral("事务已经结束"), QStringLiteral("The transaction has already ended."));
    if (m_outer) {
        if (m_outer->m_done)
            throw Error::fromDataLayer(QStringLiteral("事务已经结束"), QStringLiteral("The transaction has already ended."));
        m_done = true;  // the outer transaction commits the work
        return;
    }
    if (m_failed) {
        // Ended before the throw, so the connection no longer has it as active when the caller
        // handles the error.
        finish(false);
        throw Error::fromDataLayer(QStringLiteral("事务中有一部分操作失败，全部操作已撤销"),
                                   QStringLiteral("The transaction was rolled back because a part of it failed."));
    }
    finish(true);
}

void Transaction::rollback()
{
    // The destructor also comes here after commit(), and must not mark the outer transaction
    // failed then.
    if (m_done)
        return;
    if (m_outer) {
        // A joined part that fails: the whole unit of work must not commit.
        m_outer->m_failed = true;
        m_done = true;
        return;
    }
    finish(false);
}

bool Transaction::isActive() const
{
    // A joined part stops being active as soon as the outer one ends, even if it has not ended
    // itself.
    if (m_outer)
        return !m_done && m_outer->isActive();
    return !m_done && m_tra != nullptr;
}

const TransactionOptions &Transaction::options() const
{
    return m_outer ? m_outer->options() : m_options;
}

ITransaction *Transaction::handle() const
{
    if (m_outer)
        return m_outer->handle();
    return m_done ? nullptr : m_tra;
}

void Transaction::finish(bool commit)
{
    // The state is cleared before the handle is ended: should finishAutocommit() throw, the
    // destructor's rollback() finds m_done set and does not end the handle a second time.
    m_done = true;
    if (m_conn.m_active == this)
        m_conn.m_active = nullptr;
    ITransaction *tra = m_tra;
    m_tra = nullptr;
    // Ending the handle is the same as for a statement's own transaction.
    m_conn.finishAutocommit(tra, commit);
}

// The object lives on after this: a later commit() throws, and its destructor does nothing more.
void Transaction::abandon()
{
    finish(false);
}

} // namespace db
