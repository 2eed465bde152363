/*
 * Runs the shared line-report window on the rows registered under mmKCPDDetail.
 */
#include "inventory/Unit_KCPDDetail.h"

TfrmKCPDDetail::TfrmKCPDDetail(QWidget *parent) : TfrmLineReport(QStringLiteral("mmKCPDDetail"), parent)
{
}
