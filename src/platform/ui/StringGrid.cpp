/*
 * Shows and edits a table of text and decimal cells whose row 0 is the header, with its titles
 * kept apart from the lines. Model stores the lines and turns grid rows into model rows; Delegate
 * draws the cells and runs the in-cell editor; StringGrid holds the column settings and moves the
 * cursor. Typed text goes from the editor through setModelData into setCell, which parses it for
 * number columns and tells the view. Enter commits first and then moves. Column widths come from
 * the width asked, the title and, if switched on, a delayed fit to the texts.
 */
#include "StringGrid.h"

#include "CellToolTip.h"
#include "NumberKeys.h"
#include "platform/keys/CellTyping.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>

namespace ui {

namespace {

// At most one of the two is filled: setCell and setNumber clear the other. Readers test num first
// and take text only when it is empty.
struct Cell
{
    QString text;                       // text cells, and typed text that is not a number
    std::optional<db::Decimal4> num;    // number cells
};

const QColor kOddRow(0xF5, 0xF5, 0xF5);
const QColor kFrame(0xD7, 0xD7, 0xD7);
// Title padding: the header style's 6 pixels at the left, as much at the right, and its frame.
constexpr int kTitlePadding = 14;

// Each cell draws its frame on its own last pixel column and row (the cell above and the one to
// the left draw the other two sides): the inside is the rest.
QRect inside(const QRect &cell)
{
    // A cell 100 by 25 pixels leaves 99 by 24, without the right and bottom lines.
    return cell.adjusted(0, 0, -1, -1);
}

bool isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// ---- Model: line rows 1.. are model rows 0..; row 0 is the header ---------------------------

class StringGrid::Model : public QAbstractTableModel
{
public:
    explicit Model(StringGrid *grid) : QAbstractTableModel(grid), m_grid(grid) {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A table is flat: asked for the children of a cell, it must answer none.
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_grid->m_cols.size());
    }

    QVariant data(const QModelIndex &idx, int role) const override
    {
        if (!idx.isValid())
            return {};
        // Grid row 1 is model row 0, so each step from the model to the grid adds one and each
        // step back takes one off.
        const int c = idx.column(), r = idx.row() + 1;
        switch (role) {
        case Qt::DisplayRole:
            return m_grid->cell(c, r);
        case Qt::EditRole:
            // The editor gets the exact value, while DisplayRole above gets it through the
            // column's mask.
            return m_grid->editText(c, r);
        case Qt::TextAlignmentRole:
            if (m_grid->isNumberColumn(c))
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
        }
    }

