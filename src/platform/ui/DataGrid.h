// The read-only list grid of list and report windows: a table view over a dataset with designed
// columns (order, captions, widths, visibility by field name), one footer row with exact sums of
// chosen columns, whole-row single or multi-row selection, a row-colour rule (bills not audited
// in red), the text "暂无数据显示" when empty, and signals for double-click and Enter.
//
// Display masks of the dataset's fields only change what a cell shows; cellValue() and the
// footer sums are the exact values. The grid's current row is the dataset's current row.
#pragma once

#include "platform/db/DataSet.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/Decimal4.h"

#include <QColor>
#include <QHash>
#include <QSet>
#include <QTableView>
#include <functional>
#include <optional>

namespace ui {

// One designed column: the field it shows and its caption.
struct GridColumn
{
    QString field;
    QString title;
};

// What the footer cell of a column shows.
enum class FooterValueType { None, Sum };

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
    QString cellText(int row, const QString &field) const;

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

private:
    class GridModel;
    class Footer;
    friend class GridModel;
    friend class Footer;

    static QString key(const QString &field) { return field.trimmed().toUpper(); }
    int columnOf(const QString &field) const;
    void captureLayout();
    void applyLayout();
    void recomputeSums();
    void placeFooter();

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
    RowColorFn m_rowColor;
    QString m_emptyText;
};

} // namespace ui
