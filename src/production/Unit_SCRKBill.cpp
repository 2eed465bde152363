/*
 * Ties the material bill editor to kind SC and adds nothing else.
 */
#include "production/Unit_SCRKBill.h"

TfrmSCRKBill::TfrmSCRKBill(QWidget *parent) : TfrmLrBillEditor(bills::BillKindId::SC, parent) {}
