/*
 * Keeps rows of values in memory and serves them through the DataSet interface. define() or
 * copyFrom() has to open the table before rows can be appended; from then on storedValue() hands
 * out the cells for reading. Each row holds exactly one value per stored field, which lets
 * setValue() and storedValue() index it directly. Edits change m_rows first, then set the cursor
 * right where the row count changed, and emit their signal last.
 */
#include "MemTable.h"

#include "Error.h"

namespace db {

MemTable::MemTable(QObject *parent) : DataSet(parent) {}

void MemTable::define(const std::vector<FieldDef> &fields)
{
    // The base close() is enough here, because the rows are dropped just below.
    if (isOpen())
        DataSet::close();
    m_rows.clear();
    std::vector<FieldDef> stored;
    // Only stored fields get a column in m_rows; a calculated one would have no cell to fill.
    for (const FieldDef &f : fields)
        if (!f.calculated)
            stored.push_back(f);
    setFields(std::move(stored));
    setOpen(true);
}

void MemTable::copyFrom(const DataSet &src)
{
    // fetchAll() is not const, yet every row must be there before recordCount() is taken as the
    // final count.
    const_cast<DataSet &>(src).fetchAll();
    std::vector<FieldDef> fields;
    std::vector<int> cols;
    for (int c = 0; c < src.fieldCount(); ++c) {
        FieldDef f = src.fieldDef(c);
        if (f.calculated)
            continue;  // calculated fields of the source are not copied: they need its code
        fields.push_back(f);
        // The source's column numbers are kept because skipped fields shift them: with field 1 of
        // 0..2 calculated, cols is {0, 2}.
        cols.push_back(c);
    }
    define(fields);
    const int n = src.recordCount();
    m_rows.reserve(size_t(n));
    for (int r = 0; r < n; ++r) {
        std::vector<Value> row;
        row.reserve(cols.size());
        for (int c : cols)
            row.push_back(src.value(r, c));
        m_rows.push_back(std::move(row));
    }
    resetCursor();
    Q_EMIT rowsReset();
}

void MemTable::close()
{
    DataSet::close();
    m_rows.clear();
}

void MemTable::clear()
{
    m_rows.clear();
    resetCursor();
    Q_EMIT rowsReset();
}

int MemTable::append()
{
    return appendRow({});
}

int MemTable::appendRow(const std::vector<Value> &values)
{
    if (!isOpen())
        throw Error::fromDataLayer(QStringLiteral("内存表没有定义字段"), QStringLiteral("The table has no fields defined."));
    const size_t n = size_t(storedFieldCount());
    if (values.size() > n)
        throw Error::fromDataLayer(QStringLiteral("值的个数多于内存表的 %1 个字段").arg(n),
                                   QStringLiteral("Too many values for the table's %1 fields.").arg(n));
    std::vector<Value> row(values);
    row.resize(n);
    m_rows.push_back(std::move(row));
    const int r = int(m_rows.size()) - 1;
    setRecNo(r);
    Q_EMIT rowsAppended(r, r);
    return r;
}

void MemTable::setValue(int row, int col, const Value &v)
{
    if (row < 0 || row >= int(m_rows.size()))
        throw Error::fromDataLayer(QStringLiteral("行号 %1 超出范围").arg(row),
                                   QStringLiteral("Row %1 out of range.").arg(row));
    if (col < 0 || col >= storedFieldCount()) {
        // A column past the stored ones but below fieldCount() exists, yet has no cell in m_rows
        // to write to.
        if (col >= storedFieldCount() && col < fieldCount())
            throw Error::fromDataLayer(QStringLiteral("字段“%1”是计算字段，不能赋值").arg(fieldDef(col).name),
                                       QStringLiteral("Field \"%1\" is calculated and cannot be set.")
                                           .arg(fieldDef(col).name));
        throw Error::fromDataLayer(QStringLiteral("字段序号 %1 超出范围").arg(col),
                                   QStringLiteral("Field number %1 out of range.").arg(col));
    }
    m_rows[size_t(row)][size_t(col)] = v;
    Q_EMIT rowChanged(row);
}

void MemTable::setField(const QString &field, const Value &v)
{
    if (recNo() < 0)
        throw Error::fromDataLayer(QStringLiteral("没有当前行，不能设置字段“%1”").arg(field),
                                   QStringLiteral("No current row to set \"%1\" in.").arg(field));
    setValue(recNo(), field, v);
}

void MemTable::removeRow(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        throw Error::fromDataLayer(QStringLiteral("行号 %1 超出范围").arg(row),
                                   QStringLiteral("Row %1 out of range.").arg(row));
    m_rows.erase(m_rows.begin() + row);
    // The cursor may have stood on the last row, so it is brought back into range before listeners
    // hear of the change.
    clampCursor();
    Q_EMIT rowsReset();
}

Value MemTable::storedValue(int row, int col) const
{
    return m_rows[size_t(row)][size_t(col)];
}

} // namespace db
