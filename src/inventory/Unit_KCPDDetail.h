// The line report "仓库盘点明细表": the lines of stocktaking sheets, on the description of Unit_SPRKDetail.
#pragma once

#include "inventory/Unit_SPRKDetail.h"

class TfrmKCPDDetail : public TfrmStockLineReport
{
    Q_OBJECT
public:
    explicit TfrmKCPDDetail(QWidget *parent = nullptr);
};
