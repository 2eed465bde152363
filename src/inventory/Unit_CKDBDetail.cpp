#include "inventory/Unit_CKDBDetail.h"

TfrmCKDBDetail::TfrmCKDBDetail(QWidget *parent)
    : TfrmStockLineReport(inventory::linereports::LineReport::CKDB, parent)
{
}
