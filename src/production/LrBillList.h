// The lists of the material bills on LRBILL: TfrmLrBillList, the base of "领料出库管理"
// (Unit_LRCH.h), "领料退回管理" (Unit_LRTH.h) and "生产入库管理" (Unit_SCRK.h).
//
// The three lists are twins on the bill-list frame: the kind's row gives tables, BILLTYPE,
// captions key, rights key, editor, printing and audit; the family gives the columns, the
// searchable fields (the department by its stored id) and the line grid. They differ in a few
// captions and the order of two line columns; what an audit of an empty list says is the kind's.
#pragma once

#include "core/UnitBaseDataManager.h"

class TfrmLrBillList : public TfrmBaseDataManager
{
    Q_OBJECT
protected:
    // kind: LR, LT or SC.
    TfrmLrBillList(bills::BillKindId kind, QWidget *parent);
};
