/*
 * Ties the trade bill list to kind JH and adds nothing else.
 */
#include "purchasing/Unit_CKJH.h"

TfrmCKJH::TfrmCKJH(QWidget *parent) : TfrmTradeBillList(bills::BillKindId::JH, parent)
{
}
