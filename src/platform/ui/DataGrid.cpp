/*
 * Shows the records of a db::DataSet in a table view whose screen order can differ from the record
 * order, and adds remembered column layout, fitted widths, a sum footer, title sorting and text
 * search. GridModel holds the mapping between screen rows and records; most row numbers that enter
 * or leave the grid are records, and setCurrentRow and currentRow translate them. A model reset
 * drives the main path: the layout is captured from the old columns, applied to the new ones, then
 * sums, widths and the current row follow in that order. The flags m_applying and m_fitting mark
 * the grid's own section moves and resizes, so that the header signals they raise are not stored
 * as the user's choices.
 */
#include "DataGrid.h"

#include "CellToolTip.h"

#include <QApplication>
#include <QCollator>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <stdexcept>

namespace ui {

namespace {

constexpr int kMaxFitWidth = 300;   // content never widens a column beyond this
constexpr int kFitRows = 60;        // rows measured when a column fits its content: about two screens

} // namespace

// The dataset model with the grid's captions, row colours, right-aligned numbers and check
// boxes, shown in the grid's order: model rows are positions on screen, mapped to records.
class DataGrid::GridModel : public db::DataSetModel
{
public:
    explicit GridModel(DataGrid *grid) : db::DataSetModel(grid), m_grid(grid)
    {
        // A reload shows the dataset's own order again. Connected before any view, so the
        // order is gone before a view asks for rows.
        connect(this, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            // The two vectors are inverses of each other and must be emptied together; left
            // behind, they would send the new rows to records of the old load.
            m_order.clear();
            m_pos.clear();
        });
    }

    // Rows appended after a sort (and every row while unsorted) are shown in record order
    // below the sorted ones, so positions past the mapping are record numbers.
    int recordOf(int viewRow) const
    {
        // With m_order {2, 0, 1}, screen row 0 gives record 2, while row 5 lies past the mapping
        // and gives 5. A negative row comes back unchanged, so callers check the range themselves.
        return viewRow >= 0 && size_t(viewRow) < m_order.size() ? m_order[size_t(viewRow)] : viewRow;
    }
    int viewOf(int record) const
    {
        // The reverse of recordOf: for m_order {2, 0, 1} m_pos is {1, 2, 0}, so record 2 is found
        // on screen row 0.
        return record >= 0 && size_t(record) < m_pos.size() ? m_pos[size_t(record)] : record;
    }
    bool sorted() const { return !m_order.empty(); }

    // Shows the records in `order` (empty: their own order); selection and current row follow
    // their records.
    void setOrder(std::vector<int> order)
    {
        // Views turn their selection and current cell into persistent indexes on this signal, so
        // it has to come before the list is read and before the mapping changes.
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList before = persistentIndexList();
        std::vector<int> records;
        records.reserve(size_t(before.size()));
        // Reads the records through the old mapping; once m_order is replaced, the old screen rows
        // no longer lead to them.
        for (const QModelIndex &i : before)
            records.push_back(recordOf(i.row()));
        m_order = std::move(order);
        // The order has to be a permutation of 0 to size-1: each entry is used as an index into
        // m_pos, so a larger number would write past its end and a repeated one would leave
        // another record without its place.
        m_pos.assign(m_order.size(), 0);
        for (size_t v = 0; v < m_order.size(); ++v)
            m_pos[size_t(m_order[v])] = int(v);
        QModelIndexList after;
        after.reserve(before.size());
        // Keeps the same length and sequence as the old list, because changePersistentIndexList
        // pairs the two by position. The column stays; the row becomes the new place of the same
        // record.
        for (qsizetype k = 0; k < before.size(); ++k)
            after << index(viewOf(records[size_t(k)]), before[k].column());
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Vertical)
            return {};   // the indicator column draws its own marker, no row numbers
        if (o == Qt::Horizontal && role == Qt::DisplayRole) {
            const QString f = m_grid->fieldAt(section);
            // A caption set on the grid wins over the dataset model's own header text; fields
            // without one fall through to the base at the end.
            auto it = m_grid->m_titles.constFind(DataGrid::key(f));
            if (it != m_grid->m_titles.constEnd())
                return *it;
        }
        // QHeaderView asks for this role when a title is first used for sorting; ascending agrees
        // with what titleClicked chooses for a new column.
        if (o == Qt::Horizontal && role == Qt::InitialSortOrderRole)
            return int(Qt::AscendingOrder);
        return db::DataSetModel::headerData(section, o, role);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const int record = recordOf(index.row());
        if (role == Qt::ForegroundRole) {
            // An invalid colour becomes an empty QVariant, which leaves the text in the view's
            // normal colour.
            const QColor c = m_grid->rowColor(record);
            return c.isValid() ? QVariant(c) : QVariant();
        }
        const bool check = m_grid->isCheckColumn(index.column());
        if (role == Qt::TextAlignmentRole) {
            if (check)
                return int(Qt::AlignCenter);
            // Numbers are recognised by the field's type; a field of another type, such as text
            // holding figures, is right-aligned only when setFigureField has marked it.
            const int f = fieldOfColumn(index.column());
            if (f >= 0 && dataSet()) {
                const db::FieldDef &d = dataSet()->fieldDef(f);
                if (d.type == db::FieldType::Decimal || d.type == db::FieldType::Integer ||
                    d.type == db::FieldType::Double || m_grid->m_figureFields.contains(DataGrid::key(d.name)))
                    return int(Qt::AlignRight | Qt::AlignVCenter);
            }
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
        // The base class takes an index row as a record number, so the cell is asked for under its
        // record, not its screen row. With m_order {2, 0, 1} a cell on row 0 reads record 2.
        const QModelIndex src = createIndex(record, index.column());
        if (check && role == Qt::CheckStateRole) {
            // The tick comes from the typed value rather than the display text, so a marked field
            // that is not Boolean is converted by asBool.
            const QVariant v = db::DataSetModel::data(src, ValueRole);
            return v.value<db::Value>().asBool() ? Qt::Checked : Qt::Unchecked;
        }
        // No text for a check column: the box alone stands in the cell, and searches over the
        // display text find nothing there.
        if (check && role == Qt::DisplayRole)
            return {};
        return db::DataSetModel::data(src, role);
    }

private:
    DataGrid *m_grid;
    std::vector<int> m_order;   // position on screen -> record
    std::vector<int> m_pos;     // record -> position on screen
};

