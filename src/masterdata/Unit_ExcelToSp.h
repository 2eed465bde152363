// The Excel import of goods records (ZLSPINFO): the shared import window with this family's captions,
// lists and messages (see Unit_ImportExcel.h).
#pragma once

#include "masterdata/Unit_ImportExcel.h"

class TfrmExcelToSp : public TfrmExcelImport
{
    Q_OBJECT
public:
    explicit TfrmExcelToSp(QWidget *parent = nullptr);
};
