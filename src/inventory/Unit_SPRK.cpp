#include "inventory/Unit_SPRK.h"

TfrmSPRK::TfrmSPRK(QWidget *parent) : TfrmRkBillList(inventory::BillKind::RK, parent)
{
}
