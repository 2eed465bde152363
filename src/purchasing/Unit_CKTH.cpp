/*
 * Ties the trade bill list to kind TH and adds nothing else.
 */
#include "purchasing/Unit_CKTH.h"

TfrmCKTH::TfrmCKTH(QWidget *parent) : TfrmTradeBillList(bills::BillKindId::TH, parent)
{
}
