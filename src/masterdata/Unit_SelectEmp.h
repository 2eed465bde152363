// The employee picker "员工选择": chooses one employee in service. The choice is the current row of
// dm->fdSelectEmp when FIsSelect is true; the caller closes that query.
#pragma once

#include "masterdata/PickerCommon.h"

class TfrmSelectEmp : public masterdata::TfrmSelectRecord
{
    Q_OBJECT
public:
    explicit TfrmSelectEmp(QWidget *parent = nullptr);
};