    bool setData(const QModelIndex &idx, const QVariant &value, int role) override
    {
        if (!idx.isValid() || role != Qt::EditRole)
            return false;
        m_grid->setCell(idx.column(), idx.row() + 1, value.toString());
        return true;
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
            && section < int(m_grid->m_cols.size()))
            return m_grid->m_cols[size_t(section)].title;
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex &idx) const override
    {
        if (!idx.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Worked out each time the view asks, so switching the grid or a column to editable needs
        // no signal from the model.
        if (m_grid->m_editing && m_grid->columnEditable(idx.column()))
            f |= Qt::ItemIsEditable;
        return f;
    }

    void resizeRows(int n)
    {
        // Rows are added or cut at the end only. From 4 lines to 6, model rows 4 to 5 are
        // announced as inserted; from 6 to 4, the same two as removed. The begin call must come
        // before the vector changes and the end call after it, or the view's indexes no longer
        // match the lines.
        n = std::max(n, 0);
        const int cur = int(m_rows.size());
        if (n > cur) {
            beginInsertRows({}, cur, n - 1);
            m_rows.resize(size_t(n), std::vector<Cell>(m_grid->m_cols.size()));
            endInsertRows();
        } else if (n < cur) {
            beginRemoveRows({}, n, cur - 1);
            m_rows.resize(size_t(n));
            endRemoveRows();
        }
    }

    void resizeCols(int n)
    {
        // The caller has already given m_cols its new size, and columnCount reads that. Every line
        // must get the same width here, because at() does not check its column. A reset also makes
        // the view drop its current cell and selection.
        beginResetModel();
        for (auto &r : m_rows)
            r.resize(size_t(n));
        endResetModel();
    }

    void removeLine(int modelRow)
    {
        beginRemoveRows({}, modelRow, modelRow);
        m_rows.erase(m_rows.begin() + modelRow);
        endRemoveRows();
    }

    // Takes a grid row, from 1 up, and checks nothing: callers go through validCell or loop within
    // the counts. The reference does not outlive a change in the number of rows or columns.
    Cell &at(int col, int row) { return m_rows[size_t(row - 1)][size_t(col)]; }
    const Cell &at(int col, int row) const { return m_rows[size_t(row - 1)][size_t(col)]; }
    void changed(int col, int row)
    {
        const QModelIndex i = index(row - 1, col);
        emit dataChanged(i, i);
    }
    void changedRow(int row)
    {
        emit dataChanged(index(row - 1, 0), index(row - 1, columnCount() - 1));
    }
    void allChanged()
    {
        // Without lines there is no first or last cell to name in the signal.
        if (!m_rows.empty())
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
    void titlesChanged() { emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1); }

private:
    StringGrid *m_grid;
    std::vector<std::vector<Cell>> m_rows;
};

// ---- Keys moving the cursor ------------------------------------------------------------------

// While a key is handled by the grid or its editor: a cell made current meanwhile is made so by a key.
class StringGrid::KeyMove
{
public:
    // A count and not a flag, so that when one key's handling runs inside another's, the end of
    // the inner one does not clear the outer. currentChanged reads it.
    explicit KeyMove(StringGrid &grid) : m_grid(grid) { ++m_grid.m_keyDepth; }
    ~KeyMove() { --m_grid.m_keyDepth; }
    KeyMove(const KeyMove &) = delete;
    KeyMove &operator=(const KeyMove &) = delete;

private:
    StringGrid &m_grid;
};

// ---- Delegate: the in-cell editor and the drawing --------------------------------------------

class StringGrid::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(StringGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &idx) const override
    {
        auto *ed = new QLineEdit(parent);
        ed->setFrame(false);
        // The same left and right margin as the cell's text, nothing above or below.
        setMargins(ed, m_grid->coveredWidth(idx.column(), idx.row() + 1));
        ed->setContentsMargins(0, 0, 0, 0);
        // The view owns the editor and deletes it; the QPointer turns null by itself then. It is
        // mutable because createEditor is const.
        m_editor = ed;
        if (m_grid->isNumberColumn(idx.column())) {
            FilterNumberKeys(ed);
            ed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        return ed;
    }

