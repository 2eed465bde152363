/*
 * Fixes the shared import window to partners and adds nothing else.
 */
#include "masterdata/Unit_ExcelToCustom.h"

TfrmExcelToCustom::TfrmExcelToCustom(QWidget *parent) : TfrmExcelImport(masterdata::ImportKind::Partners, parent)
{
}
