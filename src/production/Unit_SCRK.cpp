/*
 * Ties the material bill list to kind SC and adds nothing else.
 */
#include "production/Unit_SCRK.h"

TfrmSCRK::TfrmSCRK(QWidget *parent) : TfrmLrBillList(bills::BillKindId::SC, parent) {}
