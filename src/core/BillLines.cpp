#include "BillLines.h"

#include "BillEditorFrame.h"
#include "Common.h"
#include "Globals.h"
#include "MsgBox.h"
#include "Unit_strGridColSet.h"

#include "platform/ui/StringGrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVariant>

#include <stdexcept>
#include <utility>

namespace {

QString notANumber(int lineNo, const QString &title, const QString &text)
{
    return db::TypedNumberRefusal(QStringLiteral("第%1行【%2】的内容").arg(lineNo).arg(title), text);
}

} // namespace

BillLines::BillLines(BillEditorFrame &frame) : QObject(&frame), m_f(frame)
{
    ui::StringGrid *strGrid = m_f.strGrid;
    connect(m_f.mmDel, &QAction::triggered, this, &BillLines::mmDelClick);
    connect(m_f.mmAddRow, &QAction::triggered, this, &BillLines::mmAddRowClick);
    connect(m_f.N2, &QAction::triggered, this, &BillLines::N2Click);
    connect(m_f.mmClean, &QAction::triggered, this, &BillLines::mmCleanClick);
    connect(m_f.N3, &QAction::triggered, this, &BillLines::N3Click);
    connect(m_f.btnSelectSP, &QPushButton::clicked, this, &BillLines::btnSelectSPClick);
    connect(strGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { m_f.pMenu->popup(m_f.strGrid->viewport()->mapToGlobal(p)); });
    connect(strGrid, &ui::StringGrid::cellDoubleClicked, this, &BillLines::strGridDblClick);
    connect(strGrid, &ui::StringGrid::currentCellChanged, this, &BillLines::strGridSelectCell);
    connect(strGrid, &ui::StringGrid::enterPressed, this, &BillLines::strGridEnter);
    connect(strGrid, &ui::StringGrid::cellEdited, this, [this](int col, int row) {
        checkNumberCell(col, row);
        CellTyped(col, row);
        LinesEdited();
    });
    connect(strGrid, &ui::StringGrid::keyReleased, this, [this] { m_f.RecalcTotals(); });
    // A click on the current cell after its editor was closed (a scan, a pick) opens it again:
    // an editable cell is always entered where it is clicked. So the widget over it comes back
    // when it was hidden since (a choice made in its list, the lines replaced).
    connect(strGrid, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) {
        if (m_f.strGrid->isEditing() || !i.isValid())
            return;
        const int col = i.column(), row = i.row() + 1;
        if (col == m_f.strGrid->col() && row == m_f.strGrid->row() && widgetHidden())
            strGridSelectCell(col, row);
        m_f.strGrid->setCurrentCell(col, row);
    });
    // A button over a cell moves with it: whatever may move a cell places the buttons again.
    const auto follow = [this] { followCells(); };
    connect(strGrid->verticalScrollBar(), &QScrollBar::valueChanged, this, follow);
    connect(strGrid->horizontalScrollBar(), &QScrollBar::valueChanged, this, follow);
    for (QHeaderView *h : {strGrid->horizontalHeader(), strGrid->verticalHeader()}) {
        connect(h, &QHeaderView::sectionResized, this, follow);
        connect(h, &QHeaderView::sectionMoved, this, follow);
    }
    connect(strGrid, &ui::StringGrid::cellsMoved, this, follow);
    QAbstractItemModel *model = strGrid->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, follow);
    connect(model, &QAbstractItemModel::rowsRemoved, this, follow);
    connect(model, &QAbstractItemModel::modelReset, this, follow);
    connect(model, &QAbstractItemModel::layoutChanged, this, follow);
    strGrid->viewport()->installEventFilter(this);
}

BillLines::~BillLines() = default;

bool BillLines::eventFilter(QObject *watched, QEvent *event)
{
    // The view's own size and place (scroll bars coming and going, the header's height).
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && watched == m_f.strGrid->viewport())
        followCells();
    return QObject::eventFilter(watched, event);
}

bool BillLines::widgetShown(const CellWidget &c) const
{
    return c.widget && (c.outOfView || c.widget->isVisibleTo(&m_f));
}

bool BillLines::widgetHidden() const
{
    for (const CellWidget &c : m_cellWidgets)
        if (c.widget && !widgetShown(c))
            return true;
    return false;
}

