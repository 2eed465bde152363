// The base of the other-receipt and other-issue lists.
//
// Both lists show bills of the table RKBILL on the bill-list frame and differ only in the kind
// (RK / CK) and a few captions, so TfrmRkBillList holds everything that is theirs: columns,
// searchable fields and the line grid. The frame and the kind's registries do the rest (editor,
// printing, audit).
#pragma once

#include "core/UnitBaseDataManager.h"
#include "inventory/rules/StockPosting.h"

class TfrmRkBillList : public TfrmBaseDataLeftManager
{
    Q_OBJECT
public:
    inventory::BillKind Kind() const { return m_kind; }

protected:
    // kind: BillKind::RK or BillKind::CK.
    TfrmRkBillList(inventory::BillKind kind, QWidget *parent);

private:
    inventory::BillKind m_kind;
};
