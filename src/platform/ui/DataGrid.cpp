#include "DataGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <stdexcept>

namespace ui {

// The dataset model with the grid's captions, row colours and right-aligned numbers.
class DataGrid::GridModel : public db::DataSetModel
{
public:
    explicit GridModel(DataGrid *grid) : db::DataSetModel(grid), m_grid(grid) {}

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole) {
            const QString f = m_grid->fieldAt(section);
            auto it = m_grid->m_titles.constFind(DataGrid::key(f));
            if (it != m_grid->m_titles.constEnd())
                return *it;
        }
        return db::DataSetModel::headerData(section, o, role);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::ForegroundRole) {
            const QColor c = m_grid->rowColor(index.row());
            return c.isValid() ? QVariant(c) : QVariant();
        }
        if (role == Qt::TextAlignmentRole) {
            const int f = fieldOfColumn(index.column());
            if (f >= 0 && dataSet()) {
                const db::FieldType t = dataSet()->fieldDef(f).type;
                if (t == db::FieldType::Decimal || t == db::FieldType::Integer ||
                    t == db::FieldType::Double)
                    return int(Qt::AlignRight | Qt::AlignVCenter);
            }
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
        return db::DataSetModel::data(index, role);
    }

private:
    DataGrid *m_grid;
};

// The footer row under the cells, aligned with the columns.
class DataGrid::Footer : public QWidget
{
public:
    explicit Footer(DataGrid *grid) : QWidget(grid), m_grid(grid) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        QHeaderView *h = m_grid->horizontalHeader();
        p.setPen(palette().color(QPalette::ButtonText));
        for (int v = 0; v < h->count(); ++v) {
            const int logical = h->logicalIndex(v);
            if (h->isSectionHidden(logical))
                continue;
            const QString text = m_grid->footerText(m_grid->fieldAt(logical));
            const QRect r(h->sectionViewportPosition(logical), 0, h->sectionSize(logical), height());
            p.setPen(palette().color(QPalette::Mid));
            p.drawLine(r.right(), 0, r.right(), height());
            if (text.isEmpty())
                continue;
            p.setPen(palette().color(QPalette::ButtonText));
            p.drawText(r.adjusted(4, 0, -5, 0), Qt::AlignRight | Qt::AlignVCenter, text);
        }
    }

private:
    DataGrid *m_grid;
};

DataGrid::DataGrid(QWidget *parent)
    : QTableView(parent), m_model(new GridModel(this)), m_footer(new Footer(this)),
      m_emptyText(QStringLiteral("暂无数据显示"))
{
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(22);
    horizontalHeader()->setDefaultSectionSize(100);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_footer->hide();

    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        captureLayout();
        m_applying = true;
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyLayout();
        m_applying = false;
        recomputeSums();
        if (db::DataSet *ds = dataSet(); ds && ds->isOpen() && rowCount() > 0) {
            const int r = std::clamp(ds->recNo(), 0, rowCount() - 1);
            setCurrentRow(r);
        }
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { recomputeSums(); });
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { recomputeSums(); });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
        if (!m_applying)
            captureLayout();
        m_footer->update();
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (!m_applying) {
            const QString f = fieldAt(logical);
            if (!f.isEmpty() && size > 0)
                m_widths[key(f)] = size;
        }
        m_footer->update();
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &cur) {
                if (!cur.isValid())
                    return;
                if (db::DataSet *ds = dataSet(); ds && ds->isOpen() && ds->recNo() != cur.row())
                    ds->setRecNo(cur.row());
                Q_EMIT currentRowChanged(cur.row());
            });
}

DataGrid::~DataGrid() = default;

void DataGrid::setDataSet(db::DataSet *ds)
{
    m_model->setDataSet(ds);
}

db::DataSet *DataGrid::dataSet() const
{
    return m_model->dataSet();
}

db::DataSetModel *DataGrid::dataModel() const
{
    return m_model;
}

// ---- Columns ---------------------------------------------------------------------------------

int DataGrid::columnOf(const QString &field) const
{
    return m_model->columnOf(field);
}

