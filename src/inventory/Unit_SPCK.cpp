/*
 * Fixes the shared bill list to bills of kind CK.
 */
#include "inventory/Unit_SPCK.h"

TfrmSPCK::TfrmSPCK(QWidget *parent) : TfrmRkBillList(bills::BillKindId::CK, parent)
{
}
