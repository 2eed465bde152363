/*
 * Ties the trade bill editor to kind TH and adds nothing else.
 */
#include "purchasing/Unit_CKTHBill.h"

TfrmCKTHBill::TfrmCKTHBill(QWidget *parent) : TfrmTradeBillEditor(bills::BillKindId::TH, parent)
{
}
