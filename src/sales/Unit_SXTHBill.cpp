/*
 * Sets the trade bill editor up for the kind XT.
 */
#include "sales/Unit_SXTHBill.h"

TfrmSXTHBill::TfrmSXTHBill(QWidget *parent) : TfrmTradeBillEditor(bills::BillKindId::XT, parent)
{
}
