/*
 * Lets a report read a dataset through one adapter with two modes: the current record alone, or
 * the fetched rows from the first. The adapter keeps a reference and asks the dataset again on
 * each call, so the dataset must outlive it. Values are turned into the report's own type as they
 * are read.
 */
#include "DbSource.h"

#include "platform/db/DataSet.h"

namespace report {

namespace {

Value convert(const db::Value &v)
{
    if (v.isNull())
        return Value();
    switch (v.type()) {
    case db::FieldType::Integer: return Value::integer(v.asInt());
    case db::FieldType::Decimal: return Value(v.asDecimal());
    case db::FieldType::Double: return Value(v.asDouble());
    case db::FieldType::Date: return Value(v.asDate());
    case db::FieldType::Time: return Value(v.asTime());
    case db::FieldType::DateTime: return Value(v.asDateTime());
    case db::FieldType::Boolean: return Value(v.asBool());
    // Byte fields read as null, just like an empty field.
    case db::FieldType::Bytes: return Value();
    default: return Value(v.asString());
    }
}

// The dataset is read live: a report is prepared while the caller keeps its datasets open.
class DataSetSource : public DataSource
{
public:
    DataSetSource(const db::DataSet &ds, bool currentOnly) : m_ds(ds), m_currentOnly(currentOnly) {}

    int rowCount() const override
    {
        if (m_currentOnly)
            return m_ds.isOpen() && m_ds.recNo() >= 0 && m_ds.recNo() < m_ds.recordCount() ? 1 : 0;
        return m_ds.isOpen() ? m_ds.recordCount() : 0;
    }
    int fieldIndex(const QString &name) const override { return m_ds.fieldIndex(name); }
    Value value(int row, int field) const override
    {
        if (row < 0 || row >= rowCount())
            return Value();
        // In current-row mode row 0 is whatever record the dataset stands on at this moment, so
        // moving the dataset changes what the report reads.
        return convert(m_ds.value(m_currentOnly ? m_ds.recNo() : row, field));
    }

private:
    const db::DataSet &m_ds;
    bool m_currentOnly;
};

} // namespace

std::shared_ptr<DataSource> currentRowOf(const db::DataSet &ds)
{
    return std::make_shared<DataSetSource>(ds, true);
}

std::shared_ptr<DataSource> allRowsOf(db::DataSet &ds)
{
    if (ds.isOpen())
        ds.fetchAll();
    return std::make_shared<DataSetSource>(ds, false);
}

} // namespace report
