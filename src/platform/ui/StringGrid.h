// The line grid of the bill editors: a fixed title row 0 (shown as the column headers, so it stays
// in view while the lines scroll), a fixed column 0 holding the line numbers, and line rows 1 ..
// rowCount()-1 addressed as cell(col, row) like a classic string grid.
//
// Cells are typed by their column. A text column holds text. A number column (price, quantity,
// amount) holds the exact Decimal4 that was put there or typed; its display mask only decides
// how it is shown (at least the mask's decimals, never fewer than the value has: no digit is
// hidden), and reading the cell back gives the exact value. Text
// typed into a number column that is not a number, or that has more than four decimals (which a
// number would round), is kept as typed (number() gives nothing) so that a check can report it.
//
// Editing happens in an in-cell editor that opens when an editable cell becomes current; it
// covers the inside of the cell's frame exactly. It shows a number cell's exact value, and
// leaving it unchanged changes nothing. Enter commits the
// editor and moves the cursor: along a set column sequence (then to the next row), or to the next
// editable cell and then the next row; Enter past the end of the last row is reported instead.
// With the editor closed (Esc), a key or an input method's commit opens it again and is its first
// typing. A cell the program writes while its editor is open and untouched shows the new content
// there, chosen whole as a click chooses it.
//
// A cell whose column is too narrow for its text (a long memo in the last column) shows the whole
// text as its tooltip.
#pragma once

#include "platform/db/Decimal4.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QTableView>
#include <optional>
#include <vector>

class QLineEdit;

namespace ui {

// Factor: a number shown exactly as it is held (a discount of 0.8 reads 0.8), never through a
// display mask, so a factor the operator typed is the factor the operator sees.
enum class CellKind { Text, Price, Count, Money, Factor };

class StringGrid : public QTableView
{
    Q_OBJECT
public:
    enum class EnterMode {
        None,          // Enter only commits the editor and is reported (enterPressed)
        NextEditable,  // next editable visible cell of the row, then the first one of the next row
        Sequence       // along enterSequence(), then wrapColumn of the next row
    };

    explicit StringGrid(QWidget *parent = nullptr);
    ~StringGrid() override;

    // ---- Size: rows count the title row 0, columns the line-number column 0 ----------------
    int colCount() const;
    void setColCount(int cols);
    int rowCount() const;
    void setRowCount(int rows);
    // Appends one line row at the bottom.
    void appendRow();
    // Removes a line row: the rows below move up (their line numbers with them) and the grid has
    // one row less. Row 0 and rows out of range are ignored.
    void deleteRow(int row);

    // ---- Columns -----------------------------------------------------------------------------
    void setColumnKind(int col, CellKind kind);
    CellKind columnKind(int col) const;
    bool isNumberColumn(int col) const { return columnKind(col) != CellKind::Text; }
    // Whether the operator may edit the column (column 0 never).
    void setColumnEditable(int col, bool on);
    bool columnEditable(int col) const;
    // Width in pixels; -1 hides the column, any other width shows it again. A column is never
    // narrower than its title needs (at the grid's font), so titles are not cut off.
    void setColWidth(int col, int width);
    int colWidth(int col) const;
    void setDefaultColWidth(int width);
    // On: the text columns widen to their widest cell as far as the view has room, so names and
    // barcodes are not cut while the last column shown (which stretches) has room to spare; that
    // one keeps the first width asked for it, and no column gets narrower than asked. A width the
    // operator drags a column to becomes the width asked for it.
    void setFitTextColumns(bool on);
    // The display mask of a kind of number ("0.00", "0.", "#,##0.00"): the least decimals shown,
    // display only (Decimal4::format). A factor keeps its own.
    void setMask(CellKind kind, const QString &mask);
    QString mask(CellKind kind) const;

    // Editing of the whole grid (off: nothing can be edited, view mode).
    void setEditingEnabled(bool on);
    bool editingEnabled() const { return m_editing; }

