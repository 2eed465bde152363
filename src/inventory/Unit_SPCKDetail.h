// The line report "其它出库明细表": its row of the line-report family (core/rules/LineReports.h) on the
// family window.
#pragma once

#include "inventory/Unit_SPRKDetail.h"

class TfrmSPCKDetail : public TfrmLineReport
{
    Q_OBJECT
public:
    explicit TfrmSPCKDetail(QWidget *parent = nullptr);
};
