/*
 * Ties the material bill editor to kind LR and adds nothing else.
 */
#include "production/Unit_LRCHBill.h"

TfrmLRCHBill::TfrmLRCHBill(QWidget *parent) : TfrmLrBillEditor(bills::BillKindId::LR, parent) {}
