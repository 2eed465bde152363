// The partner picker "往来单位选择": chooses one customer or supplier in use. The choice is the
// current row of dm->fdSelectCustom when FIsSelect is true; the caller closes that query.
#pragma once

#include "masterdata/PickerCommon.h"

class TfrmSelectCustom : public masterdata::TfrmSelectRecord
{
    Q_OBJECT
public:
    explicit TfrmSelectCustom(QWidget *parent = nullptr);
};
