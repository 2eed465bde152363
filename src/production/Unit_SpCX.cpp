/*
 * Ties the assembly bill list to kind CX and adds nothing else.
 */
#include "production/Unit_SpCX.h"

TfrmSpCX::TfrmSpCX(QWidget *parent) : TfrmAssemblyBillList(bills::BillKindId::CX, parent) {}
