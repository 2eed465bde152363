// An SQL statement with named parameters (":name", case-insensitive, each name may appear more
// than once) on a Connection. open() runs a SELECT and makes its rows available as a DataSet;
// exec() runs any other statement. The statement is prepared once and reused until setSql().
// Rows are kept compactly as fetched and become Values when read. CHAR values are read without
// their trailing pad blanks (VARCHAR keeps every blank). Text blobs read as Text, other blobs as
// Bytes. A statement with output but no cursor (INSERT ... RETURNING, EXECUTE PROCEDURE) can be
// open()ed and gives its one row. Inside an explicit Transaction open() always fetches every row,
// so no cursor outlives the transaction.
#pragma once

#include "Connection.h"
#include "DataSet.h"

#include <functional>
#include <memory>
#include <vector>

namespace db {

class Query : public DataSet
{
    Q_OBJECT
public:
    explicit Query(Connection &conn, const QString &sql = {}, QObject *parent = nullptr);
    ~Query() override;

    Connection &connection() const { return m_conn; }

    // Replaces the SQL; closes the query and forgets the parameters, and the prepared statement
    // unless the text is the same.
    void setSql(const QString &sql);
    const QString &sql() const { return m_sql; }

    // Parameters by name. Unknown names throw db::Error naming the parameter.
    void setParam(const QString &name, const Value &v);
    // The same for a name written as a literal, without building a QString per call.
    void setParam(const char *name, const Value &v);
    Value param(const QString &name) const;
    QStringList paramNames() const;
    void clearParams();   // every parameter back to null
    // The most characters a value of the text parameter `name` may have: the declared length of
    // what the statement compares it with or stores it in (the least where the name appears more
    // than once); 0 when it takes no text. Prepares the statement without running it. Throws
    // db::Error as open() does, and for an unknown name.
    int paramMaxChars(const QString &name);

    // Runs a SELECT (or a procedure with a result set). Fetch mode: the query's own when set,
    // else the connection's. Throws db::Error; the query stays closed then.
    void open();
    void close() override;
    // Runs a statement without a result set; returns the rows it changed.
    int64_t exec();
    // Runs a SELECT and hands its rows over a batch at a time: `batch` is called with the number
    // of rows it may read now (rows 0 .. count - 1 through value()); they are dropped before the
    // next batch is fetched. For a large result read once from first to last. Closes the query at
    // the end, also when `batch` throws. Inside an explicit transaction it is one batch of all.
    void stream(const std::function<void(int count)> &batch, int batchRows = 4096);

    void setFetchMode(FetchMode m) { m_fetchMode = m; m_fetchModeSet = true; }
    FetchMode fetchMode() const;

    bool allFetched() const override;
    int fetchMore(int rows) override;

    // Shows the rows fetched so far in another order: row i reads the row order[i] was; `order`
    // names each of them once (empty: as fetched). Rows fetched later follow as they come;
    // closing or opening the query again drops the order. Emits rowsReset().
    void setRowOrder(std::vector<int> order);

protected:
    int storedRowCount() const override;
    Value storedValue(int row, int col) const override;
    Value storedFieldValue(int row, int col) const override;
    int preferredBatch() const override;

private:
    friend class Connection;
    // Closes the cursor and frees the statement (the connection is closing); rows fetched stay.
    void releaseHandles();
    struct Impl;
    Connection &m_conn;
    QString m_sql;
    FetchMode m_fetchMode = FetchMode::All;
    bool m_fetchModeSet = false;
    bool m_connGone = false;   // the connection was destroyed first
    std::unique_ptr<Impl> d;
};

} // namespace db
