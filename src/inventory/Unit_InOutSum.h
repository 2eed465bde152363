// The in/out/stock summary "进出存汇总": per goods and warehouse, every kind of movement of the
// audited bills of a period, the period's totals in and out, their balance and the current stock.
// A description on the report frame; the statement is inventory/rules/MovementStatements.h.
#pragma once

#include "core/UnitBaseQueryManager.h"

class TfrmInOutSum : public TfrmBaseQueryLeftManager
{
    Q_OBJECT
public:
    explicit TfrmInOutSum(QWidget *parent = nullptr);
};
