// The lines of a bill editor (see BillEditorFrame.h), a part the editor holds: the grid's rows
// read and written by field, the grid's menu (delete a line, add a row, clear, copy, columns), the
// select button over the first two columns and the checks of the declared columns. What a line
// is made of is the part's kind: goods lines (BillGoodsLines.h) or the documents a settlement
// settles (finance/SettlementEditor.h).
//
// Every line is written and read by field (core/rules/GoodsLines.h): a loaded bill and every pick
// come in as lines by field and reach the grid through one fill (FillGridLines), which grows the
// grid to hold every line.
#pragma once

#include "core/rules/BillStore.h"
#include "core/rules/GoodsLines.h"

#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

class BillEditorFrame;
class QLineEdit;
class QWidget;

class BillLines : public QObject
{
    Q_OBJECT
public:
    explicit BillLines(BillEditorFrame &frame);
    ~BillLines() override;

    // ---- What the flow does with the lines --------------------------------------------------------
    // "新建": an empty grid of the declared rows.
    virtual void Clear();
    // A stored bill's lines shown.
    virtual void Show(const std::vector<bills::BillLine> &lines);
    // The lines to store: every row with a goods code (or document) and an amount, by line number.
    std::vector<bills::BillLine> StoredLines() const;
    // The line checks of a save: a line at least, every line complete; a message and Abort() when not.
    virtual void Check();
    // Every number cell of a line with a goods code (or document) holds a number: the first that
    // does not is refused naming its line and column, made current, and Abort(). Runs before any
    // check that reads the figures, so a refused cell is never taken for a missing one.
    void CheckNumberCells();
    // The first number cell (column, row) of a line with a goods code (or document) whose text is
    // no number, among the given columns (none given: every stored number column); nothing when
    // every such cell is a number or blank.
    std::optional<std::pair<int, int>> RefusedCell(const QList<int> &cols = {}) const;
    // Recomputes what follows from the lines (figures, foot).
    virtual void Recalc() = 0;
    // The entry aids follow whether the lines take changes.
    virtual void SetEntryEnabled(bool editable);

    // ---- Lines by field ----------------------------------------------------------------------------
    // The values of a grid row by field: texts trimmed, blank numbers null; throws
    // std::invalid_argument naming line and column when a number cell holds no number.
    goods::LineValues LineValuesOfRow(int row) const;
    // Writes values into the row's declared columns (a null empties the cell); fields without a
    // column are left out.
    void WriteLineValues(int row, const goods::LineValues &values);
    // The grid's lines become these: each keeps its line number when it has one, else they are
    // numbered 1, 2, 3 ...; the grid grows to hold them all with one empty row to go on with,
    // numbered on from the highest.
    void FillGridLines(const std::vector<bills::BillLine> &lines);
    void FillGridLines(const std::vector<goods::LineValues> &lines);
    // Empty line rows for n entries, from the top; the grid grows when there are fewer.
    std::vector<int> EmptyRows(int n);
    // Lines were changed by the operator or a fill: figures follow again.
    void LinesEdited();
    // Removes a line row from the grid (rows below move up); the stored line goes with the save.
    void DeleteDetailInfo(int row);
    // The grid as tab-separated text (the clipboard copy).
    QString GridText() const;
    // Places a floating widget over a cell: a button inside it at its right edge, as high as the
    // cell; anything else (a drop-down) over the whole cell. It stays over that line's cell from
    // then on: it moves with the cell on every scroll, resize, column move and relayout, and with
    // its line when lines above it are removed; it is hidden while its place is out of the grid's
    // view, and for good when its line is removed.
    void PlaceOverCell(QWidget *w, int col, int row);
    // The row of the line a placed widget stands over now; -1 when it is not placed, its line is
    // gone, or (standing) when it is hidden or out of view. A choice made in a widget over a cell
    // goes to this line and to no other.
    int RowUnder(const QWidget *w, bool standing = true) const;

public Q_SLOTS:
    void mmDelClick();
    void mmAddRowClick();
    void mmCleanClick();
    void N2Click();
    void N3Click();
    // The select button over columns 1 and 2 (and a double click there): what the lines are picked from.
    virtual void btnSelectSPClick() = 0;
    void strGridDblClick(int col, int row);
    void strGridSelectCell(int col, int row);
    // Enter reported by the grid (after its navigation).
    virtual void strGridEnter(int col, int row);

protected:
    // The lines were replaced or emptied as a whole.
    virtual void LinesReplaced() {}
    // The current cell is left (before a new one is entered).
    virtual void CellLeft() {}
    // A cell other than columns 1 and 2 was entered while the lines take changes.
    virtual void CellEntered(int col, int row) {}
    // The operator typed into a cell (before the figures follow).
    virtual void CellTyped(int col, int row) {}

    bool eventFilter(QObject *watched, QEvent *event) override;

    BillEditorFrame &m_f;

private:
    // A widget standing over a cell, which follows its line; outOfView: hidden only because its
    // place is out of view.
    struct CellWidget
    {
        QPointer<QWidget> widget;
        QPersistentModelIndex cell;
        bool outOfView = false;
    };
    // Places the widgets over their cells again (anything that may have moved a cell calls it).
    void followCells();
    bool widgetShown(const CellWidget &c) const;
    // A widget placed over the current cell was hidden by its owner since.
    bool widgetHidden() const;
    const CellWidget *placed(const QWidget *w) const;
    // Tells the operator about a number cell that holds no number (after the edit is through).
    void checkNumberCell(int col, int row);
    // The text of the cell a button stands over, and its editor's, stop short of the button.
    void leaveRoomForButton();

    QList<CellWidget> m_cellWidgets;
};