    void setEditorData(QWidget *editor, const QModelIndex &idx) const override
    {
        auto *ed = static_cast<QLineEdit *>(editor);
        // The view calls this again when the program writes the cell of an open editor: one still
        // as it opened shows the new content as a click shows it, chosen whole, so keys replace it.
        const QVariant initial = ed->property("lzInitial");
        // On the first call the property is not set yet, so this is false and the choosing of the
        // text is left to the view.
        const bool asOpened = initial.isValid() && ed->text() == initial.toString();
        const QString t = m_grid->editText(idx.column(), idx.row() + 1);
        ed->setText(t);
        // The text the editor starts from; setModelData compares with it to tell whether the
        // operator changed anything.
        ed->setProperty("lzInitial", t);
        if (asOpened)
            ed->selectAll();
    }

    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &idx) const override
    {
        auto *ed = static_cast<QLineEdit *>(editor);
        // An editor left as it opened changes nothing: the exact value stays.
        if (ed->text() == ed->property("lzInitial").toString())
            return;
        // The new starting text is noted before the cell is written. A second commit of the same
        // text then does nothing, and when setCell's change signal brings the view back to
        // setEditorData, the editor counts as unchanged.
        ed->setProperty("lzInitial", ed->text());
        m_grid->setCell(idx.column(), idx.row() + 1, ed->text());
        // Sent after the cell is written, so a listener reads the new value. Only an edit in the
        // cell sends it; a setCell by the program does not.
        emit m_grid->cellEdited(idx.column(), idx.row() + 1);
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &opt,
                              const QModelIndex &) const override
    {
        // Exactly inside the cell's frame lines, the text where the cell shows it.
        editor->setGeometry(inside(opt.rect));
    }

    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        auto *ed = qobject_cast<QLineEdit *>(obj);
        if (ed && ev->type() == QEvent::KeyPress) {
            // Tab and Enter in the editor move the cursor by keys.
            const KeyMove byKey(*m_grid);
            // Enter is used up here, so the base delegate does not also commit and close the
            // editor in its own way; handleEnter does both.
            if (isEnterKey(static_cast<QKeyEvent *>(ev)->key())) {
                m_grid->handleEnter();
                return true;
            }
            return QStyledItemDelegate::eventFilter(obj, ev);
        }
        // Gives the same signal as the grid's own key release, for keys let go while the editor
        // has the focus.
        if (ed && ev->type() == QEvent::KeyRelease)
            emit m_grid->keyReleased(static_cast<QKeyEvent *>(ev)->key());
        return QStyledItemDelegate::eventFilter(obj, ev);
    }

    // The option a cell's text is drawn with: its text a little inside the frame, left of a
    // button over the cell.
    QStyleOptionViewItem textOption(const QStyleOptionViewItem &option, const QModelIndex &idx) const
    {
        // Drawing, tooltip and cutText all use this option, so they agree on where a text is cut.
        // With a button of 20 pixels over it, a cell 100 wide leaves 100 - 2 - 22 = 76 for its
        // text.
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, idx);
        opt.rect.adjust(2, 0, -2 - m_grid->coveredWidth(idx.column(), idx.row() + 1), 0);
        return opt;
    }

    // The editor's text margins: those of the cell's text, and room for a button over the cell.
    static void setMargins(QLineEdit *ed, int covered) { ed->setTextMargins(1, 0, 1 + covered, 0); }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &idx) const override
    {
        const int row = idx.row() + 1;
        // The order matters: the row colour fills the whole cell, the text goes over it, and the
        // frame comes last so that nothing covers it. Row 1 is grey, row 2 white.
        p->fillRect(option.rect, (row % 2) ? kOddRow : QColor(Qt::white));
        QStyleOptionViewItem opt = textOption(option, idx);
        opt.palette.setColor(QPalette::Text, Qt::black);
        // The row colour is already there; a brush here would paint over it inside the narrower
        // text area.
        opt.backgroundBrush = Qt::NoBrush;
        QStyledItemDelegate::paint(p, opt, idx);
        p->save();
        p->setPen(kFrame);
        const QRect r = option.rect;
        p->drawLine(r.topRight(), r.bottomRight());
        p->drawLine(r.bottomLeft(), r.bottomRight());
        p->restore();
    }

    // A cell whose column cuts its text shows the whole text as its tooltip.
    bool helpEvent(QHelpEvent *e, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &idx) override
    {
        if (!e || !view || e->type() != QEvent::ToolTip || !idx.isValid())
            return QStyledItemDelegate::helpEvent(e, view, option, idx);
        return ShowCutCellToolTip(e, view, textOption(option, idx));
    }

    mutable QPointer<QLineEdit> m_editor;   // the open in-cell editor

private:
    StringGrid *m_grid;
};

// ---- StringGrid ------------------------------------------------------------------------------

StringGrid::StringGrid(QWidget *parent)
    : QTableView(parent), m_model(nullptr), m_delegate(nullptr)
{
    m_masks[int(CellKind::Price)] = QStringLiteral("0.00");
    m_masks[int(CellKind::Count)] = QStringLiteral("0.00");
    m_masks[int(CellKind::Money)] = QStringLiteral("0.00");
    m_masks[int(CellKind::Factor)] = QStringLiteral("0.####");
    // Model and delegate must be in place before setColCount and setRowCount at the end, which
    // work through the model.
    m_model = new Model(this);
    m_delegate = new Delegate(this);
    setModel(m_model);
    setItemDelegate(m_delegate);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(25);
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setStyleSheet(QStringLiteral(
        "QHeaderView::section { background-color: #DAECF9; color: black; padding-left: 6px;"
        " border: 1px solid #D7D7D7; }"));
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // CurrentChanged opens the editor as soon as an editable cell becomes current, by key, click
    // or program; goTo allows for that.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked
                    | QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    setTabKeyNavigation(true);
    keys::OpenCellsOnTyping(this);
    fitHeader();
    setColCount(5);
    // Five rows with the header, so four lines.
    setRowCount(5);
}

