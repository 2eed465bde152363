// "采购付款单管理": the settlement list of kind FK (finance/SettlementList.h).
#pragma once

#include "finance/SettlementList.h"

class TfrmJHFK : public TfrmSettlementList
{
    Q_OBJECT
public:
    explicit TfrmJHFK(QWidget *parent = nullptr) : TfrmSettlementList(bills::BillKindId::FK, parent) {}
};
