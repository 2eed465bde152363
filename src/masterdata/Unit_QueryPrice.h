// The price-history tool TfrmQueryPrice ("近期价格比较"): the prices at which one goods was sold to
// or bought from one partner in a period, from which the operator picks one. The purchase and
// sales bill editors open it from their price column through QueryRecentPrice.
#pragma once

#include "core/UnitBaseForm.h"
#include "masterdata/CustomPriceLogic.h"

#include <QString>
#include <functional>
#include <memory>

class QDateEdit;
class QPushButton;

namespace ui {
class DataGrid;
}

class TfrmQueryPrice : public TfrmBase
{
    Q_OBJECT
public:
    // Empties FstrPrice and sWhere; the period is the current month.
    explicit TfrmQueryPrice(QWidget *parent = nullptr);
    ~TfrmQueryPrice() override;

    // The filter without the dates (" WHERE a.BillType=... and a.CUSCODE=..."), written with
    // parameters only, and the values bound to them; set by the caller.
    QString sWhere;
    masterdata::PriceQueryParams sWhereParams;
    // The chosen unit price as plain decimal text; empty until a price is chosen.
    QString FstrPrice;

    QDateEdit *dt1;
    QDateEdit *dt2;
    QPushButton *BitBtn1;   // "查询"
    QPushButton *BitBtn2;   // "选择价格"
    ui::DataGrid *DBGridEh1;

    // Shows the window modally (tests replace it).
    virtual int ShowModal();

public Q_SLOTS:
    // "查询": the query again with sWhere and the period of the two date boxes.
    void BitBtn1Click();
    // "选择价格" and a double-click: the current row's price becomes FstrPrice and the window closes.
    void DBGridEh1DblClick();
};

// The contract with the bill editors: opens the price history of the filter for the current month
// in the data module's fdQueryPrice, shows TfrmQueryPrice modally and returns the price chosen
// (plain decimal text, empty when none was). The query is closed afterwards, also on a failure,
// which is shown as "查询近期价格失败：" + its text. make creates the window (tests); by default a
// plain TfrmQueryPrice.
QString QueryRecentPrice(const masterdata::PriceQueryFilter &filter,
                         const std::function<std::unique_ptr<TfrmQueryPrice>()> &make = {});
