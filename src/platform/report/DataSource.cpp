/*
 * Holds report rows in memory: field names become case-blind column numbers, rows are fitted to
 * that width, and reads outside the table give null.
 */
#include "DataSource.h"

namespace report {

Table::Table(const QStringList &fields)
    : m_width(int(fields.size()))
{
    for (int i = 0; i < fields.size(); ++i)
        m_index.insert(fields[i].toUpper(), i);
}

void Table::addRow(std::vector<Value> row)
{
    // Longer rows are cut, so value() can check against m_width alone.
    row.resize(size_t(m_width));
    m_rows.push_back(std::move(row));
}

int Table::fieldIndex(const QString &name) const
{
    return m_index.value(name.toUpper(), -1);
}

Value Table::value(int row, int field) const
{
    if (row < 0 || row >= rowCount() || field < 0 || field >= m_width)
        return Value();
    return m_rows[size_t(row)][size_t(field)];
}

} // namespace report
