// The stocktaking list "仓库盘点管理": stocktaking sheets (PDBILL) on the bill-list frame, with the
// lines of the current sheet (book, counted and difference quantities) below. The kind's row gives
// tables, rights key ("mmCKPD"), editor, printing and audit; the frame does the rest.
#pragma once

#include "core/UnitBaseDataManager.h"

class TfrmKCPD : public TfrmBaseDataManager
{
    Q_OBJECT
public:
    explicit TfrmKCPD(QWidget *parent = nullptr);
};