const BillLines::CellWidget *BillLines::placed(const QWidget *w) const
{
    for (const CellWidget &c : m_cellWidgets)
        if (w && c.widget == w)
            return &c;
    return nullptr;
}

int BillLines::RowUnder(const QWidget *w, bool standing) const
{
    const CellWidget *c = placed(w);
    if (!c || !c->cell.isValid() || (standing && (c->outOfView || !widgetShown(*c))))
        return -1;
    return c->cell.row() + 1;
}

void BillLines::leaveRoomForButton()
{
    // The text ends where the button over the cell begins, in the editor and drawn alike, so no
    // digit hides under it.
    for (const CellWidget &c : m_cellWidgets)
        if (qobject_cast<QPushButton *>(c.widget) && c.cell.isValid() && widgetShown(c)) {
            m_f.strGrid->setCellCover(c.cell.column(), c.cell.row() + 1, c.widget->width());
            return;
        }
    m_f.strGrid->setCellCover(-1, -1, 0);
}

goods::LineValues BillLines::LineValuesOfRow(int row) const
{
    goods::LineValues v;
    for (const auto &c : m_f.BillSpec().columns) {
        if (c.field.isEmpty() || c.loadOnly)
            continue;
        if (c.kind == ui::CellKind::Text) {
            v.emplace_back(c.field.toUpper(), m_f.strGrid->cell(c.col, row).trimmed());
            continue;
        }
        if (m_f.strGrid->isBlank(c.col, row)) {
            v.emplace_back(c.field.toUpper(), db::Value());
            continue;
        }
        const auto n = m_f.strGrid->number(c.col, row);
        if (!n)
            throw std::invalid_argument(
                notANumber(m_f.strGrid->lineNo(row), c.title, m_f.strGrid->cell(c.col, row).trimmed()).toStdString());
        v.emplace_back(c.field.toUpper(), *n);
    }
    if (m_f.BillSpec().extraLineValues)
        for (auto &x : m_f.BillSpec().extraLineValues(row))
            bills::SetColumnValue(v, x.first, x.second);
    return v;
}

void BillLines::WriteLineValues(int row, const goods::LineValues &values)
{
    for (const auto &f : values) {
        const int col = m_f.ColumnOfField(f.first);
        if (col < 0 || col >= m_f.strGrid->colCount())
            continue;
        if (f.second.isNull())
            m_f.strGrid->clearCell(col, row);
        else if (m_f.strGrid->columnKind(col) == ui::CellKind::Text)
            m_f.strGrid->setCell(col, row, f.second.asString().trimmed());
        else
            m_f.strGrid->setNumber(col, row, f.second.asDecimal());
    }
}

void BillLines::FillGridLines(const std::vector<bills::BillLine> &lines)
{
    m_f.strGrid->commitEditor();
    LinesReplaced();
    // Every line gets a row, with one empty row to go on with.
    m_f.strGrid->setRowCount(std::max(m_f.BillSpec().rowCount, int(lines.size()) + 1) + 1);
    m_f.strGrid->clearLines();
    int row = 1, lastSh = 0;
    for (const bills::BillLine &l : lines) {
        const int sh = l.sh > 0 ? l.sh : lastSh + 1;
        lastSh = std::max(lastSh, sh);
        m_f.strGrid->setCell(0, row, QString::number(sh));
        WriteLineValues(row, l.values);
        ++row;
    }
    // New lines never reuse a number in use.
    m_f.strGrid->numberRows(row, lastSh + 1);
}

void BillLines::FillGridLines(const std::vector<goods::LineValues> &lines)
{
    std::vector<bills::BillLine> numbered;
    numbered.reserve(lines.size());
    for (const goods::LineValues &v : lines)
        numbered.push_back({0, v});
    FillGridLines(numbered);
}

std::vector<int> BillLines::EmptyRows(int n)
{
    std::vector<int> rows;
    for (int r = 1; r < m_f.strGrid->rowCount() && int(rows.size()) < n; ++r)
        if (m_f.strGrid->isBlank(1, r))
            rows.push_back(r);
    // A bill holds as many lines as are picked: the grid grows instead of dropping any.
    while (int(rows.size()) < n) {
        mmAddRowClick();
        rows.push_back(m_f.strGrid->rowCount() - 1);
    }
    return rows;
}

