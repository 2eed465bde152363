/*
 * Implements the storage-independent half of a row set: field lookup by name, calculated columns,
 * display settings and the current-row cursor. The concrete dataset supplies storage and fetching
 * through virtual calls. Reads and cursor moves that may pass the fetched rows go through
 * ensureRow(), which pulls further batches until the row exists or the source is exhausted.
 * setFields() lays out the columns, stored ones first and calculated ones behind them, and
 * rebuilds the name index. Calculated fields and display settings are kept apart from that layout,
 * so they survive close and reopen.
 */
#include "DataSet.h"

#include "Error.h"

namespace db {

DataSet::DataSet(QObject *parent) : QObject(parent) {}

DataSet::~DataSet() = default;

void DataSet::close()
{
    // Emitted while m_open is still true, so a directly connected listener can still read rows.
    if (m_open)
        Q_EMIT aboutToClose();
    m_open = false;
    // Calculated definitions stay in m_fields, now from column 0, until the next setFields() puts
    // stored columns before them.
    setFields({});
    m_cur = -1;
    m_eof = true;
}

int DataSet::fieldIndex(const QString &name) const
{
    // Index keys are upper case, so a name already spelled that way is found without building a
    // second string; " ckname " needs the retry below.
    auto it = m_index.constFind(name);
    if (it != m_index.constEnd())
        return it.value();
    it = m_index.constFind(name.trimmed().toUpper());
    return it == m_index.constEnd() ? -1 : it.value();
}

int DataSet::requireField(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw Error::fromDataLayer(QStringLiteral("查询结果中没有字段“%1”").arg(name),
                                   QStringLiteral("Field \"%1\" not found.").arg(name));
    return i;
}

QStringList DataSet::fieldNames() const
{
    QStringList l;
    l.reserve(int(m_fields.size()));
    for (const FieldDef &f : m_fields)
        l << f.name;
    return l;
}

void DataSet::addCalcField(const QString &name, FieldType type, CalcFn fn)
{
    FieldDef def;
    def.name = name;
    def.type = type;
    def.calculated = true;
    if (type == FieldType::Decimal)
        def.scale = 4;
    const QString key = name.toUpper();
    // Redefining a name replaces its entry in place, so the columns of the other calculated fields
    // do not shift.
    for (Calc &c : m_calcs) {
        if (c.def.name.toUpper() == key) {
            c.def = def;
            c.fn = std::move(fn);
            return setFields(std::vector<FieldDef>(m_fields.begin(), m_fields.begin() + m_storedCount));
        }
    }
    m_calcs.push_back({def, std::move(fn)});
    setFields(std::vector<FieldDef>(m_fields.begin(), m_fields.begin() + m_storedCount));
}

void DataSet::setDisplayFormat(const QString &field, const QString &mask)
{
    // Remembered even when the field does not exist yet; setFields() applies it once such a column
    // appears.
    m_formats.insert(field.toUpper(), mask);
    const int i = fieldIndex(field);
    if (i >= 0)
        m_fields[size_t(i)].displayFormat = mask;
}

void DataSet::setDisplayLabel(const QString &field, const QString &label)
{
    m_labels.insert(field.toUpper(), label);
    const int i = fieldIndex(field);
    if (i >= 0)
        m_fields[size_t(i)].displayLabel = label;
}

int DataSet::recordCount() const
{
    return m_open ? storedRowCount() : 0;
}

void DataSet::fetchAll()
{
    // A fetch that brings nothing while rows are still reported as outstanding ends the loop
    // instead of spinning.
    while (!allFetched())
        if (fetchMore(1000) <= 0 && !allFetched())
            break;
}

Value DataSet::storedFieldValue(int row, int col) const
{
    // As unsigned, a negative row becomes a huge number and fails the test, so otherValue()
    // reports it.
    return unsigned(row) < unsigned(storedRowCount()) ? storedValue(row, col) : otherValue(row, col);
}

Value DataSet::otherValue(int row, int col) const
{
    if (col < 0 || col >= int(m_fields.size()))
        throw Error::fromDataLayer(QStringLiteral("字段序号 %1 超出范围").arg(col),
                                   QStringLiteral("Field number %1 out of range.").arg(col));
    if (row < 0 || !ensureRow(row))
        throw Error::fromDataLayer(QStringLiteral("行号 %1 超出范围").arg(row),
                                   QStringLiteral("Row %1 out of range.").arg(row));
    // Calculated columns follow the stored ones in m_calcs order: with 3 stored fields, column 4
    // is m_calcs[1].
    if (col >= m_storedCount)
        return m_calcs[size_t(col - m_storedCount)].fn(*this, row);
    return storedValue(row, col);
}

void DataSet::setRecNo(int row)
{
    if (row < 0 || !ensureRow(row))
        throw Error::fromDataLayer(QStringLiteral("行号 %1 超出范围").arg(row),
                                   QStringLiteral("Row %1 out of range.").arg(row));
    m_cur = row;
    m_eof = false;
}

void DataSet::first()
{
    if (ensureRow(0)) {
        m_cur = 0;
        m_eof = false;
    } else {
        m_cur = -1;
        m_eof = true;
    }
}

void DataSet::next()
{
    // Past the last row only m_eof changes; the cursor stays there, so field() keeps reading that
    // last row.
    if (m_cur >= 0 && ensureRow(m_cur + 1))
        ++m_cur;
    else
        m_eof = true;
}

void DataSet::last()
{
    const_cast<DataSet *>(this)->fetchAll();
    const int n = recordCount();
    m_cur = n - 1;
    m_eof = true;
}

Value DataSet::field(const QString &name) const
{
    return field(requireField(name));
}

Value DataSet::field(int col) const
{
    // Without a current row a valid column reads as null, but a bad column number still throws.
    if (m_cur < 0 || m_cur >= recordCount()) {
        if (col < 0 || col >= int(m_fields.size()))
            throw Error::fromDataLayer(QStringLiteral("字段序号 %1 超出范围").arg(col),
                                   QStringLiteral("Field number %1 out of range.").arg(col));
        return {};  // no current row: every field reads as null
    }
    return value(m_cur, col);
}

namespace {

// Null equals only null. Text is tested before numbers, so a text value against a number is
// compared as trimmed strings; "CK01 " equals "CK01".
bool sameValue(const Value &a, const Value &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    const FieldType ta = a.type(), tb = b.type();
    if (ta == FieldType::Text || tb == FieldType::Text)
        return a.asString().trimmed() == b.asString().trimmed();
    auto numeric = [](FieldType t) {
        return t == FieldType::Integer || t == FieldType::Decimal || t == FieldType::Boolean;
    };
    if (numeric(ta) && numeric(tb)) {
        // Compared as decimals where both sides convert, so fractions count; integers are the
        // fallback.
        const auto da = a.tryDecimal(), db = b.tryDecimal();
        if (da && db)
            return *da == *db;
        return a.asInt() == b.asInt();
    }
    if (ta == FieldType::Double || tb == FieldType::Double)
        return a.asDouble() == b.asDouble();
    if ((ta == FieldType::Date || ta == FieldType::DateTime) &&
        (tb == FieldType::Date || tb == FieldType::DateTime))
        return a.asDateTime() == b.asDateTime();
    return a == b;
}

} // namespace

bool DataSet::locate(const QString &field, const Value &v)
{
    const int col = requireField(field);
    // Fetches onward as it searches; if nothing matches, the cursor stays where it was.
    for (int row = 0; ensureRow(row); ++row) {
        if (sameValue(value(row, col), v)) {
            m_cur = row;
            m_eof = false;
            return true;
        }
    }
    return false;
}

// Takes the stored columns only. Callers inside this class pass a copy of the stored prefix,
// because m_fields is overwritten here.
void DataSet::setFields(std::vector<FieldDef> stored)
{
    m_storedCount = int(stored.size());
    m_fields = std::move(stored);
    for (const Calc &c : m_calcs)
        m_fields.push_back(c.def);
    for (FieldDef &f : m_fields) {
        const QString key = f.name.toUpper();
        auto fi = m_formats.constFind(key);
        if (fi != m_formats.constEnd())
            f.displayFormat = fi.value();
        auto li = m_labels.constFind(key);
        if (li != m_labels.constEnd())
            f.displayLabel = li.value();
    }
    rebuildIndex();
}

void DataSet::setOpen(bool open)
{
    // Must precede resetCursor(), since ensureRow() refuses a closed dataset. Opening therefore
    // fetches a first row if needed, and opened() fires with the cursor already placed.
    m_open = open;
    resetCursor();
    if (open)
        Q_EMIT opened();
}

void DataSet::resetCursor()
{
    const bool any = m_open && ensureRow(0);
    m_cur = any ? 0 : -1;
    m_eof = !any;
}

void DataSet::clampCursor()
{
    // With the cursor on row 7 and 5 rows left, it moves to row 4.
    const int n = recordCount();
    if (m_cur >= n)
        m_cur = n - 1;
    if (n == 0) {
        m_cur = -1;
        m_eof = true;
    } else if (m_cur < 0) {
        m_cur = 0;
    }
}

bool DataSet::ensureRow(int row) const
{
    if (!m_open || row < 0)
        return false;
    // Reading is const for callers, yet may have to fetch and so change the storage.
    auto *self = const_cast<DataSet *>(this);
    while (row >= storedRowCount()) {
        if (allFetched())
            return false;
        // Asks for the missing rows or a whole batch, whichever is larger: row 250 with 200 stored
        // lacks 51, so a preferred batch of 200 requests 200. The loop ends only on success or
        // allFetched(), so a fetchMore() that brings nothing must leave allFetched() true.
        if (self->fetchMore(std::max(row - storedRowCount() + 1, preferredBatch())) <= 0 && allFetched())
            return false;
    }
    return true;
}

// Stored columns come first, so a calculated field sharing a stored name is reachable by column
// number only.
void DataSet::rebuildIndex()
{
    m_index.clear();
    for (int i = 0; i < int(m_fields.size()); ++i) {
        const QString key = m_fields[size_t(i)].name.toUpper();
        if (!m_index.contains(key))  // the first of equal names wins, as in a SELECT list
            m_index.insert(key, i);
    }
}

} // namespace db

