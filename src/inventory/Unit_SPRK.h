// The other-receipt list "其它入库管理": bills of kind RK on the family base of the other receipt
// and issue lists.
#pragma once

#include "inventory/RkBillList.h"

class TfrmSPRK : public TfrmRkBillList
{
    Q_OBJECT
public:
    explicit TfrmSPRK(QWidget *parent = nullptr);
};