void BillLines::LinesEdited()
{
    m_f.m_keepAmounts = false;
    m_f.RecalcTotals();
}

void BillLines::checkNumberCell(int col, int row)
{
    if (!m_f.strGrid->isNumberColumn(col) || m_f.strGrid->isBlank(col, row) || m_f.strGrid->number(col, row))
        return;
    const QString text =
        notANumber(m_f.strGrid->lineNo(row), m_f.strGrid->cell(col, 0), m_f.strGrid->cell(col, row).trimmed());
    // After the edit is through: the message box must not open inside the cell editor's commit.
    QTimer::singleShot(0, this, [text] { WarnMsg(text); });
}

std::vector<bills::BillLine> BillLines::StoredLines() const
{
    std::vector<bills::BillLine> lines;
    for (int r = 1; r < m_f.strGrid->rowCount(); ++r) {
        if (!m_f.IsStoredRow(r))
            continue;
        bills::BillLine l;
        l.sh = m_f.strGrid->lineNo(r);
        if (l.sh <= 0)
            throw std::runtime_error(QStringLiteral("第%1行没有行号。").arg(r).toStdString());
        l.values = LineValuesOfRow(r);
        lines.push_back(std::move(l));
    }
    return lines;
}

void BillLines::Show(const std::vector<bills::BillLine> &lines)
{
    FillGridLines(lines);
}

void BillLines::SetEntryEnabled(bool) {}

void BillLines::strGridEnter(int, int) {}

void BillLines::Check()
{
    bool any = false, complete = true;
    for (int r = 1; r < m_f.strGrid->rowCount() && complete; ++r) {
        if (m_f.strGrid->isBlank(1, r))
            continue;
        any = true;
        for (const auto &c : m_f.BillSpec().columns)
            if (c.required && m_f.strGrid->isBlank(c.col, r))
                complete = false;
    }
    if (!any || !complete) {
        WarnMsg(m_f.BillSpec().incompleteText);
        Abort();
    }
}

std::optional<std::pair<int, int>> BillLines::RefusedCell(const QList<int> &cols) const
{
    for (int r = 1; r < m_f.strGrid->rowCount(); ++r) {
        if (m_f.strGrid->isBlank(1, r))
            continue;
        for (const auto &c : m_f.BillSpec().columns) {
            if (c.kind == ui::CellKind::Text || c.loadOnly || (!cols.isEmpty() && !cols.contains(c.col)))
                continue;
            if (!m_f.strGrid->isBlank(c.col, r) && !m_f.strGrid->number(c.col, r))
                return std::make_pair(c.col, r);
        }
    }
    return std::nullopt;
}

void BillLines::CheckNumberCells()
{
    const auto refused = RefusedCell();
    if (!refused)
        return;
    const auto [col, row] = *refused;
    WarnMsg(notANumber(m_f.strGrid->lineNo(row), m_f.strGrid->cell(col, 0), m_f.strGrid->cell(col, row).trimmed()));
    m_f.strGrid->setFocus();
    m_f.strGrid->setCurrentCell(col, row);
    Abort();
}

void BillLines::Clear()
{
    m_f.strGrid->setRowCount(m_f.BillSpec().rowCount + 1);
    m_f.strGrid->clearLines();
    LinesReplaced();
}

void BillLines::mmDelClick()
{
    if (m_f.FOpt == otView || !m_f.mmDel->isEnabled())
        return;
    if (!AskMsg(QStringLiteral("是否要删除选中的信息行？删除后不能恢复。")))
        return;
    const int row = m_f.strGrid->row();
    if (row < 1)
        return;
    DeleteDetailInfo(row);
    m_f.RecalcTotals();
}

void BillLines::DeleteDetailInfo(int row)
{
    if (row < 1 || row >= m_f.strGrid->rowCount())
        return;
    m_f.strGrid->commitEditor();
    m_f.strGrid->deleteRow(row);
    // Marks the bill changed: closing an edited bill then saves without asking.
    m_f.ifDel = 1;
}

void BillLines::mmAddRowClick()
{
    int last = 0;
    for (int r = 1; r < m_f.strGrid->rowCount(); ++r)
        last = std::max(last, m_f.strGrid->lineNo(r));
    m_f.strGrid->appendRow();
    m_f.strGrid->setCell(0, m_f.strGrid->rowCount() - 1, QString::number(last + 1));
}