void StringGrid::fitHeader()
{
    // At least the designed 30 pixels; more when the font needs it.
    const QFontMetrics fm(horizontalHeader()->font());
    // A font 16 pixels high needs 28 and gets 30; one 24 high gets 36.
    horizontalHeader()->setFixedHeight(std::max(30, fm.height() + 12));
}

void StringGrid::changeEvent(QEvent *e)
{
    QTableView::changeEvent(e);
    // Title widths are measured in the header's font, so the columns are sized again. Hidden ones
    // are left out: setColWidth sizes a column when it shows it again.
    if (e->type() == QEvent::FontChange) {
        fitHeader();
        for (int c = 0; c < colCount(); ++c)
            if (!isColumnHidden(c))
                applyWidth(c);
    }
}

int StringGrid::titleWidth(int col) const
{
    if (col < 0 || col >= colCount())
        return 0;
    const QString t = m_cols[size_t(col)].title.trimmed();
    // Without a title the width asked decides alone. A title 50 pixels wide asks for 64.
    if (t.isEmpty())
        return 0;
    return QFontMetrics(horizontalHeader()->font()).horizontalAdvance(t) + kTitlePadding;
}

void StringGrid::applyWidth(int col)
{
    // A stored width of 0 means none was asked, and the default is taken. With 40 asked and a
    // title needing 64 the column gets 64, but the stored 40 stays as it is.
    const int asked = m_cols[size_t(col)].width > 0 ? m_cols[size_t(col)].width : m_defaultWidth;
    // Tells the sectionResized handler that the program is resizing, not the operator.
    m_sizing = true;
    setColumnWidth(col, std::max(asked, titleWidth(col)));
    m_sizing = false;
    scheduleFit();
}

void StringGrid::setFitTextColumns(bool on)
{
    if (on == m_fitText)
        return;
    m_fitText = on;
    if (!on)
        return;
    // Any change of the cells may change what a column needs.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { scheduleFit(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { scheduleFit(); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { scheduleFit(); });
    // A column the operator drags keeps the width dragged to; the stretching last one is the
    // view's own.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int size) {
        // Without the m_sizing test, a fitted width would be stored as the width asked: a column
        // of 80 fitted to 120 would start the next fit from 120 and never go back.
        if (m_sizing || col <= 0 || col >= colCount() || col == lastShownColumn() || isColumnHidden(col))
            return;
        m_cols[size_t(col)].width = size;
    });
    scheduleFit();
}

int StringGrid::lastShownColumn() const
{
    for (int c = colCount() - 1; c >= 0; --c)
        if (!isColumnHidden(c))
            return c;
    // With every column hidden, -1 matches no column in the comparisons.
    return -1;
}

void StringGrid::scheduleFit()
{
    if (!m_fitText || m_fitPending)
        return;
    // Many changes in a row end in one fit: the first queues it, the rest find it pending. It runs
    // from the event loop, after the code now changing cells has returned, and is dropped if the
    // grid is destroyed first.
    m_fitPending = true;
    QMetaObject::invokeMethod(this, [this] { fitTextColumns(); }, Qt::QueuedConnection);
}

