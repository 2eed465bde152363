// A set of rows with named fields and a current-row cursor: the result of a query or a memory
// table. Fields are found by name without regard to case. Calculated fields are computed from
// the row when read. Display formats (masks) only change how a view shows a value.
#pragma once

#include "Value.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace db {

struct FieldDef
{
    QString name;            // as the database names it (upper case for unquoted names)
    FieldType type = FieldType::Unknown;
    int scale = 0;           // decimal places for Decimal (4 for NUMERIC(18,4))
    int size = 0;            // characters for Text
    bool nullable = true;
    bool calculated = false;
    QString displayLabel;    // caption for views; the name when empty
    QString displayFormat;   // display mask ("0.00"); views only
    bool visible = true;
};

class DataSet : public QObject
{
    Q_OBJECT
public:
    using CalcFn = std::function<Value(const DataSet &ds, int row)>;

    explicit DataSet(QObject *parent = nullptr);
    ~DataSet() override;

    bool isOpen() const { return m_open; }
    // Closes the cursor; fields and rows are dropped.
    virtual void close();

    // Fields (stored and calculated).
    int fieldCount() const { return int(m_fields.size()); }
    const FieldDef &fieldDef(int col) const { return m_fields.at(size_t(col)); }
    FieldDef &fieldDef(int col) { return m_fields.at(size_t(col)); }
    // -1 when there is no such field.
    int fieldIndex(const QString &name) const;
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    // Index of the field; throws db::Error naming the field when absent.
    int requireField(const QString &name) const;
    QStringList fieldNames() const;

    // A calculated field: survives close/open of the same dataset; computed on every read.
    void addCalcField(const QString &name, FieldType type, CalcFn fn);
    void setDisplayFormat(const QString &field, const QString &mask);
    void setDisplayLabel(const QString &field, const QString &label);

    // Rows fetched so far; with every row fetched, the exact count.
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0 && allFetched(); }
    // False while an on-demand cursor has rows left on the server.
    virtual bool allFetched() const { return true; }
    // Fetches up to `rows` more rows; returns how many came.
    virtual int fetchMore(int rows) { return 0; }
    void fetchAll();
    // Rows worth asking for at once when a reader or a view goes past the fetched rows.
    virtual int preferredBatch() const { return 1; }

    // Random access (fetches on demand as needed when row is beyond what was fetched).
    Value value(int row, int col) const
    {
        // A stored field: what every read of a list or a report asks for.
        if (m_open && unsigned(col) < unsigned(m_storedCount))
            return storedFieldValue(row, col);
        return otherValue(row, col);
    }
    Value value(int row, const QString &field) const { return value(row, requireField(field)); }

    // Cursor. Moving past the last fetched row fetches more in on-demand mode.
    int recNo() const { return m_cur; }       // 0-based; -1 when empty
    void setRecNo(int row);
    void first();
    void next();
    void last();                              // fetches all
    bool eof() const { return m_eof; }
    // Field of the current row.
    Value field(const QString &name) const;
    Value field(int col) const;
    // Moves to the first row whose field equals the value (text compared trimmed, exact case).
    bool locate(const QString &field, const Value &v);

Q_SIGNALS:
    void opened();
    void aboutToClose();
    void rowsAppended(int first, int last);
    void rowChanged(int row);
    void rowsReset();

protected:
    // Storage of the concrete dataset: stored fields are columns 0..storedCount-1.
    virtual int storedRowCount() const = 0;
    virtual Value storedValue(int row, int col) const = 0;
    // value() of a stored field of any row: storedValue() of a row fetched already, otherValue()
    // of the rest. A dataset that tells them apart more cheaply overrides it.
    virtual Value storedFieldValue(int row, int col) const;
    // value() of a calculated field, of a row still to fetch, or out of range (throws).
    Value otherValue(int row, int col) const;

    void setFields(std::vector<FieldDef> stored);  // stored fields + the calculated ones
    void setOpen(bool open);
    void resetCursor();
    int storedFieldCount() const { return m_storedCount; }
    bool ensureRow(int row) const;
    // Keeps the cursor on a valid row after rows were removed.
    void clampCursor();

private:
    struct Calc { FieldDef def; CalcFn fn; };
    std::vector<FieldDef> m_fields;
    std::vector<Calc> m_calcs;
    int m_storedCount = 0;
    QHash<QString, int> m_index;   // upper-case name -> column
    // Display settings by upper-case field name: they survive reopening the dataset.
    QHash<QString, QString> m_formats;
    QHash<QString, QString> m_labels;
    bool m_open = false;
    int m_cur = -1;
    bool m_eof = true;
    void rebuildIndex();
};

} // namespace db
