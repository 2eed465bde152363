/*
 * Fixes the shared import window to goods and adds nothing else.
 */
#include "masterdata/Unit_ExcelToSp.h"

TfrmExcelToSp::TfrmExcelToSp(QWidget *parent) : TfrmExcelImport(masterdata::ImportKind::Goods, parent)
{
}
