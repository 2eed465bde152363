#include "inventory/Unit_KCPDDetail.h"

TfrmKCPDDetail::TfrmKCPDDetail(QWidget *parent)
    : TfrmStockLineReport(inventory::linereports::LineReport::KCPD, parent)
{
}
