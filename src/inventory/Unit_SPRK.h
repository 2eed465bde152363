// The other-receipt list "其它入库管理" and the base it shares with the other-issue list.
//
// Both lists show bills of the table RKBILL on the bill-list frame and differ only in the kind
// (RK / CK) and a few captions, so TfrmRkBillList holds everything that is theirs: columns,
// searchable fields, the line grid, and the three links to the outside (editor, printing, audit).
// The frame does the rest.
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

class TfrmSPRK : public TfrmRkBillList
{
    Q_OBJECT
public:
    explicit TfrmSPRK(QWidget *parent = nullptr);
};