QString DataGrid::fieldAt(int column) const
{
    const int f = m_model->fieldOfColumn(column);
    db::DataSet *ds = dataSet();
    return f >= 0 && ds ? ds->fieldDef(f).name : QString();
}

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    m_designed = true;
    m_order.clear();
    m_hidden.clear();
    for (const GridColumn &c : columns) {
        const QString k = key(c.field);
        if (k.isEmpty() || m_order.contains(k))
            continue;
        m_order << k;
        if (!c.title.isEmpty())
            m_titles[k] = c.title;
    }
    m_applying = true;
    applyLayout();
    m_applying = false;
    m_model->headerDataChanged(Qt::Horizontal, 0, std::max(0, m_model->columnCount() - 1));
}

void DataGrid::captureLayout()
{
    QHeaderView *h = horizontalHeader();
    const int n = m_model->columnCount();
    if (n == 0 || h->count() != n)
        return;
    QStringList order;
    for (int v = 0; v < n; ++v) {
        const QString k = key(fieldAt(h->logicalIndex(v)));
        order << k;
        if (h->isSectionHidden(h->logicalIndex(v)))
            m_hidden.insert(k);
        else
            m_hidden.remove(k);
        if (h->sectionSize(h->logicalIndex(v)) > 0 && !h->isSectionHidden(h->logicalIndex(v)))
            m_widths[k] = h->sectionSize(h->logicalIndex(v));
    }
    // Columns of the design that this dataset lacks keep their place at the end.
    for (const QString &k : std::as_const(m_order))
        if (!order.contains(k))
            order << k;
    m_order = order;
}

void DataGrid::applyLayout()
{
    QHeaderView *h = horizontalHeader();
    const int n = m_model->columnCount();
    if (n == 0 || h->count() != n)
        return;
    QList<int> logical;
    for (const QString &k : std::as_const(m_order)) {
        const int c = columnOf(k);
        if (c >= 0 && !logical.contains(c))
            logical << c;
    }
    QSet<int> extra;
    for (int c = 0; c < n; ++c)
        if (!logical.contains(c)) {
            logical << c;
            extra.insert(c);
        }
    for (int v = 0; v < logical.size(); ++v) {
        const int cur = h->visualIndex(logical[v]);
        if (cur != v)
            h->moveSection(cur, v);
    }
    for (int c = 0; c < n; ++c) {
        const QString k = key(fieldAt(c));
        const bool hide = m_hidden.contains(k) || (m_designed && extra.contains(c));
        h->setSectionHidden(c, hide);
        auto w = m_widths.constFind(k);
        if (w != m_widths.constEnd() && *w > 0)
            h->resizeSection(c, *w);
    }
    // The design's order, extended by the dataset's own fields.
    QStringList order;
    for (int v = 0; v < n; ++v)
        order << key(fieldAt(h->logicalIndex(v)));
    for (const QString &k : std::as_const(m_order))
        if (!order.contains(k))
            order << k;
    if (m_designed)
        for (int c : extra)
            m_hidden.insert(key(fieldAt(c)));
    m_order = order;
}

QStringList DataGrid::fields() const
{
    QStringList out;
    QHeaderView *h = horizontalHeader();
    for (int v = 0; v < h->count(); ++v)
        out << fieldAt(h->logicalIndex(v));
    return out;
}

QStringList DataGrid::visibleFields() const
{
    QStringList out;
    QHeaderView *h = horizontalHeader();
    for (int v = 0; v < h->count(); ++v)
        if (!h->isSectionHidden(h->logicalIndex(v)))
            out << fieldAt(h->logicalIndex(v));
    return out;
}

bool DataGrid::hasColumn(const QString &field) const
{
    return columnOf(field) >= 0;
}

QString DataGrid::columnTitle(const QString &field) const
{
    const int c = columnOf(field);
    if (c >= 0)
        return m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return m_titles.value(key(field));
}

void DataGrid::setColumnTitle(const QString &field, const QString &title)
{
    m_titles[key(field)] = title;
    const int c = columnOf(field);
    if (c >= 0)
        m_model->headerDataChanged(Qt::Horizontal, c, c);
    m_footer->update();
}

