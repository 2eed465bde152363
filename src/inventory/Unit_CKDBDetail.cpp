/*
 * Opens the shared line-report window on the row keyed mmCKDBDetail.
 */
#include "inventory/Unit_CKDBDetail.h"

TfrmCKDBDetail::TfrmCKDBDetail(QWidget *parent) : TfrmLineReport(QStringLiteral("mmCKDBDetail"), parent)
{
}
