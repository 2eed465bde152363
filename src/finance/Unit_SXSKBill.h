// The 销售收款单 editor: the settlement editor of kind SK (finance/SettlementEditor.h).
#pragma once

#include "finance/SettlementEditor.h"

class TfrmSXSKBill : public TfrmSettlementEditor
{
    Q_OBJECT
public:
    explicit TfrmSXSKBill(QWidget *parent = nullptr) : TfrmSettlementEditor(bills::BillKindId::SK, parent) {}
};
