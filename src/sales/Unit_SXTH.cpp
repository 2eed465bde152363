/*
 * Sets the trade bill list up for the kind XT.
 */
#include "sales/Unit_SXTH.h"

TfrmSXTH::TfrmSXTH(QWidget *parent) : TfrmTradeBillList(bills::BillKindId::XT, parent)
{
}