// Draws check-box columns as a centred, read-only check box.
class DataGrid::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(DataGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // GridModel answers this role for check columns; other cells are painted by the base
        // delegate unchanged.
        const QVariant state = index.data(Qt::CheckStateRole);
        if (!state.isValid() || !m_grid->isCheckColumn(index.column())) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        QStyleOptionViewItem opt(option);
        // Fills in the check indicator feature along with the text and state, which the style
        // needs below to work out the size of the box.
        initStyleOption(&opt, index);
        QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        // The cell's background (selection, alternate rows) without text or box ...
        QStyleOptionViewItem back(opt);
        back.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        back.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &back, p, opt.widget);
        // ... then the box in the middle.
        QStyleOptionViewItem box(opt);
        // Only the size of this rectangle is used. The style places the indicator beside the text,
        // so the box is aligned afresh in the middle of the cell.
        const QRect r = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, opt.widget);
        box.rect = QStyle::alignedRect(opt.direction, Qt::AlignCenter, r.size(), opt.rect);
        // The tick flags are cleared before one is set, so the style never sees both On and Off in
        // the copied state.
        box.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange);
        box.state |= state.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, p, opt.widget);
    }

private:
    DataGrid *m_grid;
};

// The row indicator: a narrow column left of the cells with a triangle at the current row.
class DataGrid::Indicator : public QHeaderView
{
public:
    explicit Indicator(DataGrid *grid) : QHeaderView(Qt::Vertical, grid), m_grid(grid)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
        // The header takes its width from this fixed value, as the sections show no text that
        // could ask for room.
        setFixedWidth(14);
    }

protected:
    void paintSection(QPainter *p, const QRect &rect, int logical) const override
    {
        // The base leaves the painter clipped to nothing: draw the marker with the state before.
        p->save();
        QHeaderView::paintSection(p, rect, logical);
        p->restore();
        // Both numbers here are screen rows, since a vertical header's section is the row of the
        // model, so no mapping to records is needed.
        const QModelIndex cur = m_grid->currentIndex();
        if (!cur.isValid() || cur.row() != logical)
            return;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(palette().color(QPalette::WindowText));
        // Coordinates are relative to the centre: in a 14 by 22 section at the origin the centre
        // is (7, 11) and the corners are (4, 6), (11, 11) and (4, 16), a triangle pointing right
        // at the cells.
        const QPointF c = QRectF(rect).center();
        const QPolygonF tri{QPointF(c.x() - 3, c.y() - 5), QPointF(c.x() + 4, c.y()),
                            QPointF(c.x() - 3, c.y() + 5)};
        p->drawPolygon(tri);
        p->restore();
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
        // Walks the sections in screen order and asks for the text by logical index, so the sums
        // follow their columns when the user drags them.
        for (int v = 0; v < h->count(); ++v) {
            const int logical = h->logicalIndex(v);
            if (h->isSectionHidden(logical))
                continue;
            const QString text = m_grid->footerText(m_grid->fieldAt(logical));
            // The section's viewport position already includes horizontal scrolling. It can be
            // used as it is because placeFooter gives the footer the same left edge and width as
            // the viewport.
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
    // Comes before the connections below: it creates the selection model they use, and it connects
    // the view and its headers to the model first. Qt calls slots in connection order, so the
    // reset handler below finds the header already rebuilt.
    setModel(m_model);
    setItemDelegate(new Delegate(this));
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
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(false);
    m_footer->hide();

    // The model still has its old columns at this point, the last chance to read the order and
    // hidden state from the header. m_applying then stays set until the reset handler has put the
    // layout back, so the section changes in between are not stored.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        captureLayout();
        m_applying = true;
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // The reloaded rows come in the dataset's own order: no title is marked.
        m_sortColumn = -1;
        horizontalHeader()->setSortIndicatorShown(false);
        // Both values belong to the old rows and columns: widths have to be measured again, and a
        // logical index kept from before could name a different field now.
        m_fitDone = false;
        m_filledColumn = -1;
        applyLayout();
        // Has to be cleared before fitLastColumn below, which returns at once while the flag is
        // set.
        m_applying = false;
        // Sums come before the widths because fitContentWidths also measures the footer text.
        recomputeSums();
        fitContentWidths();
        fitLastColumn();
        if (db::DataSet *ds = dataSet(); ds && ds->isOpen() && rowCount() > 0) {
            // Keeps the record number within the rows: with 5 rows, record 9 becomes 4 and -1
            // becomes 0. The row count above zero, checked before, keeps the upper bound from
            // falling below the lower one.
            const int r = std::clamp(ds->recNo(), 0, rowCount() - 1);
            setCurrentRow(r);
        }
    });
    // After a reset that brought no rows the widths are still unmeasured, and the first rows to
    // arrive fit them here. Later additions leave the widths alone, as m_fitDone is set by then,
    // but still change the sums.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] {
        recomputeSums();
        fitContentWidths();
    });
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] {
        recomputeSums();
        // The dataset names a changed row by its record, which may sit elsewhere on screen.
        if (m_model->sorted())
            viewport()->update();
    });
    // A drag by the user or a call of moveField is stored at once; the moves applyLayout makes
    // raise the same signal and are skipped.
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
        if (!m_applying)
            captureLayout();
        fitLastColumn();
        m_footer->update();
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // Resizes made by the grid itself run under one of the flags, so what gets past this test
        // counts as a chosen width. Size 0 is left out below because hiding a section reports that
        // size, and storing it would lose the real width.
        if (!m_applying && !m_fitting) {
            const QString f = fieldAt(logical);
            if (!f.isEmpty() && size > 0) {
                // The fitted width is dropped along with storing the chosen one, because baseWidth
                // prefers a fitted width when it finds both.
                m_widths[key(f)] = size;
                m_fitWidths.remove(key(f));
            }
            fitLastColumn();
        }
        m_footer->update();
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DataGrid::titleClicked);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &cur, const QModelIndex &prev) {
                if (m_indicatorOn)
                    verticalHeader()->viewport()->update();
                if (!cur.isValid())
                    return;
                // The selection model speaks in screen rows, the dataset in records. The dataset
                // is moved before the signal goes out, so a receiver that reads its current record
                // finds the new one, and a dataset already there is not moved again.
                const int record = m_model->recordOf(cur.row());
                if (db::DataSet *ds = dataSet(); ds && ds->isOpen() && ds->recNo() != record)
                    ds->setRecNo(record);
                Q_EMIT currentRowChanged(record);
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

// An empty name means that the column has no field or no dataset is set; callers test for it
// before they use the name as a key.
QString DataGrid::fieldAt(int column) const
{
    const int f = m_model->fieldOfColumn(column);
    db::DataSet *ds = dataSet();
    return f >= 0 && ds ? ds->fieldDef(f).name : QString();
}

// Replaces the order and the hidden set; titles stored for other fields stay. Blank names are
// skipped and of duplicates the first counts. With dataset fields A, B, C and a design of C, A the
// grid shows C, A and hides B, since applyLayout hides what a design leaves out.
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
    // Without the flag the first section moved would call captureLayout, which would put a column
    // hidden earlier back into m_hidden although the design now lists it.
    m_applying = true;
    applyLayout();
    m_applying = false;
    // The maximum keeps the last section at 0 rather than -1 when the model has no columns.
    m_model->headerDataChanged(Qt::Horizontal, 0, std::max(0, m_model->columnCount() - 1));
    fitLastColumn();
}

