/*
 * Runs the shared line-report window on the rows registered under mmSPRKDetail.
 */
#include "inventory/Unit_SPRKDetail.h"

TfrmSPRKDetail::TfrmSPRKDetail(QWidget *parent) : TfrmLineReport(QStringLiteral("mmSPRKDetail"), parent)
{
}
