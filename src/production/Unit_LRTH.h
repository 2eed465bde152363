// "领料退回管理": the list of material returns (kind LT) on the material bill list family.
#pragma once

#include "production/LrBillList.h"

class TfrmLRTH : public TfrmLrBillList
{
    Q_OBJECT
public:
    explicit TfrmLRTH(QWidget *parent = nullptr);
};
