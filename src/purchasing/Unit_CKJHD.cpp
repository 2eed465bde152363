/*
 * Ties the trade bill list to kind JD and adds nothing else.
 */
#include "purchasing/Unit_CKJHD.h"

TfrmCKJHD::TfrmCKJHD(QWidget *parent) : TfrmTradeBillList(bills::BillKindId::JD, parent)
{
}
