// The read-only list grid of list and report windows: a table view over a dataset with designed
// columns (order, captions, widths, visibility by field name), one footer row with exact sums of
// chosen columns, whole-row single or multi-row selection, a row-colour rule (bills not audited
// in red), the text "暂无数据显示" when empty, and signals for double-click and Enter. A click on a
// column title sorts the rows shown by that column (again: the other way round) and marks the
// title; Ctrl+F opens the find dialog "查找"; boolean columns, and flag columns named for it,
// show a read-only check box; an optional narrow indicator column marks the current row.
//
// Row numbers: every row number this class takes or gives (currentRow, setCurrentRow,
// selectedRows, cellValue, cellText, rowColor, the row colour rule and the signals) is a record
// number of the dataset, the row number of DataSet::value() and DataSet::recNo(), whatever
// order the rows are shown in. Sorting changes only the order shown, never the dataset;
// recordAt() and viewRowOf() translate between a position on screen and a record number. The
// grid's current row is the dataset's current row, so a window may read either.
//
// Display masks of the dataset's fields only change what a cell shows; cellValue() and the
// footer sums are the exact values.
//
// Widths: a column at the default width of 100 pixels (never set otherwise) widens to fit its
// title and the text of its first rows when rows arrive (at most 300 pixels), and the last
// visible column reaches the right edge of the grid; neither changes the width the layout of
// the column keeps (fieldWidth()). A cell whose column cuts its text shows the whole text as its
// tooltip.
#pragma once

#include "platform/db/DataSet.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/Decimal4.h"

#include <QColor>
#include <QDialog>
#include <QHash>
#include <QSet>
#include <QTableView>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ui {

// One designed column: the field it shows and its caption.
struct GridColumn
{
    QString field;
    QString title;
};

// What the footer cell of a column shows.
enum class FooterValueType { None, Sum };

class DataGrid;

// The grid's find dialog "查找": what to find, in which column (all or one), whole or partial
// match; "查找下一个" moves the grid's current row to the next row that matches.
class GridFindDialog : public QDialog
{
    Q_OBJECT
public:
    explicit GridFindDialog(DataGrid *grid);

    // Runs one search with the dialog's entries; false (and a note in the dialog) when no row
    // matches.
    bool findNext();

    QLineEdit *edtFindText;
    QComboBox *cbbFindField;     // "所有列", then the visible columns by caption
    QRadioButton *rbPartial;     // "部分匹配"
    QRadioButton *rbWhole;       // "整体匹配"
    QLabel *lblStatus;
    QPushButton *btnFindNext;    // "查找下一个(&F)"
    QPushButton *btnClose;       // "关闭(&C)"

private:
    DataGrid *m_grid;
};

class DataGrid : public QTableView
{
    Q_OBJECT
public:
    // Colour of a row's text; an invalid colour keeps the default.
    using RowColorFn = std::function<QColor(const db::DataSet &ds, int row)>;
    // The total of a column over every row of the search, for datasets that fetch rows on
    // demand; nothing lets the grid sum the rows it holds.
    using TotalsFn = std::function<std::optional<db::Decimal4>(const QString &field)>;

    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    void setDataSet(db::DataSet *ds);
    db::DataSet *dataSet() const;
    db::DataSetModel *dataModel() const;

    // ---- Columns, by field name (case ignored) -------------------------------------------
    // The designed columns in their order; fields of the dataset not listed are hidden.
    // Without a design every field shows, with its display label or name as caption.
    void setColumns(const QList<GridColumn> &columns);
    // Every field that has a column, in the order shown (hidden ones included).
    QStringList fields() const;
    QStringList visibleFields() const;
    bool hasColumn(const QString &field) const;
    QString columnTitle(const QString &field) const;
    void setColumnTitle(const QString &field, const QString &title);
    bool isColumnVisible(const QString &field) const;
    void setColumnVisible(const QString &field, bool visible);
    int fieldWidth(const QString &field) const;
    void setFieldWidth(const QString &field, int width);
    // Places the column at that position among all columns (hidden ones count).
    void moveField(const QString &field, int position);
    // Field shown in a model column (the grid's column index), or empty.
    QString fieldAt(int column) const;

    // ---- Footer --------------------------------------------------------------------------
    void setFooterVisible(bool on);
    bool footerVisible() const { return m_footerOn; }
    void setFooterType(const QString &field, FooterValueType type);
    FooterValueType footerType(const QString &field) const;
    QStringList sumFields() const;
    void setTotalsSource(TotalsFn fn);
    // The exact sum of the column (the totals source first, else the rows the grid holds).
    db::Decimal4 footerSum(const QString &field) const;
    // The footer cell as shown (through the field's display mask); empty for other columns.
    QString footerText(const QString &field) const;
    // Recomputes the sums (after the totals source changed its answers).
    void refreshFooter();
    // While the totals of the whole search are still being counted the sum cells show "统计中…"
    // (Pending) instead of a partial sum, and "#" when the count failed (Failed).
    enum class FooterState { Ready, Pending, Failed };
    void setFooterState(FooterState state);
    FooterState footerState() const { return m_footerState; }

