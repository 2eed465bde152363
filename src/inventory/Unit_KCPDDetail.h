// The line report "仓库盘点明细表": its row of the line-report family (core/rules/LineReports.h) on the
// family window.
#pragma once

#include "inventory/Unit_SPRKDetail.h"

class TfrmKCPDDetail : public TfrmLineReport
{
    Q_OBJECT
public:
    explicit TfrmKCPDDetail(QWidget *parent = nullptr);
};