void StringGrid::fitTextColumns()
{
    // Cleared first, so that a change made during the fit can queue the next. The fit may also
    // have been switched off while this call waited, hence the test after it.
    m_fitPending = false;
    if (!m_fitText)
        return;
    const int last = lastShownColumn();
    const QFontMetrics fm(font());
    std::vector<int> base(m_cols.size(), 0), need(m_cols.size(), 0);
    int used = 0, wanted = 0;
    for (int c = 0; c < colCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        const Column &k = m_cols[size_t(c)];
        // The last column stretches over what is left; it is counted at its first width only (its
        // width asked may be a stretched width kept from an earlier session).
        const int asked = c == last && k.design > 0 ? k.design : k.width > 0 ? k.width : m_defaultWidth;
        base[size_t(c)] = std::max(asked, titleWidth(c));
        used += base[size_t(c)];
        // These columns count towards the room used but never grow: the line numbers, the
        // stretching column and the number columns.
        if (c == 0 || c == last || isNumberColumn(c))
            continue;
        int widest = 0;
        for (int r = 1; r < rowCount(); ++r) {
            const QString &t = m_model->at(c, r).text;
            if (!t.isEmpty())
                widest = std::max(widest, fm.horizontalAdvance(t.trimmed()) + kTitlePadding);
        }
        // What the widest text needs beyond the base width; 0 when it fits already.
        need[size_t(c)] = std::max(0, widest - base[size_t(c)]);
        wanted += need[size_t(c)];
    }
    // What the columns may take beyond the widths asked: the room the view leaves over them.
    const int room = std::max(0, viewport()->width() - used);
    m_sizing = true;
    for (int c = 0; c < colCount(); ++c) {
        if (isColumnHidden(c) || c == last)
            continue;
        // If the room is enough, each column gets all it needs, otherwise a share in proportion.
        // With room 100 and needs of 150 and 50, wanted is 200 and they get 75 and 25. The product
        // is taken in 64 bits so it cannot overflow, and wanted is above 0 whenever the division
        // is reached, because room is never negative.
        const int extra = wanted <= room ? need[size_t(c)] : int(qint64(need[size_t(c)]) * room / wanted);
        // Starting from the base width also narrows a column again once its long text is gone. A
        // width already right is not set again.
        if (columnWidth(c) != base[size_t(c)] + extra)
            setColumnWidth(c, base[size_t(c)] + extra);
    }
    m_sizing = false;
}

void StringGrid::resizeEvent(QResizeEvent *e)
{
    QTableView::resizeEvent(e);
    // The room to share depends on the width of the viewport.
    scheduleFit();
}

void StringGrid::updateGeometries()
{
    QTableView::updateGeometries();
    // Tells whoever keeps a widget over a cell to ask cellRect for its place again.
    emit cellsMoved();
}

QRect StringGrid::cellRect(int col, int row, const QWidget *relativeTo) const
{
    // The result is empty for the header row, a cell outside the grid and a hidden column. A null
    // relativeTo means viewport coordinates.
    if (!validCell(col, row) || isColumnHidden(col))
        return {};
    QRect r = inside(visualRect(m_model->index(row - 1, col)));
    if (r.isEmpty())
        return {};
    if (relativeTo && relativeTo != viewport()) {
        // mapTo works only towards an ancestor; for any other widget the point goes through screen
        // coordinates.
        const QPoint at = relativeTo->isAncestorOf(viewport())
                              ? viewport()->mapTo(relativeTo, r.topLeft())
                              : relativeTo->mapFromGlobal(viewport()->mapToGlobal(r.topLeft()));
        r.moveTopLeft(at);
    }
    return r;
}

StringGrid::~StringGrid() = default;

int StringGrid::colCount() const
{
    return int(m_cols.size());
}

void StringGrid::setColCount(int cols)
{
    // One column always stays. m_cols is resized before the model, which reads its column count
    // from there, and widths are set last, when the header has the new sections. Columns already
    // there keep their widths.
    cols = std::max(cols, 1);
    const int old = colCount();
    m_cols.resize(size_t(cols));
    m_model->resizeCols(cols);
    for (int c = old; c < cols; ++c)
        applyWidth(c);
}

int StringGrid::rowCount() const
{
    return m_model->rowCount() + 1;
}

void StringGrid::setRowCount(int rows)
{
    // The count includes the header: 5 gives 4 lines, and 1 or less leaves the header alone.
    m_model->resizeRows(std::max(rows, 1) - 1);
}

void StringGrid::appendRow()
{
    m_model->resizeRows(m_model->rowCount() + 1);
}

void StringGrid::deleteRow(int row)
{
    // The header cannot be deleted. The lines below move up with their old numbers in column 0;
    // numberRows gives them new ones.
    if (row < 1 || row >= rowCount())
        return;
    m_model->removeLine(row - 1);
}

void StringGrid::setColumnKind(int col, CellKind kind)
{
    if (col < 0 || col >= colCount())
        return;
    // Only the kind is stored. Cells already filled are not read again, so the kind should be set
    // before the contents.
    m_cols[size_t(col)].kind = kind;
}