void BillLines::mmCleanClick()
{
    if (!AskMsg(QStringLiteral("确定要清除表格中的数据吗？")))
        return;
    m_f.strGrid->clearLines();
    LinesReplaced();
    m_f.RecalcTotals();
}

QString BillLines::GridText() const
{
    QString text;
    for (int r = 0; r < m_f.strGrid->rowCount(); ++r) {
        if (m_f.strGrid->cell(1, r).trimmed().isEmpty())
            continue;
        for (int c = 1; c < m_f.strGrid->colCount(); ++c)
            text += m_f.strGrid->cell(c, r).trimmed() + QLatin1Char('\t');
        text += QLatin1Char('\n');
    }
    return text;
}

void BillLines::N2Click()
{
    QApplication::clipboard()->setText(GridText());
}

void BillLines::N3Click()
{
    TfrmstrGridColSet dlg;
    dlg.ShowME(m_f.strGrid);
}

void BillLines::PlaceOverCell(QWidget *w, int col, int row)
{
    // Placed again, it keeps whether it is meant to be shown.
    bool outOfView = false;
    m_cellWidgets.removeIf([&](const CellWidget &c) {
        if (c.widget != w)
            return false;
        outOfView = c.outOfView;
        return true;
    });
    // Held by its line: a line removed above moves it with its line, never onto another.
    const QModelIndex cell = row >= 1 ? m_f.strGrid->model()->index(row - 1, col) : QModelIndex();
    m_cellWidgets.append(CellWidget{w, cell, outOfView});
    followCells();
}

void BillLines::followCells()
{
    const QWidget *view = m_f.strGrid->viewport();
    const QRect inView(view->mapTo(m_f.Panel4, QPoint(0, 0)), view->size());
    for (CellWidget &c : m_cellWidgets) {
        if (!c.widget)
            continue;
        QWidget *w = c.widget;
        const QRect cell =
            c.cell.isValid() ? m_f.strGrid->cellRect(c.cell.column(), c.cell.row() + 1, m_f.Panel4) : QRect();
        QRect at;
        if (!cell.isEmpty() && qobject_cast<QPushButton *>(w)) {
            // Never wider than it was made (a narrow cell narrows it only while it stands there).
            QVariant made = w->property("lzMadeWidth");
            if (!made.isValid()) {
                made = w->width();
                w->setProperty("lzMadeWidth", made);
            }
            const int width = std::min(made.toInt(), std::max(cell.width() / 2, 12));
            at = QRect(cell.right() - width + 1, cell.top(), width, cell.height());
            w->setFixedSize(at.size());
            w->move(at.topLeft());
        } else if (!cell.isEmpty()) {
            at = cell;
            w->setGeometry(at);
        }
        // A widget its owner hid stays hidden; one shown stands over its cell only while that
        // place is in view, never over the header, a scroll bar or another cell.
        if (!widgetShown(c))
            continue;
        c.outOfView = at.isEmpty() || !inView.contains(at);
        if (c.outOfView) {
            // The keys go on to the grid, whose current cell it stood over, not to the next box.
            const QWidget *focus = QApplication::focusWidget();
            if (focus && (focus == w || w->isAncestorOf(focus)))
                m_f.strGrid->setFocus();
        }
        w->setVisible(!c.outOfView);
        if (!c.outOfView)
            w->raise();
    }
    leaveRoomForButton();
}

void BillLines::strGridDblClick(int col, int)
{
    if (m_f.LinesEditable() && (col == 1 || col == 2))
        btnSelectSPClick();
}

void BillLines::strGridSelectCell(int col, int row)
{
    // The widgets leave the cell left (which has its say first); the new cell's own is placed over
    // it below.
    CellLeft();
    m_cellWidgets.clear();
    m_f.btnSelectSP->hide();
    m_f.btnSelectPrice->hide();
    leaveRoomForButton();
    if (!m_f.LinesEditable())
        return;
    if (col == 1 || col == 2) {
        m_f.btnSelectSP->show();
        PlaceOverCell(m_f.btnSelectSP, col, row);
    } else {
        CellEntered(col, row);
    }
    m_f.RecalcTotals();
}
