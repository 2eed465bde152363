/*
 * Presents a DataSet as a table whose rows are records and whose columns are the visible fields.
 * Views are answered from a snapshot, m_cols and m_rows, which setDataSet keeps in step by
 * connecting the dataset's signals to handlers. Scrolling closes the loop: a view calls fetchMore,
 * which asks the dataset for a batch, and rows announced as appended are counted by that signal's
 * handler, not by fetchMore itself.
 */
#include "DataSetModel.h"

#include <algorithm>

namespace db {

DataSetModel::DataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

void DataSetModel::setDataSet(DataSet *ds)
{
    // Without this the old dataset would go on driving the model, and setting the same one twice
    // would run its handlers twice.
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    m_ds = ds;
    if (ds) {
        connect(ds, &DataSet::opened, this, &DataSetModel::reload);
        connect(ds, &DataSet::rowsReset, this, &DataSetModel::reload);
        connect(ds, &DataSet::aboutToClose, this, [this] {
            beginResetModel();
            m_cols.clear();
            m_rows = 0;
            endResetModel();
        });
        // Insertion starts at m_rows whatever first row is announced, so the model has no gap.
        // With m_rows 100 and last 149, rows 100 to 149 are inserted and m_rows becomes 150; rows
        // already counted by reload are skipped.
        connect(ds, &DataSet::rowsAppended, this, [this](int, int last) {
            if (last < m_rows)
                return;
            beginInsertRows({}, m_rows, last);
            m_rows = last + 1;
            endInsertRows();
        });
        connect(ds, &DataSet::rowChanged, this, [this](int row) {
            // With no visible field the last column would be -1, so there is no range to report.
            if (row >= 0 && row < m_rows && !m_cols.empty())
                Q_EMIT dataChanged(index(row, 0), index(row, int(m_cols.size()) - 1));
        });
        // The QPointer already reads null when destroyed is emitted, so only the snapshot is left
        // to clear.
        connect(ds, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_cols.clear();
            m_rows = 0;
            endResetModel();
        });
    }
    reload();
}

void DataSetModel::reload()
{
    beginResetModel();
    m_cols.clear();
    m_rows = 0;
    if (m_ds && m_ds->isOpen()) {
        for (int i = 0; i < m_ds->fieldCount(); ++i)
            if (m_ds->fieldDef(i).visible)
                m_cols.push_back(i);
        m_rows = m_ds->recordCount();
    }
    endResetModel();
}

int DataSetModel::columnOf(const QString &field) const
{
    if (!m_ds)
        return -1;
    // A hidden field has no entry in m_cols, so it gives -1 even though the dataset knows it.
    const int f = m_ds->fieldIndex(field);
    for (size_t i = 0; i < m_cols.size(); ++i)
        if (m_cols[i] == f)
            return int(i);
    return -1;
}

int DataSetModel::fieldOfColumn(int column) const
{
    return column >= 0 && column < int(m_cols.size()) ? m_cols[size_t(column)] : -1;
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cols.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!m_ds || !index.isValid() || index.row() >= m_rows || index.column() >= int(m_cols.size()))
        return {};
    const int col = m_cols[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return displayText(m_ds->value(index.row(), col), m_ds->fieldDef(col).displayFormat);
    case Qt::EditRole: return m_ds->value(index.row(), col).toVariant();
    case ValueRole: return QVariant::fromValue(m_ds->value(index.row(), col));
    case FieldNameRole: return m_ds->fieldDef(col).name;
    default: return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || !m_ds || section < 0 || section >= int(m_cols.size()))
        return QAbstractTableModel::headerData(section, o, role);
    const FieldDef &f = m_ds->fieldDef(m_cols[size_t(section)]);
    if (role == Qt::DisplayRole)
        return f.displayLabel.isEmpty() ? f.name : f.displayLabel;
    if (role == FieldNameRole)
        return f.name;
    return {};
}

bool DataSetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_ds && m_ds->isOpen() && !m_ds->allFetched();
}

void DataSetModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // A view asking again this soon after the last batch is being run to the end: each batch is
    // made as large as about a fifth of a second of fetching (at most twice the last), so that it
    // repaints a few times a second rather than once per page.
    constexpr qint64 kFollowMs = 100;
    constexpr double kBatchNs = 200e6;
    constexpr int kMaxBatch = 1 << 20;
    const int page = std::max(m_ds->preferredBatch(), 1);
    // The first fetch, or one after a longer pause, starts again from a single page.
    if (m_batch < page || !m_sinceFetch.isValid() || m_sinceFetch.elapsed() > kFollowMs)
        m_batch = page;
    QElapsedTimer t;
    t.start();
    const int got = m_ds->fetchMore(m_batch);
    const qint64 ns = t.nsecsElapsed();
    // The smaller of double the batch and the measured speed wins: 100 rows in 10 ms would allow
    // 2000 but give 200, while 1600 rows in 400 ms give 800. An empty fetch leaves the size alone.
    if (got > 0 && ns > 0)
        m_batch = int(std::clamp(std::min(2.0 * m_batch, kBatchNs * got / double(ns)), double(page), double(kMaxBatch)));
    // Started after the fetch, so the time spent fetching does not count as a pause of the view.
    m_sinceFetch.start();
}

QString DataSetModel::displayText(const Value &v, const QString &mask)
{
    if (v.isNull())
        return {};
    if (mask.isEmpty())
        return v.asString();
    switch (v.type()) {
    case FieldType::Decimal:
    case FieldType::Integer:
    case FieldType::Double: {
        const auto d = v.tryDecimal();
        return d ? d->format(mask) : v.asString();
    }
    case FieldType::Date: return v.asDate().toString(mask);
    case FieldType::Time: return v.asTime().toString(mask);
    case FieldType::DateTime: return v.asDateTime().toString(mask);
    default: return v.asString();
    }
}

} // namespace db
