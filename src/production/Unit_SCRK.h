// "生产入库管理": the list of production receipts (kind SC) on the material bill list family.
#pragma once

#include "production/LrBillList.h"

class TfrmSCRK : public TfrmLrBillList
{
    Q_OBJECT
public:
    explicit TfrmSCRK(QWidget *parent = nullptr);
};
