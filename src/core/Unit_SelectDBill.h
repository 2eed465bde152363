// The source-bill picker "相关单据选择" (TfrmSelectDBill): an open order of the editor's partner
// with its lines, to fill a purchase receipt or sales delivery from it, or an audited bill of
// materials in use with its component lines, for a material issue, assembly or disassembly.
//
// It shares its window with the other-bill picker (Unit_SelectOtherBill.h): TfrmSelectBillLines,
// the heads of a period above, the lines of the current head below with a tick box per line,
// "查询", "全选", "全不选" and "确定(&S)". The lines shown always belong to the current head, however
// it became current (click, keys, a new search). Enter in a date box searches; Enter or a double
// click in the heads and Enter in the lines confirm.
//
// The statements live in core/rules/BillPickers.h. The results stay in the window's own queries
// FDQuery1 (the current row is the chosen head) and fdQuery2 (the rows ticked in DBGridDetail):
// the caller reads them after the modal call (pickers::SourcePick gives head and lines by field,
// an order line with what is still to deliver), then closes both and frees the window. The bill
// editors reach it through BillHooks().selectSourceBill.
#pragma once

#include "UnitBaseForm.h"
#include "core/rules/BillPickers.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QDateEdit;
class QLabel;
class QPushButton;

namespace db {
class Query;
}
namespace ui {
class DataGrid;
}

// What the three bill pickers share.
namespace billpicker {

// A button with its object name; Enter never presses it as the default button.
QPushButton *NewButton(QWidget *form, const QString &text, const char *name);
// A date box "yyyy-MM-dd" with a calendar.
QDateEdit *NewDateBox(QWidget *form, const char *name);
// Gives a grid a tick box in front of every row: a click on a row or on its box, or Space on the
// current row, ticks or unticks it; the ticked rows are the grid's selected rows.
void ShowRowTicks(ui::DataGrid *grid);
// Enter in one of the date boxes takes its typed date and runs search; Enter on one of the
// buttons clicks it. For windows that keep Enter from moving between their controls.
void RouteEnterKeys(QWidget *form, const QList<QDateEdit *> &dates, const QList<QPushButton *> &buttons,
                    std::function<void()> search);

} // namespace billpicker

class TfrmSelectBillLines : public TfrmBase
{
    Q_OBJECT
public:
    ~TfrmSelectBillLines() override;

    bool FIsSelect = false;

    std::unique_ptr<db::Query> FDQuery1;   // heads
    std::unique_ptr<db::Query> fdQuery2;   // lines of the current head
    ui::DataGrid *DBGrid;                  // heads: read-only, one row current
    ui::DataGrid *DBGridDetail;            // lines: several can be ticked
    QDateEdit *dateFrom() const { return m_from; }
    QDateEdit *dateTo() const { return m_to; }
    QPushButton *btnQuery;                 // "查询"
    QPushButton *btnSelectAll;             // "全选"
    QPushButton *btnSelectNone;            // "全不选"
    QPushButton *btnOK;                    // "确定(&S)"

    // The show steps: this month's dates, the maximized window, the heads' font size, FIsSelect
    // false, then the search. Runs when the window is shown; tests call it directly.
    void FormShow();
    // Reads the heads of the chosen dates, then the lines of the first one. A database error is
    // shown and leaves the window open without rows.
    void Search();
    // Reads the lines of the current head (none without heads).
    void LoadLines();

    // The ticked lines (rows of fdQuery2), ascending.
    QList<int> SelectedLines() const;
    // The bill code of the current head; empty without heads.
    QString CurrentBillCode() const;

    void btnQueryClick();
    void btnSelectAllClick();
    void btnSelectNoneClick();
    void btnOKClick();

protected:
    // name: the form's object name; dateNames: the object names of the two date boxes.
    TfrmSelectBillLines(const QString &name, const QString &caption, const char *fromName, const char *toName,
                        QWidget *parent);

    // What the concrete picker is made of.
    virtual pickers::Statement headStatement() const = 0;
    virtual pickers::Statement lineStatement(const QString &billCode) const = 0;
    virtual bool tickAllLines() const = 0;          // after every load of the lines
    virtual QString costColumn() const = 0;         // the hidden line column
    virtual QString noHeadsMessage() const = 0;
    virtual QString noLinesMessage() const = 0;
    // Called at show before the search (the concrete picker chooses its statements).
    virtual void prepareShow() {}

    void showEvent(QShowEvent *e) override;

private:
    void currentHeadChanged();
    QDateEdit *m_from;
    QDateEdit *m_to;
    QString m_linesOf;     // the head whose lines fdQuery2 holds
};

class TfrmSelectDBill : public TfrmSelectBillLines
{
    Q_OBJECT
public:
    explicit TfrmSelectDBill(QWidget *parent = nullptr);

    // Set by the caller.
    QString FstrCusCode;     // "DH": the partner's code (the text before ")" of the partner box)
    QString FstrBillType;    // "DH" (orders) or "BOM" (bills of materials), any case
    // "DH": the kind of the orders offered, "JD" (purchase orders, for a purchase receipt) or "XD"
    // (customer orders, for a sales delivery); an order of the other kind is never offered.
    QString FstrOrderKind;

    // Chosen at show from the kind: the head and line SQL.
    QString strSQL;
    QString strSQL2;

    QDateEdit *date1;
    QDateEdit *date2;

protected:
    pickers::Statement headStatement() const override;
    pickers::Statement lineStatement(const QString &billCode) const override;
    bool tickAllLines() const override { return true; }
    QString costColumn() const override { return pickers::kSourceCostColumn; }
    QString noHeadsMessage() const override { return QStringLiteral("没有信息。"); }
    QString noLinesMessage() const override { return QStringLiteral("请选择明细信息。"); }
    void prepareShow() override;
};
