// "销售收款单管理": the settlement list of kind SK (finance/SettlementList.h).
#pragma once

#include "finance/SettlementList.h"

class TfrmSXSK : public TfrmSettlementList
{
    Q_OBJECT
public:
    explicit TfrmSXSK(QWidget *parent = nullptr) : TfrmSettlementList(bills::BillKindId::SK, parent) {}
};
