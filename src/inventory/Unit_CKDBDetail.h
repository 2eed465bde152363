// The line report "仓库调货明细表": its row of the line-report family (core/rules/LineReports.h) on the
// family window.
#pragma once

#include "inventory/Unit_SPRKDetail.h"

class TfrmCKDBDetail : public TfrmLineReport
{
    Q_OBJECT
public:
    explicit TfrmCKDBDetail(QWidget *parent = nullptr);
};
