// A table held in memory: defined fields, rows of values, append, edit and delete.
#pragma once

#include "DataSet.h"

namespace db {

class MemTable : public DataSet
{
    Q_OBJECT
public:
    explicit MemTable(QObject *parent = nullptr);

    // Defines the fields and opens the table empty (drops existing rows and fields).
    void define(const std::vector<FieldDef> &fields);
    // Copies structure and all rows of another dataset (fetching all of it).
    void copyFrom(const DataSet &src);
    void clear();  // drops the rows, keeps the fields, stays open
    void close() override;  // drops rows and fields

    // Appends a row of nulls and makes it current; returns its index.
    int append();
    // Appends a row given as values in field order (missing trailing values are null).
    int appendRow(const std::vector<Value> &values);
    void setValue(int row, int col, const Value &v);
    void setValue(int row, const QString &field, const Value &v) { setValue(row, requireField(field), v); }
    // Sets a field of the current row.
    void setField(const QString &field, const Value &v);
    void removeRow(int row);

protected:
    int storedRowCount() const override { return int(m_rows.size()); }
    Value storedValue(int row, int col) const override;

private:
    std::vector<std::vector<Value>> m_rows;
};

} // namespace db
