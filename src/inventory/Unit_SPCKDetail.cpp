/*
 * Runs the shared line-report window on the rows registered under mmSPCKDetail.
 */
#include "inventory/Unit_SPCKDetail.h"

TfrmSPCKDetail::TfrmSPCKDetail(QWidget *parent) : TfrmLineReport(QStringLiteral("mmSPCKDetail"), parent)
{
}
