// The movement ledgers: every stock-moving bill line of a period with its quantity signed by its
// effect on the stock. One family on the report frame, each window a description:
//   TfrmInOutDetail        "库存出入明细报表"   every stock-moving kind
//   TfrmInOutDetailByUnit  "往来单位出入库明细" purchase, sales, other receipt and issue, with the partner
//   TfrmInOutDetailByDept  "部门出入明细表"     material issue and return, production receipt, by department
// Rows open no bill; the statements are inventory/rules/MovementStatements.h.
#pragma once

#include "core/UnitBaseQueryManager.h"

class TfrmInOutDetail : public TfrmBaseQueryManager
{
    Q_OBJECT
public:
    explicit TfrmInOutDetail(QWidget *parent = nullptr);
};

class TfrmInOutDetailByUnit : public TfrmBaseQueryManager
{
    Q_OBJECT
public:
    explicit TfrmInOutDetailByUnit(QWidget *parent = nullptr);
};

class TfrmInOutDetailByDept : public TfrmBaseQueryManager
{
    Q_OBJECT
public:
    explicit TfrmInOutDetailByDept(QWidget *parent = nullptr);
};
