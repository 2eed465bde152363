// What a report reads its rows from. Templates name their data sources ("主表", "从表"); the
// caller binds each name to a DataSource: an engine-side Table, or a db::DataSet through DbSource.h.
#pragma once

#include "Value.h"

#include <QHash>
#include <QStringList>
#include <vector>

namespace report {

class DataSource
{
public:
    virtual ~DataSource() = default;
    virtual int rowCount() const = 0;
    // -1 when there is no such field; names are matched without regard to case.
    virtual int fieldIndex(const QString &name) const = 0;
    virtual Value value(int row, int field) const = 0;
};

// Rows held by the engine itself: for tests, labels and callers without a dataset.
class Table : public DataSource
{
public:
    explicit Table(const QStringList &fields);
    void addRow(std::vector<Value> row);   // shorter rows are filled with nulls

    int rowCount() const override { return int(m_rows.size()); }
    int fieldIndex(const QString &name) const override;
    Value value(int row, int field) const override;

private:
    QHash<QString, int> m_index;    // upper-case name -> column
    int m_width = 0;
    std::vector<std::vector<Value>> m_rows;
};

} // namespace report
