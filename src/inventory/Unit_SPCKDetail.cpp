#include "inventory/Unit_SPCKDetail.h"

TfrmSPCKDetail::TfrmSPCKDetail(QWidget *parent)
    : TfrmStockLineReport(inventory::linereports::LineReport::SPCK, parent)
{
}
