// The 采购付款单 editor: the settlement editor of kind FK (finance/SettlementEditor.h).
#pragma once

#include "finance/SettlementEditor.h"

class TfrmJHFKBill : public TfrmSettlementEditor
{
    Q_OBJECT
public:
    explicit TfrmJHFKBill(QWidget *parent = nullptr) : TfrmSettlementEditor(bills::BillKindId::FK, parent) {}
};
