// The lists of assemblies and disassemblies: TfrmAssemblyBillList, the base of "产品组装单管理"
// (Unit_SPZZ.h) and "产品拆卸单管理" (Unit_SpCX.h).
//
// Twins on the bill-list frame: the kind's row gives tables, captions key, rights key, editor,
// printing and audit; the family gives the columns of head and lines, the searchable fields,
// the question before a delete and the texts of an un-audit.
#pragma once

#include "core/UnitBaseDataManager.h"

class TfrmAssemblyBillList : public TfrmBaseDataManager
{
    Q_OBJECT
public:
    void DelRecord() override;
    void CancelRecord() override;

protected:
    // kind: ZZ or CX.
    TfrmAssemblyBillList(bills::BillKindId kind, QWidget *parent);
};