CellKind StringGrid::columnKind(int col) const
{
    if (col < 0 || col >= colCount())
        return CellKind::Text;
    return m_cols[size_t(col)].kind;
}

void StringGrid::setColumnEditable(int col, bool on)
{
    // Column 0 can never be made editable: numberRows writes the line numbers there.
    if (col <= 0 || col >= colCount())
        return;
    m_cols[size_t(col)].editable = on;
}

bool StringGrid::columnEditable(int col) const
{
    return col > 0 && col < colCount() && m_cols[size_t(col)].editable;
}

void StringGrid::setColWidth(int col, int width)
{
    if (col < 0 || col >= colCount())
        return;
    // A negative width hides the column, and colWidth answers -1 for a hidden one.
    if (width < 0) {
        setColumnHidden(col, true);
        return;
    }
    // Shown before the width is stored: showing resizes the section, and the sectionResized
    // handler could otherwise write the old width over the new one.
    setColumnHidden(col, false);
    m_cols[size_t(col)].width = width;
    // The first width given stays as the design width; later calls do not change it. The fit
    // counts the last column at this width.
    if (m_cols[size_t(col)].design == 0)
        m_cols[size_t(col)].design = width;
    applyWidth(col);
}

int StringGrid::colWidth(int col) const
{
    if (col < 0 || col >= colCount())
        return -1;
    return isColumnHidden(col) ? -1 : columnWidth(col);
}

void StringGrid::setDefaultColWidth(int width)
{
    m_defaultWidth = width;
    for (int c = 0; c < colCount(); ++c) {
        // Forgets the widths asked, so that applyWidth falls back to the default. The design width
        // stays.
        m_cols[size_t(c)].width = 0;
        if (!isColumnHidden(c))
            applyWidth(c);
    }
}

void StringGrid::setMask(CellKind kind, const QString &mask)
{
    // The masks of these two kinds are fixed. A new mask changes only what cells show, not their
    // values, so a redraw is enough.
    if (kind == CellKind::Text || kind == CellKind::Factor)
        return;
    m_masks[int(kind)] = mask;
    m_model->allChanged();
}

QString StringGrid::mask(CellKind kind) const
{
    return m_masks[int(kind)];
}

void StringGrid::setEditingEnabled(bool on)
{
    // An open editor is committed before editing goes off, so what was typed so far is kept.
    if (!on && state() == QAbstractItemView::EditingState)
        commitEditor();
    m_editing = on;
}

bool StringGrid::validCell(int col, int row) const
{
    return col >= 0 && col < colCount() && row >= 1 && row < rowCount();
}

QString StringGrid::cell(int col, int row) const
{
    if (row == 0)
        return col >= 0 && col < colCount() ? m_cols[size_t(col)].title : QString();
    if (!validCell(col, row))
        return {};
    const Cell &c = m_model->at(col, row);
    // Only a parsed number goes through the mask; typed text that is no number is shown as it
    // stands.
    if (c.num)
        return c.num->format(m_masks[int(columnKind(col))]);
    return c.text;
}

void StringGrid::setCell(int col, int row, const QString &text)
{
    if (row == 0) {
        if (col >= 0 && col < colCount()) {
            m_cols[size_t(col)].title = text;
            m_model->titlesChanged();
            // A longer title widens its column (never narrows one).
            if (!isColumnHidden(col) && columnWidth(col) < titleWidth(col))
                applyWidth(col);
        }
        return;
    }
    if (!validCell(col, row))
        return;
    Cell &c = m_model->at(col, row);
    // Both parts are emptied first, so the cell never holds an old number beside a new text. Blank
    // text leaves a number cell without a number, not with 0.
    c.num.reset();
    c.text.clear();
    if (isNumberColumn(col) && !text.trimmed().isEmpty()) {
        // Typed text: a fifth decimal is kept as typed text, never rounded into the number.
        c.num = db::Decimal4::parseTyped(text);
        if (!c.num)
            c.text = text;
    } else {
        c.text = text;
    }
    // Sent last, because the view reads the cell again at once.
    m_model->changed(col, row);
}

