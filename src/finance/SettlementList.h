// The receipt and payment lists (TfrmSXSK "销售收款单管理", TfrmJHFK "采购付款单管理"): the bills of
// the kind with the search panel, the lines of the current bill below; new, edit and view open the
// kind's editor, audit and un-audit post through the kind's auditor (the settlement posting),
// delete and print through the bill store and the print templates. Both lists sort by bill code.
#pragma once

#include "core/UnitBaseDataManager.h"

class TfrmSettlementList : public TfrmBaseDataManager
{
    Q_OBJECT
protected:
    // kind: SK or FK.
    TfrmSettlementList(bills::BillKindId kind, QWidget *parent);
};