    // ---- Rows ----------------------------------------------------------------------------
    void setRowColor(RowColorFn fn);
    QColor rowColor(int row) const;
    void setMultiSelect(bool on);
    bool multiSelect() const;
    // Selected rows in ascending order.
    QList<int> selectedRows() const;
    void selectAllRows();
    int currentRow() const;
    void setCurrentRow(int row);
    int rowCount() const;
    db::Value cellValue(int row, const QString &field) const;
    // The cell as shown, through the field's display mask; a check box as "是" or "否".
    QString cellText(int row, const QString &field) const;
    // The cell's whole text when its column cuts it as shown ("…") or the grid's edge hides part
    // of it, which its tooltip then shows; empty when it shows whole (and for check boxes).
    QString cutText(int row, const QString &field) const;

    // ---- Order shown ---------------------------------------------------------------------
    // Record number shown at a position (0 = top), and the position of a record; -1 outside.
    int recordAt(int viewRow) const;
    int viewRowOf(int record) const;
    // Clicking a title sorts (on by default).
    void setTitleSort(bool on);
    // Sorts the rows shown by a column; a dataset that fetches rows on demand fetches the rest
    // first, so the whole search is sorted. The current row and the selection stay on their
    // records. Texts sort in Chinese (pinyin) order, numbers and dates by value, empty first.
    // Reopening or refreshing the dataset shows its own order again.
    void sortByField(const QString &field, Qt::SortOrder order = Qt::AscendingOrder);
    void clearSort();
    // The sorted column's field (empty: the dataset's own order) and direction.
    QString sortField() const;
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // ---- Find ----------------------------------------------------------------------------
    // Moves the current row to the next row below it (then from the top) whose shown text in
    // `field` (empty: any visible column) equals `text` (wholeMatch) or contains it, letter
    // case ignored. Rows not fetched yet are searched too. False when no row matches.
    bool findNext(const QString &text, const QString &field = QString(), bool wholeMatch = false);
    // The modal find dialog (Ctrl+F).
    void showFindDialog();

    // ---- Check boxes and row indicator -----------------------------------------------------
    // Shows the column as a read-only check box (ticked for true, a non-zero number or "1").
    // Boolean fields always show one.
    void setCheckBoxField(const QString &field, bool on = true);
    bool isCheckBoxField(const QString &field) const;
    // Shows a text column at the right, as figures show (a price the table keeps as text).
    void setFigureField(const QString &field, bool on = true);
    // A narrow column at the left marking the current row with a triangle.
    void setRowIndicator(bool on);
    bool rowIndicator() const { return m_indicatorOn; }

    void setFontSize(int points);
    void setEmptyText(const QString &text);
    QString emptyText() const { return m_emptyText; }

Q_SIGNALS:
    void rowDoubleClicked(int row);
    void rowEnterPressed(int row);
    void currentRowChanged(int row);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *e) override;

private:
    class GridModel;
    class Footer;
    class Delegate;
    class Indicator;
    friend class GridModel;
    friend class Footer;
    friend class Delegate;
    friend class Indicator;
    friend class GridFindDialog;

    static QString key(const QString &field) { return field.trimmed().toUpper(); }
    // Adds the field to the set of fields or takes it out, and repaints.
    void markField(QSet<QString> &fields, const QString &field, bool on);
    int columnOf(const QString &field) const;
    void captureLayout();
    void applyLayout();
    void recomputeSums();
    void placeFooter();
    void titleClicked(int logical);
    void fetchRest();
    bool isCheckColumn(int column) const;
    bool isAutoWidth(const QString &k) const;
    int baseWidth(int logical) const;
    void fitContentWidths();
    QString cutText(const QModelIndex &index) const;
    void fitLastColumn();

    GridModel *m_model;
    Footer *m_footer;
    bool m_designed = false;
    bool m_applying = false;
    QStringList m_order;              // keys in the order shown
    QHash<QString, QString> m_titles; // key -> caption
    QHash<QString, int> m_widths;     // key -> width
    QSet<QString> m_hidden;           // keys of hidden columns
    QHash<QString, FooterValueType> m_footerTypes;
    QHash<QString, db::Decimal4> m_sums;
    QSet<QString> m_sumFailed;        // sums that overflowed
    bool m_footerOn = false;
    TotalsFn m_totals;
    FooterState m_footerState = FooterState::Ready;
    RowColorFn m_rowColor;
    QString m_emptyText;
    QSet<QString> m_checkFields;      // keys of flag columns shown as check boxes
    QSet<QString> m_figureFields;     // keys of text columns shown at the right
    QHash<QString, int> m_fitWidths;  // key -> width fitted to the content
    bool m_fitDone = false;           // content widths fitted since the last reload
    bool m_fitting = false;           // the grid itself is resizing sections
    int m_filledColumn = -1;          // the column widened to the right edge
    bool m_titleSort = true;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_indicatorOn = false;
    QString m_findText;
    QString m_findField;
    bool m_findWhole = false;
};

} // namespace ui