bool DataGrid::isColumnVisible(const QString &field) const
{
    const int c = columnOf(field);
    if (c >= 0)
        return !horizontalHeader()->isSectionHidden(c);
    return false;
}

void DataGrid::setColumnVisible(const QString &field, bool visible)
{
    const QString k = key(field);
    if (visible)
        m_hidden.remove(k);
    else
        m_hidden.insert(k);
    const int c = columnOf(field);
    if (c >= 0) {
        horizontalHeader()->setSectionHidden(c, !visible);
        if (visible && horizontalHeader()->sectionSize(c) <= 0)
            horizontalHeader()->resizeSection(c, m_widths.value(k, 100));
    }
    m_footer->update();
}

int DataGrid::fieldWidth(const QString &field) const
{
    const int c = columnOf(field);
    if (c >= 0 && !horizontalHeader()->isSectionHidden(c))
        return horizontalHeader()->sectionSize(c);
    return m_widths.value(key(field), horizontalHeader()->defaultSectionSize());
}

void DataGrid::setFieldWidth(const QString &field, int width)
{
    if (width <= 0)
        return;
    m_widths[key(field)] = width;
    const int c = columnOf(field);
    if (c >= 0 && !horizontalHeader()->isSectionHidden(c))
        horizontalHeader()->resizeSection(c, width);
}

void DataGrid::moveField(const QString &field, int position)
{
    const int c = columnOf(field);
    QHeaderView *h = horizontalHeader();
    if (c < 0 || position < 0 || position >= h->count())
        return;
    h->moveSection(h->visualIndex(c), position);
}

// ---- Footer ----------------------------------------------------------------------------------

void DataGrid::setFooterVisible(bool on)
{
    m_footerOn = on;
    m_footer->setVisible(on);
    updateGeometries();
}

void DataGrid::setFooterType(const QString &field, FooterValueType type)
{
    if (type == FooterValueType::None)
        m_footerTypes.remove(key(field));
    else
        m_footerTypes[key(field)] = type;
    recomputeSums();
}

FooterValueType DataGrid::footerType(const QString &field) const
{
    return m_footerTypes.value(key(field), FooterValueType::None);
}

QStringList DataGrid::sumFields() const
{
    QStringList out;
    for (auto it = m_footerTypes.constBegin(); it != m_footerTypes.constEnd(); ++it)
        if (*it == FooterValueType::Sum)
            out << it.key();
    out.sort();
    return out;
}

void DataGrid::setTotalsSource(TotalsFn fn)
{
    m_totals = std::move(fn);
    recomputeSums();
}

void DataGrid::refreshFooter()
{
    recomputeSums();
}

void DataGrid::recomputeSums()
{
    m_sums.clear();
    m_sumFailed.clear();
    db::DataSet *ds = dataSet();
    if (ds && ds->isOpen()) {
        for (auto it = m_footerTypes.constBegin(); it != m_footerTypes.constEnd(); ++it) {
            if (*it != FooterValueType::Sum)
                continue;
            const int f = ds->fieldIndex(it.key());
            if (f < 0)
                continue;
            if (m_totals) {
                if (auto t = m_totals(it.key())) {
                    m_sums.insert(it.key(), *t);
                    continue;
                }
            }
            try {
                db::Decimal4 sum;
                const int n = ds->recordCount();
                for (int r = 0; r < n; ++r)
                    sum += ds->value(r, f).asDecimal();
                m_sums.insert(it.key(), sum);
            } catch (const std::exception &) {
                m_sumFailed.insert(it.key());
            }
        }
    }
    m_footer->update();
}

db::Decimal4 DataGrid::footerSum(const QString &field) const
{
    return m_sums.value(key(field));
}

QString DataGrid::footerText(const QString &field) const
{
    const QString k = key(field);
    if (m_sumFailed.contains(k))
        return QStringLiteral("#");
    auto it = m_sums.constFind(k);
    if (it == m_sums.constEnd())
        return {};
    db::DataSet *ds = dataSet();
    const int f = ds ? ds->fieldIndex(k) : -1;
    const QString mask = f >= 0 ? ds->fieldDef(f).displayFormat : QString();
    return db::DataSetModel::displayText(db::Value(*it), mask);
}

