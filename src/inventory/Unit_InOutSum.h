// The in/out/stock summary "进出存汇总": per goods and warehouse, every kind of movement of the
// audited bills of a period, the period's totals in and out, their balance and the current stock.
// A description on the report frame (panel, grid, footers, masks, rights); the rows are worked out
// over the movement journal by inventory::InOutSumTable (inventory/rules/MovementStatements.h),
// the panel's filters selecting the stock rows.
#pragma once

#include "core/UnitBaseQueryManager.h"
#include "inventory/rules/MovementStatements.h"

class TfrmInOutSum : public TfrmBaseQueryManager
{
    Q_OBJECT
public:
    explicit TfrmInOutSum(QWidget *parent = nullptr);

    // Runs the summary for the panel's period and filters.
    void RefreshRecord() override;

private:
    inventory::InOutSumTable m_table;
};
