// The unsettled-bill picker "单据选择（双击选择）" (TfrmSelectBill): the audited goods bills and the
// opening balances of one partner that still have an amount outstanding, for a receipt ("XS": sales
// deliveries, sales returns, opening receivables) or a payment ("JH": purchase receipts, purchase
// returns, opening payables), each with its kind; a return's amounts are negative, so the footer's
// sum of the outstanding amounts is what is owed. Several rows can be ticked; the amounts have sums
// in the footer and a click on a column title sorts by it (again: the other way round).
//
// The rows are in the data module's dm->fdSelectBill (core/rules/BillPickers.h names its columns).
// The caller sets FCusCode and calls ShowMe; when FisSelect is true it walks the rows ticked in
// DBGrid (SelectedRows), then closes dm->fdSelectBill and frees the window.
#pragma once

#include "UnitBaseForm.h"

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

class QDateEdit;
class QPushButton;

namespace ui {
class DataGrid;
}

class TfrmSelectBill : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmSelectBill(QWidget *parent = nullptr);
    ~TfrmSelectBill() override;

    // Set by the caller before ShowMe.
    QString FCusCode;
    // Set by ShowMe: "XS" or "JH".
    QString FstrBillType;
    bool FisSelect = false;

    ui::DataGrid *DBGrid;
    QDateEdit *dDate1;
    QDateEdit *dDate2;
    QPushButton *btnQuery;    // "查询"
    QPushButton *btnSelect;   // "选择"

    // Keeps the kind, searches and shows the window modally.
    void ShowMe(const QString &strBillType);
    // Reads the partner's open bills of the chosen dates in the chosen order; the rows that were
    // ticked stay ticked. A database error is shown and leaves the window open without rows.
    void Search();
    // Sorts by the field (a column of the grid); the same field again reverses the order.
    void SortBy(const QString &field);

    // The ticked rows of dm->fdSelectBill, ascending.
    QList<int> SelectedRows() const;

    void btnQueryClick();
    // "选择", a double click, Enter: without a ticked row the current row is ticked; FisSelect and
    // close.
    void btnSelectClick();

    // The size the window opens with on a screen whose available rectangle is `available`: as
    // wide as `contentWidth` and as high as `current`, but never so large that its frame would
    // not fit within the rectangle.
    static QSize OpeningSize(const QRect &available, const QSize &current, int contentWidth,
                             const QMargins &frame);

private:
    // Sizes the window, within the screen, for every column to show whole.
    void FitToColumns();
    QString m_sortField;
    bool m_sortDescending = false;
};
