/*
 * Sets the trade bill editor up for the kind XD.
 */
#include "sales/Unit_SXCHDBill.h"

TfrmSXCHDBill::TfrmSXCHDBill(QWidget *parent) : TfrmTradeBillEditor(bills::BillKindId::XD, parent)
{
}