std::optional<db::Decimal4> StringGrid::number(int col, int row) const
{
    if (!validCell(col, row))
        return std::nullopt;
    const Cell &c = m_model->at(col, row);
    if (c.num)
        return c.num;
    // Text is parsed when asked, so a text column holding a number gives it too; blank text and
    // text that does not parse give none.
    if (c.text.trimmed().isEmpty())
        return std::nullopt;
    return db::Decimal4::parseTyped(c.text);
}

void StringGrid::setNumber(int col, int row, db::Decimal4 value)
{
    if (!validCell(col, row))
        return;
    Cell &c = m_model->at(col, row);
    if (isNumberColumn(col)) {
        c.num = value;
        c.text.clear();
    } else {
        c.num.reset();
        // A text column keeps the number as plain text, without a mask.
        c.text = value.toString();
    }
    m_model->changed(col, row);
}

QString StringGrid::cutText(int col, int row) const
{
    if (!validCell(col, row) || isColumnHidden(col))
        return {};
    const QModelIndex i = m_model->index(row - 1, col);
    QStyleOptionViewItem opt;
    initViewItemOption(&opt);
    // Sets up the option as for drawing this cell, so the answer agrees with what is on the
    // screen.
    opt.rect = visualRect(i);
    return CutCellText(m_delegate->textOption(opt, i));
}

QString StringGrid::editText(int col, int row) const
{
    if (!validCell(col, row))
        return cell(col, row);
    const Cell &c = m_model->at(col, row);
    return c.num ? c.num->toString() : c.text;
}

void StringGrid::clearCell(int col, int row)
{
    if (!validCell(col, row))
        return;
    m_model->at(col, row) = Cell();
    m_model->changed(col, row);
}

void StringGrid::clearLines()
{
    // The editor is closed, not committed, so its text does not come back into the emptied cell.
    if (state() == QAbstractItemView::EditingState)
        closePersistentEditor(currentIndex());
    for (int r = 1; r < rowCount(); ++r)
        for (int c = 0; c < colCount(); ++c)
            m_model->at(c, r) = Cell();
    // The loop has emptied column 0 as well, so the numbers are written again from 1. The number
    // of rows stays.
    numberRows(1, 1);
    m_model->allChanged();
}

void StringGrid::numberRows(int fromRow, int firstNo)
{
    // numberRows(3, 3) in a grid of 5 rows writes 3 and 4 into rows 3 and 4. A fromRow below 1
    // starts at row 1, with firstNo unchanged.
    for (int r = std::max(fromRow, 1), n = firstNo; r < rowCount(); ++r, ++n) {
        Cell &c = m_model->at(0, r);
        c.num.reset();
        c.text = QString::number(n);
        m_model->changed(0, r);
    }
}

int StringGrid::lineNo(int row) const
{
    bool ok = false;
    const int n = cell(0, row).trimmed().toInt(&ok);
    // An empty cell, a row outside the grid and text that is no whole number all give 0.
    return ok ? n : 0;
}

int StringGrid::col() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : -1;
}

int StringGrid::row() const
{
    const QModelIndex i = currentIndex();
    // Without a current cell the row is 0 and col() is -1; handleEnter relies on the 0.
    return i.isValid() ? i.row() + 1 : 0;
}

void StringGrid::setCurrentCell(int col, int row)
{
    if (!validCell(col, row))
        return;
    goTo(col, row);
}

void StringGrid::goTo(int col, int row)
{
    const QModelIndex i = m_model->index(row - 1, col);
    setCurrentIndex(i);
    scrollTo(i);
    // Making the cell current may already have opened its editor, and then it is not opened twice.
    // If the cell was current before, nothing has opened it, and this call does.
    if (m_editing && columnEditable(col) && state() != QAbstractItemView::EditingState)
        edit(i);
}

void StringGrid::setEnterSequence(const QList<int> &cols, int wrapColumn)
{
    m_sequence = cols;
    m_wrapColumn = wrapColumn;
    // An empty list switches off the moves on Enter; the key still commits and sends its signal.
    m_enterMode = cols.isEmpty() ? EnterMode::None : EnterMode::Sequence;
}

