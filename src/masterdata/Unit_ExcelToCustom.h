// The Excel import of customers and suppliers (ZLCUSTOM): the shared import window with this family's captions,
// lists and messages (see Unit_ImportExcel.h).
#pragma once

#include "masterdata/Unit_ImportExcel.h"

class TfrmExcelToCustom : public TfrmExcelImport
{
    Q_OBJECT
public:
    explicit TfrmExcelToCustom(QWidget *parent = nullptr);
};
