/*
 * Fixes the shared bill editor to bills of kind RK.
 */
#include "inventory/Unit_SPRKBill.h"

TfrmSPRKBill::TfrmSPRKBill(QWidget *parent) : TfrmRkBillEditor(bills::BillKindId::RK, parent)
{
}