void StringGrid::setCellCover(int col, int row, int width)
{
    // One cell at a time is covered; a new call replaces the last.
    m_coverCol = col;
    m_coverRow = row;
    m_coverWidth = std::max(width, 0);
    // An editor already open got its margins when it was made, so they are set again here.
    if (QLineEdit *ed = cellEditor())
        Delegate::setMargins(ed, coveredWidth(currentIndex().column(), currentIndex().row() + 1));
    viewport()->update();
}

int StringGrid::coveredWidth(int col, int row) const
{
    return col == m_coverCol && row == m_coverRow ? m_coverWidth : 0;
}

QLineEdit *StringGrid::cellEditor() const
{
    // A closed editor may live on until the view deletes it, so the pointer alone does not show
    // that one is open.
    return isEditing() ? m_delegate->m_editor.data() : nullptr;
}

void StringGrid::commitEditor()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    const QModelIndex i = currentIndex();
    QLineEdit *ed = m_delegate->m_editor;
    if (ed) {
        m_delegate->setModelData(ed, m_model, i);
        // NoHint keeps the view from moving on by itself. Once closed, the grid is out of its
        // editing state and goTo can open the next cell.
        closeEditor(ed, QAbstractItemDelegate::NoHint);
    }
}

void StringGrid::handleEnter()
{
    // Taken before the commit, whose cellEdited signal may lead a listener to move the cursor.
    const int c = col(), r = row();
    commitEditor();
    if (r < 1)
        return;
    bool pastEnd = false;
    switch (m_enterMode) {
    case EnterMode::None:
        break;
    case EnterMode::Sequence: {
        // With the sequence 2, 4, 5 and wrap column 2, Enter goes from column 4 to 5, from 5 to
        // column 2 of the next row, and from 5 in the last row past the end. In a column outside
        // the sequence the cursor stays.
        const qsizetype i = m_sequence.indexOf(c);
        if (i < 0)
            break;
        if (i + 1 < m_sequence.size())
            goTo(m_sequence[i + 1], r);
        else if (r + 1 < rowCount())
            goTo(m_wrapColumn, r + 1);
        else
            pastEnd = true;
        break;
    }
    case EnterMode::NextEditable: {
        auto usable = [this](int cc) { return columnEditable(cc) && !isColumnHidden(cc); };
        int next = -1;
        // Looks to the right in the same row first.
        for (int cc = c + 1; cc < colCount() && next < 0; ++cc)
            if (usable(cc))
                next = cc;
        if (next >= 0) {
            goTo(next, r);
            break;
        }
        // Nothing to the right: the first usable column from the left is taken in the next row.
        // That may be the present column, if it is the only one. With none at all the cursor
        // stays.
        for (int cc = 1; cc < colCount() && next < 0; ++cc)
            if (usable(cc))
                next = cc;
        if (next < 0)
            break;
        if (r + 1 < rowCount())
            goTo(next, r + 1);
        else
            pastEnd = true;
        break;
    }
    }
    // Exactly one of the two signals is sent. enterPressed names the cell Enter was pressed in,
    // not the one the cursor has reached.
    if (pastEnd)
        emit enterPastEnd();
    else
        emit enterPressed(c, r);
}

void StringGrid::keyPressEvent(QKeyEvent *e)
{
    // Lasts until the function returns, so moves by arrow keys in the base class count as made by
    // a key too.
    const KeyMove byKey(*this);
    if (isEnterKey(e->key())) {
        handleEnter();
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

void StringGrid::keyReleaseEvent(QKeyEvent *e)
{
    QTableView::keyReleaseEvent(e);
    emit keyReleased(e->key());
}

void StringGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    QTableView::mouseDoubleClickEvent(e);
    const QModelIndex i = currentIndex();
    if (i.isValid())
        emit cellDoubleClicked(i.column(), i.row() + 1);
}

void StringGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Set before the base call and the signal, so that whatever they set off can already read it.
    // A move by handleEnter counts as made by a key; a setCurrentCell outside any key handling
    // does not.
    m_currentByKey = m_keyDepth > 0;
    QTableView::currentChanged(current, previous);
    if (current.isValid())
        emit currentCellChanged(current.column(), current.row() + 1);
}

} // namespace ui
