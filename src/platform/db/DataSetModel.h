// A Qt table model over a DataSet: one column per visible field, headers from display labels,
// display text through the field's display mask, exact values under Qt::EditRole and
// db::DataSetModel::ValueRole. Fetches more rows as the view scrolls (on-demand datasets): a page at
// a time while the reader looks at the rows, in larger batches while the view keeps asking for
// more right after each batch came (End held, the scroll bar dragged to its end), each batch about
// a fifth of a second of fetching, so the end is reached at the speed of the fetch itself.
#pragma once

#include "DataSet.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QPointer>

namespace db {

class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Roles { ValueRole = Qt::UserRole + 1, FieldNameRole };

    explicit DataSetModel(QObject *parent = nullptr);
    void setDataSet(DataSet *ds);
    DataSet *dataSet() const { return m_ds; }

    // Column of the model showing the named field, or -1.
    int columnOf(const QString &field) const;
    int fieldOfColumn(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // Formats a value for display with a mask ("0.00", "0.", "#,##0.00"); empty mask: plain text.
    static QString displayText(const Value &v, const QString &mask);

public Q_SLOTS:
    void reload();  // re-reads the fields and rows (after the dataset was reopened)

private:
    QPointer<DataSet> m_ds;
    std::vector<int> m_cols;  // model column -> dataset field
    int m_rows = 0;
    int m_batch = 0;             // rows of the next fetch
    QElapsedTimer m_sinceFetch;  // since the last batch came
};

} // namespace db
