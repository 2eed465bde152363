/*
 * Sets the trade bill list up for the kind XD.
 */
#include "sales/Unit_SXCHD.h"

TfrmSXCHD::TfrmSXCHD(QWidget *parent) : TfrmTradeBillList(bills::BillKindId::XD, parent)
{
}