void DataGrid::captureLayout()
{
    // Reads the header into m_order and m_hidden. If header and model disagree on the number of
    // columns, logical indexes cannot be matched to fields, and the stored layout is left as it
    // was.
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
        // Widths are kept as they are set (sectionResized): what is shown may be fitted.
    }
    // Columns of the design that this dataset lacks keep their place at the end.
    for (const QString &k : std::as_const(m_order))
        if (!order.contains(k))
            order << k;
    // For a screen order of B, A and a stored field Z that the dataset lacks, the result is B, A,
    // Z, so Z gets its place back when a dataset with it is loaded. Its entry in m_hidden is not
    // touched either.
    m_order = order;
}

void DataGrid::applyLayout()
{
    // Callers set m_applying first, because the moves, hides and resizes below raise the signals
    // that would otherwise store a half-applied layout.
    QHeaderView *h = horizontalHeader();
    const int n = m_model->columnCount();
    if (n == 0 || h->count() != n)
        return;
    // Collects the wanted columns in stored order, skipping fields the dataset lacks; the columns
    // nobody ordered follow in the dataset's order and are remembered as extra.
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
    // Works from left to right, so places before v are settled and a section still to be placed
    // lies at v or to its right. Moving it to v shifts only those behind it.
    for (int v = 0; v < logical.size(); ++v) {
        const int cur = h->visualIndex(logical[v]);
        if (cur != v)
            h->moveSection(cur, v);
    }
    for (int c = 0; c < n; ++c) {
        const QString k = key(fieldAt(c));
        // A column is hidden by an earlier choice, or because a design exists and does not name
        // it. Without a design the extra columns are shown.
        const bool hide = m_hidden.contains(k) || (m_designed && extra.contains(c));
        h->setSectionHidden(c, hide);
        if (m_widths.contains(k) || m_fitWidths.contains(k))
            h->resizeSection(c, baseWidth(c));
    }
    // The design's order, extended by the dataset's own fields.
    QStringList order;
    for (int v = 0; v < n; ++v)
        order << key(fieldAt(h->logicalIndex(v)));
    for (const QString &k : std::as_const(m_order))
        if (!order.contains(k))
            order << k;
    // The extras enter m_order just below, so the next run would no longer count them as extra and
    // would show them; the entry in m_hidden keeps them hidden until someone turns them on.
    if (m_designed)
        for (int c : extra)
            m_hidden.insert(key(fieldAt(c)));
    m_order = order;
}

QStringList DataGrid::fields() const
{
    // Lists the fields as they stand on screen, hidden ones included, not in the dataset's field
    // order.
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
    // For a field the dataset lacks, the stored title still answers; it is empty when none was
    // set.
    const int c = columnOf(field);
    if (c >= 0)
        return m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return m_titles.value(key(field));
}

void DataGrid::setColumnTitle(const QString &field, const QString &title)
{
    // Stored even when the column is missing now, so the title is there once a dataset with this
    // field is loaded.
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
    // The choice is recorded whether or not the column exists; applyLayout uses it when the field
    // turns up.
    const QString k = key(field);
    if (visible)
        m_hidden.remove(k);
    else
        m_hidden.insert(k);
    const int c = columnOf(field);
    if (c >= 0) {
        // Hiding and showing a section also reports a resize. The flag keeps that from being
        // stored as a width the user chose.
        m_fitting = true;
        horizontalHeader()->setSectionHidden(c, !visible);
        if (visible)
            horizontalHeader()->resizeSection(c, baseWidth(c));
        m_fitting = false;
    }
    fitLastColumn();
    m_footer->update();
}

int DataGrid::fieldWidth(const QString &field) const
{
    const int c = columnOf(field);
    // The column stretched to the right edge keeps the width it has without the stretch.
    if (c >= 0 && c == m_filledColumn)
        return baseWidth(c);
    if (c >= 0 && !horizontalHeader()->isSectionHidden(c))
        return horizontalHeader()->sectionSize(c);
    // For a hidden or missing column the stored width answers, or the default when none was
    // stored, since the header has no useful size for it.
    return m_widths.value(key(field), horizontalHeader()->defaultSectionSize());
}

