// A connection to one Firebird database, embedded (a plain file path) or on a server
// ("host/port:path"), through Firebird's own client API.
#pragma once

#include "Error.h"
#include "Value.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace Firebird {
class IAttachment;
class IMaster;
class IStatus;
class ITransaction;
class IUtil;
}

namespace db {

class Transaction;
struct TransactionOptions;
class Query;

enum class FetchMode {
    All,      // every row is fetched when the query opens
    OnDemand  // rows are fetched in batches as a reader or view asks for them
};

struct ConnectParams
{
    QString database;        // file path (embedded) or the path on the server
    QString server;          // empty: embedded engine in this process; else host name or address
    QString port;            // empty: 3050
    QString user = QStringLiteral("SYSDBA");
    QString password;        // ignored by the embedded engine
    QString charset = QStringLiteral("UNICODE_FSS");
    // How long a write waits for a row another transaction holds before failing with a lock
    // time-out. Stock postings lock their rows in one fixed order, so they queue instead of
    // deadlocking, and a posting holds its rows for a fraction of a second; a wait of a second
    // means a queue or a transaction holding rows far longer. The failure is then retried a few
    // times (bills::RunRetried, new attempts within 3 s), so an operator is answered within
    // about five seconds even on a busy server, never after the better part of a minute.
    int lockTimeoutSeconds = 1;

    // "host/port:path" for a server, the plain path otherwise.
    QString connectString() const;
};

class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Throws db::Error with the database's message; the connection stays closed then.
    void open(const ConnectParams &params);
    void close();
    bool isOpen() const;
    const ConnectParams &params() const { return m_params; }

    // Creates a new, empty database file (embedded or on a server) and leaves it detached.
    static void createDatabase(const ConnectParams &params, int pageSize,
                               const QString &defaultCharset);

    // Records `interval` as the number of transactions after which the engine sweeps the database
    // `params` names by itself (0: never), through an attachment of its own (the database's owner
    // or SYSDBA only). The database tells it as MON$DATABASE.MON$SWEEP_INTERVAL.
    static void setSweepInterval(const ConnectParams &params, int interval);

    // Default fetch mode of queries opened on this connection.
    FetchMode fetchMode() const { return m_fetchMode; }
    void setFetchMode(FetchMode m) { m_fetchMode = m; }
    // Rows per fetch batch in on-demand mode.
    int fetchBatch() const { return m_fetchBatch; }
    void setFetchBatch(int rows) { m_fetchBatch = rows > 0 ? rows : 1; }

    // Runs one statement with named parameters (":name"); returns the rows it changed.
    // Inside an active Transaction on this connection it runs there, otherwise in its own
    // transaction that commits at once.
    int64_t execute(const QString &sql, const std::vector<std::pair<QString, Value>> &params = {});
    // First column of the first row, or null.
    Value scalar(const QString &sql, const std::vector<std::pair<QString, Value>> &params = {});

    // Asks the server to stop the statement this connection is running now (from another thread);
    // that statement then fails with an error. Does nothing when nothing runs.
    void cancelOperation();

    // The explicit transaction now active on this connection, or null.
    Transaction *activeTransaction() const { return m_active; }

    // Raw access for the data layer itself and for benchmarks that measure the bare client API.
    Firebird::IAttachment *attachment() const { return m_att; }
    static Firebird::IMaster *master();
    static Firebird::IUtil *util();

    // Internal: the transaction a statement should run in. `write` asks for a read-write one.
    // Outside an explicit Transaction, reads share a read-only read-committed transaction and
    // writes get a fresh one that the caller commits (see autocommit flag).
    Firebird::ITransaction *transactionFor(bool write, bool &autocommit);
    // Ends a transaction handle: commits it (ok) or rolls it back. A failed commit is rolled
    // back and its error thrown (Error::ofCommit: a lost connection is a lost answer); the handle
    // is freed either way.
    void finishAutocommit(Firebird::ITransaction *tra, bool ok);

    // For tests: runs after each commit on this connection went through, as in place of the
    // server's answer; a db::Error it throws is that commit's failure, as a connection lost
    // before the answer came. Empty: none.
    void setAfterCommitHook(std::function<void()> hook) { m_afterCommit = std::move(hook); }

private:
    friend class Transaction;
    friend class Query;
    // Starts the shared read-only read-committed transaction (no wait).
    Firebird::ITransaction *beginReadTransaction();
    // Starts a read-write transaction under `options`, waiting with this connection's lock
    // time-out unless they say otherwise.
    Firebird::ITransaction *beginTransaction(const TransactionOptions &options);
    Firebird::ITransaction *startTransaction(const unsigned char *tpb, unsigned length);
    void registerQuery(Query *q);
    void unregisterQuery(Query *q);
    std::vector<Query *> m_queries;  // their statements are released before detaching
    ConnectParams m_params;
    Firebird::IAttachment *m_att = nullptr;
    Firebird::ITransaction *m_readTra = nullptr;
    Transaction *m_active = nullptr;
    FetchMode m_fetchMode = FetchMode::All;
    int m_fetchBatch = 200;
    std::function<void()> m_afterCommit;
};

} // namespace db