    // ---- Cells ------------------------------------------------------------------------------
    // The cell as shown: a number through its mask; row 0 gives the column title.
    QString cell(int col, int row) const;
    // Sets a cell from text. In a number column a number is held exactly; other text, and a
    // number with more than four decimals, is kept as text.
    // Row 0 sets the column title.
    void setCell(int col, int row, const QString &text);
    // The exact number of a cell; nothing when it is empty or not a number.
    std::optional<db::Decimal4> number(int col, int row) const;
    void setNumber(int col, int row, db::Decimal4 value);
    // The cell's whole text when its column cuts it as shown ("…"), which its tooltip then shows;
    // empty when it fits.
    QString cutText(int col, int row) const;
    // The text an editor starts from: a number's exact digits, otherwise the text.
    QString editText(int col, int row) const;
    // True when the shown text is blank after trimming.
    bool isBlank(int col, int row) const { return cell(col, row).trimmed().isEmpty(); }
    void clearCell(int col, int row);
    // Empties every cell of a line row (column 0 too).
    // Empties every line row and numbers column 0 as 1, 2, 3 ...
    void clearLines();
    // Numbers column 0 from `fromRow` to the last row, starting with `firstNo`.
    void numberRows(int fromRow, int firstNo);
    // The line number in column 0; 0 when it holds none.
    int lineNo(int row) const;

    // The rectangle of a line cell inside its frame lines (where the in-cell editor sits), in
    // the coordinates of `relativeTo` (the grid's viewport when null); empty for a hidden
    // column or a cell out of range. Buttons floated over a cell are placed inside it.
    QRect cellRect(int col, int row, const QWidget *relativeTo = nullptr) const;
    // The width a column needs for its title.
    int titleWidth(int col) const;
    // A widget that wide (a button) stands over the right end of the cell: neither the cell's text
    // nor its editor's runs under it. One cell at a time; a width of 0 takes the room away.
    void setCellCover(int col, int row, int width);

    // ---- Cursor and Enter --------------------------------------------------------------------
    int col() const;
    int row() const;
    // Makes the cell current (line rows only); opens its editor when it is editable.
    void setCurrentCell(int col, int row);
    void setEnterMode(EnterMode mode) { m_enterMode = mode; }
    void setEnterSequence(const QList<int> &cols, int wrapColumn = 1);
    QList<int> enterSequence() const { return m_sequence; }
    // Whether the current cell was made current by a key in the grid or its editor (Tab, Enter,
    // an arrow), not by a click or by the program.
    bool currentByKey() const { return m_currentByKey; }
    // Whether an in-cell editor is open.
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }
    // The open in-cell editor, or null.
    QLineEdit *cellEditor() const;
    // Commits an open editor (its text goes into the cell).
    void commitEditor();
    // The Enter key: commits the editor, moves by the mode, then reports enterPressed for the cell
    // where it was pressed (or enterPastEnd on the last row's last cell).
    void handleEnter();

Q_SIGNALS:
    // A cell was changed through the in-cell editor.
    void cellEdited(int col, int row);
    void currentCellChanged(int col, int row);
    void enterPressed(int col, int row);
    void enterPastEnd();
    void cellDoubleClicked(int col, int row);
    // Every key release in the grid or its editor (the editors recompute their totals on it).
    void keyReleased(int key);
    // The view laid its rows and columns out again: cells may stand elsewhere without a scroll
    // (a row or column resized above or left of the first one shown).
    void cellsMoved();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void changeEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void updateGeometries() override;

private:
    class Model;
    class Delegate;
    class KeyMove;
    friend class Delegate;
    struct Column
    {
        CellKind kind = CellKind::Text;
        bool editable = false;
        QString title;
        int width = 0;   // the width asked for (0: the default)
        int design = 0;  // the first width asked for: what the last column keeps when text is fitted
    };

    bool validCell(int col, int row) const;
    void goTo(int col, int row);
    // Shows a column at the width asked for, or wider when its title needs it.
    void applyWidth(int col);
    void fitHeader();
    // The last column shown; -1 when none.
    int lastShownColumn() const;
    // The width covered at the right of a line cell (setCellCover); 0 for every other cell.
    int coveredWidth(int col, int row) const;
    // Fits the text columns (setFitTextColumns) once control returns to the event loop, so a fill
    // of many cells fits once.
    void scheduleFit();
    void fitTextColumns();

    Model *m_model;
    Delegate *m_delegate;
    std::vector<Column> m_cols;
    QString m_masks[5];
    bool m_editing = true;
    int m_defaultWidth = 64;
    bool m_fitText = false;
    bool m_fitPending = false;
    bool m_sizing = false;   // the grid itself is setting widths
    EnterMode m_enterMode = EnterMode::NextEditable;
    QList<int> m_sequence;
    int m_wrapColumn = 1;
    int m_coverCol = -1, m_coverRow = -1, m_coverWidth = 0;
    int m_keyDepth = 0;            // keys being handled by the grid or its editor
    bool m_currentByKey = false;
};

} // namespace ui