void DataGrid::setFieldWidth(const QString &field, int width)
{
    if (width <= 0)
        return;
    const QString k = key(field);
    m_widths[k] = width;
    m_fitWidths.remove(k);
    const int c = columnOf(field);
    if (c >= 0 && !horizontalHeader()->isSectionHidden(c)) {
        // The width was stored above, so the resize signal has nothing left to record; the flag
        // also holds fitLastColumn back until the end of the method.
        m_fitting = true;
        horizontalHeader()->resizeSection(c, width);
        m_fitting = false;
    }
    // The default width is no choice: such a column fits its content again.
    if (isAutoWidth(k)) {
        // Clearing the flag measures the other automatic columns again as well, not just this one.
        m_fitDone = false;
        fitContentWidths();
    }
    fitLastColumn();
}

bool DataGrid::isAutoWidth(const QString &k) const
{
    auto it = m_widths.constFind(k);
    // A stored width equal to the default counts as no choice: with a default of 100, a stored 100
    // is automatic and 101 is fixed.
    return it == m_widths.constEnd() || *it == horizontalHeader()->defaultSectionSize();
}

int DataGrid::baseWidth(int logical) const
{
    // The width a column has without the stretch to the right edge: the fitted one first, then the
    // stored one, then the default. Methods that store a width remove the fitted one, so an old
    // fit does not hide a new choice.
    const QString k = key(fieldAt(logical));
    if (auto f = m_fitWidths.constFind(k); f != m_fitWidths.constEnd())
        return *f;
    return m_widths.value(k, horizontalHeader()->defaultSectionSize());
}

void DataGrid::fitContentWidths()
{
    db::DataSet *ds = dataSet();
    // Measures the first screen rows, at most kFitRows, so a long list costs no more than a short
    // one. With no rows the method returns before m_fitDone is set, which lets a later insertion
    // do the fit.
    const int rows = std::min(m_model->rowCount(), kFitRows);
    if (m_fitDone || !ds || !ds->isOpen() || rows == 0)
        return;
    m_fitDone = true;
    QHeaderView *h = horizontalHeader();
    const QFontMetrics cellFm(font());
    const QFontMetrics headFm(h->font());
    // Keeps the resizes below from being stored in m_widths, which would turn these automatic
    // columns into fixed ones.
    m_fitting = true;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const QString f = fieldAt(c);
        const QString k = key(f);
        if (h->isSectionHidden(c) || !isAutoWidth(k))
            continue;
        // Room for the title with its sort marker, the cells and the footer sum.
        int need = headFm.horizontalAdvance(m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) + 28;
        if (!isCheckColumn(c)) {
            for (int r = 0; r < rows; ++r)
                need = std::max(need, cellFm.horizontalAdvance(m_model->index(r, c).data().toString()) + 14);
            need = std::max(need, cellFm.horizontalAdvance(footerText(f)) + 14);
        }
        // With a default of 100, a need of 80 gives 100, 180 stays 180 and 450 is cut to 300. The
        // inner maximum keeps the upper bound from falling below the lower one if the default is
        // ever wider than kMaxFitWidth.
        const int w = std::clamp(need, h->defaultSectionSize(), std::max(kMaxFitWidth, h->defaultSectionSize()));
        m_fitWidths[k] = w;
        if (h->sectionSize(c) != w)
            h->resizeSection(c, w);
    }
    // Cleared before the call below, which does nothing while the flag is set.
    m_fitting = false;
    fitLastColumn();
}

void DataGrid::fitLastColumn()
{
    // Resizing a section raises sectionResized, whose handler calls this method again; the flag
    // set further down stops that loop.
    if (m_fitting || m_applying)
        return;
    QHeaderView *h = horizontalHeader();
    int last = -1;
    // Searches from the right in screen order for the last visible column; last stays -1 when none
    // is shown.
    for (int v = h->count() - 1; v >= 0 && last < 0; --v)
        if (!h->isSectionHidden(h->logicalIndex(v)))
            last = h->logicalIndex(v);
    m_fitting = true;
    // A column that was stretched and is no longer the last one gets its own width back.
    if (m_filledColumn >= 0 && m_filledColumn != last && m_filledColumn < h->count() &&
        !h->isSectionHidden(m_filledColumn))
        h->resizeSection(m_filledColumn, baseWidth(m_filledColumn));
    m_filledColumn = last;
    if (last >= 0) {
        const int others = h->length() - h->sectionSize(last);
        // In a viewport 800 wide, other columns of 650 leave 150 for a column whose own width is
        // 100. If the others take 750, it keeps its 100 and the grid scrolls instead. Starting
        // from baseWidth lets an earlier stretch shrink again.
        const int want = std::max(baseWidth(last), viewport()->width() - others);
        if (h->sectionSize(last) != want)
            h->resizeSection(last, want);
    }
    m_fitting = false;
}

void DataGrid::moveField(const QString &field, int position)
{
    const int c = columnOf(field);
    QHeaderView *h = horizontalHeader();
    // The position counts hidden columns too, as it is an index into the header's screen order.
    // The move raises sectionMoved, which stores the new order, so nothing is captured here.
    if (c < 0 || position < 0 || position >= h->count())
        return;
    h->moveSection(h->visualIndex(c), position);
}

// ---- Footer ----------------------------------------------------------------------------------

void DataGrid::setFooterVisible(bool on)
{
    m_footerOn = on;
    m_footer->setVisible(on);
    // Reserves or gives back the strip under the cells; showing the widget alone would leave its
    // place and the viewport's margin as they were.
    updateGeometries();
}

