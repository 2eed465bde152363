// The transfer list "仓库调货管理": transfers (DBBILL) on the bill-list frame, with the lines of
// the current transfer below. The kind's row gives table, rights and list query; the editor,
// printing and the audit are reached through the kind's registries. What is the list's own: its
// columns, searchable fields and line columns.
#pragma once

#include "core/UnitBaseDataManager.h"

class TfrmCKDB : public TfrmBaseDataManager
{
    Q_OBJECT
public:
    explicit TfrmCKDB(QWidget *parent = nullptr);
};
