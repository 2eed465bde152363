// The line report "仓库调货明细表": the lines of transfers, on the description of Unit_SPRKDetail.
#pragma once

#include "inventory/Unit_SPRKDetail.h"

class TfrmCKDBDetail : public TfrmStockLineReport
{
    Q_OBJECT
public:
    explicit TfrmCKDBDetail(QWidget *parent = nullptr);
};
