// The Excel import of employees (ZLEMPLOYEE): the shared import window with this family's captions,
// lists and messages (see Unit_ImportExcel.h).
#pragma once

#include "masterdata/Unit_ImportExcel.h"

class TfrmExceltoEmp : public TfrmExcelImport
{
    Q_OBJECT
public:
    explicit TfrmExceltoEmp(QWidget *parent = nullptr);
};
