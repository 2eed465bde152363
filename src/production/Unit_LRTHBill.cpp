/*
 * Ties the material bill editor to kind LT and starts a new bill under its own caption, with the
 * totals worked out before the window opens.
 */
#include "production/Unit_LRTHBill.h"

TfrmLRTHBill::TfrmLRTHBill(QWidget *parent) : TfrmLrBillEditor(bills::BillKindId::LT, parent) {}

void TfrmLRTHBill::AddRecord()
{
    FOpt = otAdd;
    setWindowTitle(QStringLiteral("新建领用退回单"));
    NewBill();
    RecalcTotals();
    ShowModal();
}
