#include "inventory/Unit_SPRKBill.h"

TfrmSPRKBill::TfrmSPRKBill(QWidget *parent) : TfrmRkBillEditor(inventory::BillKind::RK, parent)
{
}
