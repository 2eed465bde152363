/*
 * Ties the assembly bill list to kind ZZ and adds nothing else.
 */
#include "production/Unit_SPZZ.h"

TfrmSPZZ::TfrmSPZZ(QWidget *parent) : TfrmAssemblyBillList(bills::BillKindId::ZZ, parent) {}