void DataGrid::placeFooter()
{
    if (!m_footerOn)
        return;
    const QRect vg = viewport()->geometry();
    const int fh = verticalHeader()->defaultSectionSize();
    m_footer->setGeometry(vg.left(), vg.bottom() + 1, vg.width(), fh);
    m_footer->update();
}

void DataGrid::updateGeometries()
{
    QTableView::updateGeometries();
    const QMargins m = viewportMargins();
    const int fh = m_footerOn ? verticalHeader()->defaultSectionSize() : 0;
    if (m.bottom() != fh)
        setViewportMargins(m.left(), m.top(), m.right(), fh);
    placeFooter();
}

void DataGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (dx)
        m_footer->update();
}

// ---- Rows ------------------------------------------------------------------------------------

void DataGrid::setRowColor(RowColorFn fn)
{
    m_rowColor = std::move(fn);
    viewport()->update();
}

QColor DataGrid::rowColor(int row) const
{
    db::DataSet *ds = dataSet();
    if (!m_rowColor || !ds || !ds->isOpen() || row < 0 || row >= m_model->rowCount())
        return {};
    try {
        return m_rowColor(*ds, row);
    } catch (const std::exception &) {
        return {};
    }
}

void DataGrid::setMultiSelect(bool on)
{
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    if (!on) {
        const int r = currentRow();
        clearSelection();
        if (r >= 0)
            setCurrentRow(r);
    }
}

bool DataGrid::multiSelect() const
{
    return selectionMode() == QAbstractItemView::ExtendedSelection ||
           selectionMode() == QAbstractItemView::MultiSelection;
}

QList<int> DataGrid::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &i : selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void DataGrid::selectAllRows()
{
    if (multiSelect())
        selectAll();
}

int DataGrid::currentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void DataGrid::setCurrentRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    int col = 0;
    QHeaderView *h = horizontalHeader();
    for (int v = 0; v < h->count(); ++v)
        if (!h->isSectionHidden(h->logicalIndex(v))) {
            col = h->logicalIndex(v);
            break;
        }
    const QModelIndex i = m_model->index(row, col);
    selectionModel()->setCurrentIndex(
        i, multiSelect() ? QItemSelectionModel::NoUpdate
                         : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int DataGrid::rowCount() const
{
    return m_model->rowCount();
}

db::Value DataGrid::cellValue(int row, const QString &field) const
{
    db::DataSet *ds = dataSet();
    if (!ds || !ds->isOpen())
        return {};
    return ds->value(row, field);
}

QString DataGrid::cellText(int row, const QString &field) const
{
    db::DataSet *ds = dataSet();
    if (!ds || !ds->isOpen())
        return {};
    const int f = ds->requireField(field);
    return db::DataSetModel::displayText(ds->value(row, f), ds->fieldDef(f).displayFormat);
}

void DataGrid::setFontSize(int points)
{
    if (points <= 0)
        return;
    QFont f = font();
    f.setPointSize(points);
    setFont(f);
    m_footer->setFont(f);
}

void DataGrid::setEmptyText(const QString &text)
{
    m_emptyText = text;
    viewport()->update();
}

// ---- Events ----------------------------------------------------------------------------------

void DataGrid::keyPressEvent(QKeyEvent *e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        if (currentRow() >= 0)
            Q_EMIT rowEnterPressed(currentRow());
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    const QModelIndex i = indexAt(e->position().toPoint());
    QTableView::mouseDoubleClickEvent(e);
    if (i.isValid())
        Q_EMIT rowDoubleClicked(i.row());
}

void DataGrid::paintEvent(QPaintEvent *e)
{
    QTableView::paintEvent(e);
    if (m_model->rowCount() == 0 && !m_emptyText.isEmpty()) {
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(viewport()->rect(), Qt::AlignCenter, m_emptyText);
    }
}

} // namespace ui
