/*
 * Ties the material bill list to kind LR and adds nothing else.
 */
#include "production/Unit_LRCH.h"

TfrmLRCH::TfrmLRCH(QWidget *parent) : TfrmLrBillList(bills::BillKindId::LR, parent) {}
