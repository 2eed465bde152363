// "领料出库管理": the list of material issues (kind LR) on the material bill list family.
#pragma once

#include "production/LrBillList.h"

class TfrmLRCH : public TfrmLrBillList
{
    Q_OBJECT
public:
    explicit TfrmLRCH(QWidget *parent = nullptr);
};
