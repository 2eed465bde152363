/*
 * Ties the trade bill editor to kind JD and adds nothing else.
 */
#include "purchasing/Unit_CKJHDBill.h"

TfrmCKJHDBill::TfrmCKJHDBill(QWidget *parent) : TfrmTradeBillEditor(bills::BillKindId::JD, parent)
{
}
