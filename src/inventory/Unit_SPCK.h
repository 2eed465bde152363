// The other-issue list "其它出库管理": the twin of the other-receipt list for bills of kind CK.
#pragma once

#include "inventory/RkBillList.h"

class TfrmSPCK : public TfrmRkBillList
{
    Q_OBJECT
public:
    explicit TfrmSPCK(QWidget *parent = nullptr);
};
