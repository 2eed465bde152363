/*
 * Ties the material bill list to kind LT and adds nothing else.
 */
#include "production/Unit_LRTH.h"

TfrmLRTH::TfrmLRTH(QWidget *parent) : TfrmLrBillList(bills::BillKindId::LT, parent) {}
