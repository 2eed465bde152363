/*
 * Fixes the shared bill list to bills of kind RK.
 */
#include "inventory/Unit_SPRK.h"

TfrmSPRK::TfrmSPRK(QWidget *parent) : TfrmRkBillList(bills::BillKindId::RK, parent)
{
}
