/*
 * Fixes the shared import window to employees and adds nothing else.
 */
#include "masterdata/Unit_ExceltoEmp.h"

TfrmExceltoEmp::TfrmExceltoEmp(QWidget *parent) : TfrmExcelImport(masterdata::ImportKind::Employees, parent)
{
}
