/*
 * Ties the trade bill editor to kind JH and adds nothing else.
 */
#include "purchasing/Unit_CKJHBill.h"

TfrmCKJHBill::TfrmCKJHBill(QWidget *parent) : TfrmTradeBillEditor(bills::BillKindId::JH, parent)
{
}
