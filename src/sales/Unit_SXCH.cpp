/*
 * Sets the trade bill list up for the kind XS.
 */
#include "sales/Unit_SXCH.h"

TfrmSXCH::TfrmSXCH(QWidget *parent) : TfrmTradeBillList(bills::BillKindId::XS, parent)
{
}
