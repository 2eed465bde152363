// The sales of goods per day "每日商品送货统计", per month "每月商品送货统计" and per year "年终销售报表",
// one family on the report frame: one description with the period as parameter, the statement of
// sales/rules/SalesPeriodReports.h. The monthly window offers the month presets "月份选择" and the
// yearly one the year presets "年份选择" and opens on this year.
//
// The profit of audited deliveries: per delivery "整张销售送货单利润统计" and per delivery line
// "商品利润明细", the statements of sales/rules/ProfitReports.h. Neither opens nor prints bills.
#pragma once

#include "core/UnitBaseQueryManager.h"
#include "platform/db/SideConnection.h"
#include "sales/rules/SalesPeriodReports.h"

class TfrmSalesByGoods : public TfrmBaseQueryManager
{
    Q_OBJECT
public:
    // The description of the window of a granularity.
    static TReportSpec Spec(sales::periodreports::Granularity g);
    ~TfrmSalesByGoods() override;

    // Runs the report: the narrow totals into the data module's query while the goods' texts are
    // read on a connection of its own in the order of the codes; the rows put in the order of
    // period and goods code, the texts joined as the rows are shown (and printed).
    void RefreshRecord() override;

protected:
    explicit TfrmSalesByGoods(sales::periodreports::Granularity g, QWidget *parent);

private:
    db::SideConnection m_side;
};

class TfrmDaySale : public TfrmSalesByGoods
{
    Q_OBJECT
public:
    explicit TfrmDaySale(QWidget *parent = nullptr);
};

class TfrmMonthSale : public TfrmSalesByGoods
{
    Q_OBJECT
public:
    explicit TfrmMonthSale(QWidget *parent = nullptr);
};

class TfrmYearSale : public TfrmSalesByGoods
{
    Q_OBJECT
public:
    explicit TfrmYearSale(QWidget *parent = nullptr);
};

class TfrmBillLRSum : public TfrmBaseQueryManager
{
    Q_OBJECT
public:
    explicit TfrmBillLRSum(QWidget *parent = nullptr);
    static TReportSpec Spec();
    // Runs the report, the rows put in the order of date and bill code once fetched.
    void RefreshRecord() override;
};

class TfrmSpLR : public TfrmBaseQueryManager
{
    Q_OBJECT
public:
    explicit TfrmSpLR(QWidget *parent = nullptr);
    static TReportSpec Spec();
};
