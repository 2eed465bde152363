// "其它入库出库统计表": other issues and other receipts of a period summed side by side, by
// partner, by handler or by goods. The statement and the filters live in
// inventory/rules/ReportSqlStockBills.h; the grid shows the statement's own columns.
#pragma once

#include "core/UnitBaseQueryManager.h"

class TfrmOtherCount : public TfrmBaseQueryManager
{
    Q_OBJECT
public:
    explicit TfrmOtherCount(QWidget *parent = nullptr);

    // The description: statement, panel, footers, masks, rights and messages; each grouping
    // shows its own columns.
    static TReportSpec Spec();
};