void DataGrid::setFooterType(const QString &field, FooterValueType type)
{
    // None removes the entry instead of storing it, so m_footerTypes holds just the fields that
    // have a footer value.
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
    // Sorted so the result does not depend on how the container orders its keys. The names are in
    // the form key() gives, which may differ from the spelling the caller used.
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

void DataGrid::setFooterState(FooterState state)
{
    m_footerState = state;
    recomputeSums();
}

void DataGrid::recomputeSums()
{
    // Starts from nothing each time. While the state is not Ready, both sets stay empty and
    // footerText shows a mark for the sum fields instead of old figures.
    m_sums.clear();
    m_sumFailed.clear();
    db::DataSet *ds = dataSet();
    if (ds && ds->isOpen() && m_footerState == FooterState::Ready) {
        for (auto it = m_footerTypes.constBegin(); it != m_footerTypes.constEnd(); ++it) {
            if (*it != FooterValueType::Sum)
                continue;
            const int f = ds->fieldIndex(it.key());
            if (f < 0)
                continue;
            // A total from the source wins. When the source returns nothing for a field, the sum
            // is added up from the dataset's records below.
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
                // Reached only when each record could be added. If a value throws on the way, the
                // field goes to m_sumFailed and shows a mark, not a partial sum.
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
    // A field without a sum gives a default Decimal4, the value recomputeSums starts from, so the
    // result does not tell a missing sum from one over no records; footerText does.
    return m_sums.value(key(field));
}

QString DataGrid::footerText(const QString &field) const
{
    const QString k = key(field);
    // The state is tested before the sums, so a sum field reads as pending or failed even though
    // m_sums is empty; fields without a sum fall through and get no text.
    if (m_footerState != FooterState::Ready && m_footerTypes.value(k) == FooterValueType::Sum)
        return m_footerState == FooterState::Pending ? QStringLiteral("统计中…") : QStringLiteral("#");
    if (m_sumFailed.contains(k))
        return QStringLiteral("#");
    auto it = m_sums.constFind(k);
    if (it == m_sums.constEnd())
        return {};
    db::DataSet *ds = dataSet();
    const int f = ds ? ds->fieldIndex(k) : -1;
    // The sum takes the display format of its own field, so it reads like the cells above it;
    // without the field the mask is empty.
    const QString mask = f >= 0 ? ds->fieldDef(f).displayFormat : QString();
    return db::DataSetModel::displayText(db::Value(*it), mask);
}

void DataGrid::placeFooter()
{
    if (!m_footerOn)
        return;
    const QRect vg = viewport()->geometry();
    const int fh = verticalHeader()->defaultSectionSize();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: a viewport at 22 that
    // is 400 high ends at 421, and the footer starts at 422, in the margin updateGeometries keeps
    // free.
    m_footer->setGeometry(vg.left(), vg.bottom() + 1, vg.width(), fh);
    m_footer->update();
}

void DataGrid::updateGeometries()
{
    // The base class sets the margins for the headers first. The bottom margin is added afterwards
    // and the other three are passed on as read, or the headers would lose their room.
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
    // The footer lies outside the viewport and is not scrolled with it. A vertical scroll does not
    // concern it; a sideways one shifts the columns it is aligned with.
    if (dx)
        m_footer->update();
}

bool DataGrid::viewportEvent(QEvent *e)
{
    // A text its column or the grid's edge cuts shows whole as the cell's tooltip (unless the data gives one).
    if (e->type() == QEvent::ToolTip) {
        auto *he = static_cast<QHelpEvent *>(e);
        const QModelIndex i = indexAt(he->pos());
        if (i.isValid() && !i.data(Qt::ToolTipRole).isValid()) {
            const QString whole = cutText(i);
            if (whole.isEmpty()) {
                QToolTip::hideText();
                e->ignore();
            } else {
                QToolTip::showText(he->globalPos(), whole, viewport(), visualRect(i));
            }
            return true;
        }
    }
    const bool r = QTableView::viewportEvent(e);
    // A scroll bar coming or going changes the room the last column fills.
    if (e->type() == QEvent::Resize)
        fitLastColumn();
    return r;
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
    // The colour function runs while cells are being painted, and an exception must not pass
    // through Qt's event handling. A row whose function throws is shown in the normal colour.
    try {
        return m_rowColor(*ds, row);
    } catch (const std::exception &) {
        return {};
    }
}

void DataGrid::setMultiSelect(bool on)
{
    // The mode is changed first because setCurrentRow looks at multiSelect() to decide whether it
    // selects. On leaving multiple selection, the current row alone ends up selected.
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
        rows << m_model->recordOf(i.row());
    // Sorted by record, not by place on screen: with m_order {2, 0, 1} and the first two rows
    // selected, the result is {0, 2}.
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
    return i.isValid() ? m_model->recordOf(i.row()) : -1;
}

void DataGrid::setCurrentRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The argument is a record, so it is turned into its screen row here; callers that hold a
    // screen row, such as findNext, convert it to a record first.
    const int viewRow = m_model->viewOf(row);
    int col = 0;
    QHeaderView *h = horizontalHeader();
    for (int v = 0; v < h->count(); ++v)
        if (!h->isSectionHidden(h->logicalIndex(v))) {
            // The first visible column in screen order takes the current cell, as an index in a
            // hidden one would have no place to scroll to or to show focus in.
            col = h->logicalIndex(v);
            break;
        }
    const QModelIndex i = m_model->index(viewRow, col);
    // With multiple selection the current row moves without touching what the user has marked;
    // otherwise the whole row becomes the one selection.
    selectionModel()->setCurrentIndex(
        i, multiSelect() ? QItemSelectionModel::NoUpdate
                         : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int DataGrid::rowCount() const
{
    return m_model->rowCount();
}

int DataGrid::recordAt(int viewRow) const
{
    // Gives -1 outside the rows, unlike the model's recordOf, which hands an unmapped number back
    // as it came.
    return viewRow >= 0 && viewRow < m_model->rowCount() ? m_model->recordOf(viewRow) : -1;
}

int DataGrid::viewRowOf(int record) const
{
    return record >= 0 && record < m_model->rowCount() ? m_model->viewOf(record) : -1;
}

db::Value DataGrid::cellValue(int row, const QString &field) const
{
    db::DataSet *ds = dataSet();
    if (!ds || !ds->isOpen())
        return {};
    return ds->value(row, field);
}

QString DataGrid::cutText(int row, const QString &field) const
{
    const int view = viewRowOf(row);
    const int col = columnOf(field);
    // A hidden column has no cell on screen that could cut its text, so it counts as not cut.
    if (view < 0 || col < 0 || isColumnHidden(col))
        return {};
    return cutText(m_model->index(view, col));
}

QString DataGrid::cutText(const QModelIndex &index) const
{
    if (!index.isValid() || isCheckColumn(index.column()))
        return {};
    // The cell's option as a plain delegate fills it, whatever delegate a window set.
    struct Filler : QStyledItemDelegate
    {
        using QStyledItemDelegate::initStyleOption;
    } filler;
    QStyleOptionViewItem opt;
    // The view's font and widget come first, then the cell's rectangle, then the text from the
    // model. CutCellText measures with all of them.
    initViewItemOption(&opt);
    opt.rect = visualRect(index);
    filler.initStyleOption(&opt, index);
    return CutCellText(opt);
}

QString DataGrid::cellText(int row, const QString &field) const
{
    db::DataSet *ds = dataSet();
    if (!ds || !ds->isOpen())
        return {};
    const int f = ds->requireField(field);
    const db::Value v = ds->value(row, f);
    // A check box in words, for exports.
    if (isCheckBoxField(field) && !v.isNull())
        return db::TruthWord(v.asBool());
    // A null in a check-box field also comes here, so an export can tell a missing value from an
    // unticked one.
    return db::DataSetModel::displayText(v, ds->fieldDef(f).displayFormat);
}

void DataGrid::setFontSize(int points)
{
    if (points <= 0)
        return;
    QFont f = font();
    f.setPointSize(points);
    setFont(f);
    m_footer->setFont(f);
    // Rows and titles grow with the text, and fitted widths are measured again.
    const int rowHeight = std::max(22, QFontMetrics(f).height() + 6);
    // A font 14 high would need 20 and keeps the minimum of 22; one 20 high gives 26. The footer
    // takes its height from the same setting, which is why updateGeometries runs at the end.
    verticalHeader()->setDefaultSectionSize(rowHeight);
    m_fitDone = false;
    fitContentWidths();
    updateGeometries();
}

void DataGrid::setEmptyText(const QString &text)
{
    m_emptyText = text;
    viewport()->update();
}

// ---- Events ----------------------------------------------------------------------------------

void DataGrid::keyPressEvent(QKeyEvent *e)
{
    if (e->matches(QKeySequence::Find)) {
        e->accept();
        showFindDialog();
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        if (currentRow() >= 0)
            Q_EMIT rowEnterPressed(currentRow());
        // Enter is taken here even when no row is current, so it does not travel on to the parent,
        // where a dialog's default button could react to it.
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
        Q_EMIT rowDoubleClicked(m_model->recordOf(i.row()));
}

void DataGrid::paintEvent(QPaintEvent *e)
{
    QTableView::paintEvent(e);
    // Drawn after the base has finished the empty viewport, since anything drawn earlier would be
    // painted over.
    if (m_model->rowCount() == 0 && !m_emptyText.isEmpty()) {
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(viewport()->rect(), Qt::AlignCenter, m_emptyText);
    }
}

// ---- Order shown -----------------------------------------------------------------------------

void DataGrid::setTitleSort(bool on)
{
    m_titleSort = on;
    // With title sorting off the user could no longer undo a sort by clicking, so the records go
    // back to their own order.
    if (!on)
        clearSort();
}

QString DataGrid::sortField() const
{
    // m_sortColumn is a logical index, so it keeps naming the same field when columns are dragged
    // about.
    return m_sortColumn >= 0 ? fieldAt(m_sortColumn) : QString();
}

void DataGrid::titleClicked(int logical)
{
    if (!m_titleSort)
        return;
    const QString f = fieldAt(logical);
    if (f.isEmpty())
        return;
    // Repeated clicks on one title alternate between ascending and descending; a click on another
    // title starts with ascending again.
    const Qt::SortOrder order = logical == m_sortColumn && m_sortOrder == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    sortByField(f, order);
}

void DataGrid::fetchRest()
{
    db::DataSet *ds = dataSet();
    if (!ds || !ds->isOpen() || ds->allFetched())
        return;
    // One pass for the rest: the view and the footer hear of the new rows once.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // A fetch that brings no rows ends the loop even if the dataset does not yet report that
        // it is complete, so it cannot spin forever.
        while (!ds->allFetched() && ds->fetchMore(std::numeric_limits<int>::max()) > 0) {
        }
    } catch (...) {
        // Override cursors are kept on a stack, so the one pushed above is popped on this path
        // too; otherwise the wait cursor would stay after a failed fetch.
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    QGuiApplication::restoreOverrideCursor();
}

namespace {

// Positions 0..n-1 ordered by their keys: empty keys first, equal keys in record order.
template <typename Key>
std::vector<int> orderBy(const std::vector<std::optional<Key>> &keys, Qt::SortOrder order)
{
    // The result lists records by screen position, the form setOrder expects.
    std::vector<int> idx(keys.size());
    for (size_t i = 0; i < idx.size(); ++i)
        idx[i] = int(i);
    auto less = [&keys](int a, int b) {
        const auto &ka = keys[size_t(a)];
        const auto &kb = keys[size_t(b)];
        // An empty key comes before a filled one, and two empty keys count as equal. Returning
        // true for such a pair would break the strict ordering std::stable_sort requires.
        if (!ka || !kb)
            return !ka && kb;
        return *ka < *kb;
    };
    // Keys {5, empty, 3, 5} give 1, 2, 0, 3 ascending and 0, 3, 2, 1 descending, so empties end up
    // last there. Swapping the arguments, rather than reversing the ascending result, keeps the
    // two fives in record order.
    if (order == Qt::AscendingOrder)
        std::stable_sort(idx.begin(), idx.end(), less);
    else
        std::stable_sort(idx.begin(), idx.end(), [&less](int a, int b) { return less(b, a); });
    return idx;
}

} // namespace

void DataGrid::sortByField(const QString &field, Qt::SortOrder order)
{
    db::DataSet *ds = dataSet();
    const int column = columnOf(field);
    if (!ds || !ds->isOpen() || column < 0)
        return;
    // Loads the remaining records before the row count is read; rows arriving after the sort would
    // be shown below it, out of order.
    fetchRest();
    const int f = m_model->fieldOfColumn(column);
    const int n = m_model->rowCount();
    std::vector<int> sorted;
    // Keys are read once per row; comparing them is then cheap.
    switch (ds->fieldDef(f).type) {
    case db::FieldType::Integer:
    case db::FieldType::Decimal: {
        // Whole and decimal numbers are compared as Decimal4 and not through double, which cannot
        // hold many decimal fractions exactly. Null values leave their key empty.
        std::vector<std::optional<db::Decimal4>> keys(static_cast<size_t>(n));
        for (int r = 0; r < n; ++r)
            if (const db::Value v = ds->value(r, f); !v.isNull())
                keys[size_t(r)] = v.tryDecimal();
        sorted = orderBy(keys, order);
        break;
    }
    case db::FieldType::Double:
    case db::FieldType::Boolean:
    case db::FieldType::Date:
    case db::FieldType::Time:
    case db::FieldType::DateTime: {
        std::vector<std::optional<double>> keys(static_cast<size_t>(n));
        for (int r = 0; r < n; ++r) {
            const db::Value v = ds->value(r, f);
            if (v.isNull())
                continue;
            // Goes by the type of the value itself, not that of the field. Dates become day
            // numbers and times milliseconds, so one second past midnight is 1000, and false sorts
            // before true; double holds whole numbers of this size exactly.
            switch (v.type()) {
            case db::FieldType::Date: keys[size_t(r)] = double(v.asDate().toJulianDay()); break;
            case db::FieldType::Time: keys[size_t(r)] = double(v.asTime().msecsSinceStartOfDay()); break;
            case db::FieldType::DateTime: keys[size_t(r)] = double(v.asDateTime().toMSecsSinceEpoch()); break;
            case db::FieldType::Boolean: keys[size_t(r)] = v.asBool() ? 1.0 : 0.0; break;
            default: keys[size_t(r)] = v.asDouble(); break;
            }
        }
        sorted = orderBy(keys, order);
        break;
    }
    default: {
        // Chinese collation puts names in pinyin order, as the operators read them.
        QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<std::optional<QCollatorSortKey>> keys(static_cast<size_t>(n));
        for (int r = 0; r < n; ++r)
            if (const db::Value v = ds->value(r, f); !v.isNull())
                keys[size_t(r)] = collator.sortKey(v.asString());
        sorted = orderBy(keys, order);
        break;
    }
    }
    // Only the mapping changes. The dataset keeps its records where they are, and the selected
    // records stay selected on their new screen rows.
    m_model->setOrder(std::move(sorted));
    m_sortColumn = column;
    m_sortOrder = order;
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(column, order);
    // The marker is drawn by screen row, and the current record has probably moved to another one.
    if (m_indicatorOn)
        verticalHeader()->viewport()->update();
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void DataGrid::clearSort()
{
    if (m_model->sorted())
        m_model->setOrder({});
    m_sortColumn = -1;
    horizontalHeader()->setSortIndicatorShown(false);
    if (m_indicatorOn)
        verticalHeader()->viewport()->update();
}

// ---- Find ------------------------------------------------------------------------------------

bool DataGrid::findNext(const QString &text, const QString &field, bool wholeMatch)
{
    const QString needle = text.trimmed();
    db::DataSet *ds = dataSet();
    if (needle.isEmpty() || !ds || !ds->isOpen())
        return false;
    // A blank field means the visible columns without check boxes. A named one is searched even
    // while hidden, and an unknown one leaves the list empty, so nothing is found.
    QList<int> columns;
    if (field.trimmed().isEmpty()) {
        QHeaderView *h = horizontalHeader();
        for (int v = 0; v < h->count(); ++v)
            if (!h->isSectionHidden(h->logicalIndex(v)) && !isCheckColumn(h->logicalIndex(v)))
                columns << h->logicalIndex(v);
    } else if (const int c = columnOf(field); c >= 0) {
        columns << c;
    }
    if (columns.isEmpty())
        return false;
    auto matches = [&](int viewRow) {
        for (int c : std::as_const(columns)) {
            // Compares the text as the grid displays it, format included, so the user finds what
            // is on screen rather than the stored value.
            const QString shown = m_model->index(viewRow, c).data().toString().trimmed();
            if (wholeMatch ? shown.compare(needle, Qt::CaseInsensitive) == 0
                           : shown.contains(needle, Qt::CaseInsensitive))
                return true;
        }
        return false;
    };
    auto go = [this](int viewRow) {
        setCurrentRow(m_model->recordOf(viewRow));
        scrollTo(currentIndex());
        return true;
    };
    // The search starts below the current row, wraps round at the end and tries the current row
    // last. With 5 rows and row 2 current the sequence is 3, 4, 0, 1, 2, so repeated calls step
    // from hit to hit.
    const int start = currentIndex().isValid() ? currentIndex().row() : -1;
    int n = m_model->rowCount();
    for (int v = start + 1; v < n; ++v)
        if (matches(v))
            return go(v);
    // Rows still on the server come below the loaded ones.
    if (!ds->allFetched()) {
        // Done only when the loaded rows below have no match, which spares the fetch when the hit
        // is near. New rows take positions from n on, even under a sort, so the second loop need
        // not go back over earlier ones.
        fetchRest();
        const int more = m_model->rowCount();
        for (int v = std::max(n, start + 1); v < more; ++v)
            if (matches(v))
                return go(v);
        n = more;
    }
    // Without a current row start is -1 and this loop does nothing, since the loop from row 0 has
    // already covered the rows.
    for (int v = 0; v <= start && v < n; ++v)
        if (matches(v))
            return go(v);
    return false;
}

void DataGrid::showFindDialog()
{
    GridFindDialog dlg(this);
    dlg.exec();
}

GridFindDialog::GridFindDialog(DataGrid *grid) : QDialog(grid), m_grid(grid)
{
    setObjectName(QStringLiteral("frmGridFind"));
    setWindowTitle(QStringLiteral("查找"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    // The last text, field and match mode are kept in the grid, because the dialog lives just for
    // one call of showFindDialog.
    edtFindText = new QLineEdit(grid->m_findText, this);
    edtFindText->setObjectName(QStringLiteral("edtFindText"));
    cbbFindField = new QComboBox(this);
    cbbFindField->setObjectName(QStringLiteral("cbbFindField"));
    // Carries an empty string as its data, which DataGrid::findNext takes as a search over the
    // visible columns. It stays selected when the remembered field is not in the list below.
    cbbFindField->addItem(QStringLiteral("所有列"), QString());
    for (const QString &f : grid->visibleFields()) {
        if (grid->isCheckBoxField(f))
            continue;
        cbbFindField->addItem(grid->columnTitle(f), f);
        if (f.compare(grid->m_findField, Qt::CaseInsensitive) == 0)
            cbbFindField->setCurrentIndex(cbbFindField->count() - 1);
    }
    rbPartial = new QRadioButton(QStringLiteral("部分匹配"), this);
    rbPartial->setObjectName(QStringLiteral("rbPartial"));
    rbWhole = new QRadioButton(QStringLiteral("整体匹配"), this);
    rbWhole->setObjectName(QStringLiteral("rbWhole"));
    (grid->m_findWhole ? rbWhole : rbPartial)->setChecked(true);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    QPalette red = lblStatus->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblStatus->setPalette(red);
    btnFindNext = new QPushButton(QStringLiteral("查找下一个(&F)"), this);
    btnFindNext->setObjectName(QStringLiteral("btnFindNext"));
    btnFindNext->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Otherwise the close button would become the default one while it has the focus, and Enter
    // would close the dialog there.
    btnClose->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("查找内容："), edtFindText);
    form->addRow(QStringLiteral("查找范围："), cbbFindField);
    auto *match = new QHBoxLayout;
    match->addWidget(rbPartial);
    match->addWidget(rbWhole);
    match->addStretch(1);
    form->addRow(QStringLiteral("匹配方式："), match);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(btnFindNext);
    buttons->addWidget(btnClose);
    buttons->addStretch(1);
    auto *top = new QHBoxLayout;
    top->addLayout(form, 1);
    top->addLayout(buttons);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(lblStatus);
    edtFindText->setMinimumWidth(200);
    edtFindText->selectAll();
    edtFindText->setFocus();

    connect(btnFindNext, &QPushButton::clicked, this, [this] { findNext(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

bool GridFindDialog::findNext()
{
    const QString text = edtFindText->text();
    // Remembered before the text is checked or searched, so the next dialog opens with the last
    // input even if nothing was found.
    m_grid->m_findText = text;
    m_grid->m_findField = cbbFindField->currentData().toString();
    m_grid->m_findWhole = rbWhole->isChecked();
    if (text.trimmed().isEmpty()) {
        lblStatus->setText(QStringLiteral("请输入要查找的内容。"));
        edtFindText->setFocus();
        return false;
    }
    const bool found = m_grid->findNext(text, m_grid->m_findField, m_grid->m_findWhole);
    lblStatus->setText(found ? QString() : QStringLiteral("没有找到“%1”。").arg(text.trimmed()));
    return found;
}

// ---- Check boxes and row indicator -----------------------------------------------------------

void DataGrid::markField(QSet<QString> &fields, const QString &field, bool on)
{
    // Stored by key(), the form in which the lookups in isCheckColumn and GridModel::data ask for
    // it. The field need not exist yet.
    if (on)
        fields.insert(key(field));
    else
        fields.remove(key(field));
    viewport()->update();
}

void DataGrid::setCheckBoxField(const QString &field, bool on)
{
    markField(m_checkFields, field, on);
}

void DataGrid::setFigureField(const QString &field, bool on)
{
    markField(m_figureFields, field, on);
}

bool DataGrid::isCheckBoxField(const QString &field) const
{
    // The second test answers for a marked field that the current dataset has no column for.
    return isCheckColumn(columnOf(field)) || m_checkFields.contains(key(field));
}

bool DataGrid::isCheckColumn(int column) const
{
    const int f = m_model->fieldOfColumn(column);
    db::DataSet *ds = dataSet();
    if (f < 0 || !ds)
        return false;
    const db::FieldDef &d = ds->fieldDef(f);
    // A Boolean field is a check column by its type alone, so setCheckBoxField with false does not
    // turn its box into text.
    return d.type == db::FieldType::Boolean || m_checkFields.contains(key(d.name));
}

void DataGrid::setRowIndicator(bool on)
{
    if (on == m_indicatorOn)
        return;
    m_indicatorOn = on;
    // Read before the swap, because setVerticalHeader replaces the old header. The new one would
    // start with its own default height, and the rows and the footer both take theirs from it.
    const int rowHeight = verticalHeader()->defaultSectionSize();
    if (on) {
        auto *h = new Indicator(this);
        h->setDefaultSectionSize(rowHeight);
        h->setSectionResizeMode(QHeaderView::Fixed);
        setVerticalHeader(h);
        h->show();
    } else {
        auto *h = new QHeaderView(Qt::Vertical, this);
        h->setDefaultSectionSize(rowHeight);
        setVerticalHeader(h);
        h->hide();
    }
    // The new header has a different width or is hidden, so the viewport's margins and the
    // footer's place have to be worked out again.
    updateGeometries();
}

} // namespace ui
