#include "inventory/Unit_SPCK.h"

TfrmSPCK::TfrmSPCK(QWidget *parent) : TfrmRkBillList(inventory::BillKind::CK, parent)
{
}
