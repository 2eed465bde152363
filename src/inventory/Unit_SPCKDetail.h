// The line report "其它出库明细表": the lines of other issues, on the description of Unit_SPRKDetail.
#pragma once

#include "inventory/Unit_SPRKDetail.h"

class TfrmSPCKDetail : public TfrmStockLineReport
{
    Q_OBJECT
public:
    explicit TfrmSPCKDetail(QWidget *parent = nullptr);
};
