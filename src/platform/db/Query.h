// An SQL statement with named parameters (":name", case-insensitive, each name may appear more
// than once) on a Connection. open() runs a SELECT and makes its rows available as a DataSet;
// exec() runs any other statement. The statement is prepared once and reused until setSql().
#pragma once

#include "Connection.h"
#include "DataSet.h"

#include <memory>

namespace db {

class Query : public DataSet
{
    Q_OBJECT
public:
    explicit Query(Connection &conn, const QString &sql = {}, QObject *parent = nullptr);
    ~Query() override;

    Connection &connection() const { return m_conn; }

    // Replaces the SQL; closes the query and forgets the prepared statement and parameters.
    void setSql(const QString &sql);
    const QString &sql() const { return m_sql; }

    // Parameters by name. Unknown names throw db::Error naming the parameter.
    void setParam(const QString &name, const Value &v);
    Value param(const QString &name) const;
    QStringList paramNames() const;
    void clearParams();   // every parameter back to null

    // Runs a SELECT (or a procedure with a result set). Fetch mode: the query's own when set,
    // else the connection's. Throws db::Error; the query stays closed then.
    void open();
    void close() override;
    // Runs a statement without a result set; returns the rows it changed.
    int64_t exec();

    void setFetchMode(FetchMode m) { m_fetchMode = m; m_fetchModeSet = true; }
    FetchMode fetchMode() const;

    bool allFetched() const override;
    int fetchMore(int rows) override;

protected:
    int storedRowCount() const override;
    Value storedValue(int row, int col) const override;

private:
    struct Impl;
    Connection &m_conn;
    QString m_sql;
    FetchMode m_fetchMode = FetchMode::All;
    bool m_fetchModeSet = false;
    std::unique_ptr<Impl> d;
};

} // namespace db
