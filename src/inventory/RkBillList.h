// The base of the other-receipt and other-issue lists.
//
// Both lists show bills of the table RKBILL on the bill-list frame and differ only in the kind
// (RK / CK) and a few captions, the words of the kind's row (BillKind::inOut), so TfrmRkBillList
// holds everything that is theirs: columns, searchable fields and the line grid. The frame and the
// kind's registries do the rest (editor, printing, audit).
#pragma once

#include "core/UnitBaseDataManager.h"
#include "core/rules/BillKinds.h"

class TfrmRkBillList : public TfrmBaseDataManager
{
    Q_OBJECT
public:
    bills::BillKindId Kind() const { return m_kind; }

protected:
    // kind: one whose row gives the family's words (inOut); throws std::invalid_argument otherwise.
    TfrmRkBillList(bills::BillKindId kind, QWidget *parent);

private:
    bills::BillKindId m_kind;
};
