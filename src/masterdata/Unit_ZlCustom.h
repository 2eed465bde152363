// The partner list TfrmZlCustom ("客户供应商资料管理"): customers and suppliers by category and
// search, with the editor TfrmEditCustom, the delete of partners no bill uses (their customer
// prices go with them), pinyin regeneration and the spreadsheet import.
#pragma once

#include "masterdata/PartyWindows.h"

#include <functional>
#include <memory>

class TfrmEditCustom;

class TfrmZlCustom : public TfrmClassTreeList
{
    Q_OBJECT
public:
    explicit TfrmZlCustom(QWidget *parent = nullptr);

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void RunImport() override;

    // Creates the editor for AddRecord and EditRecord (tests give one that is not shown modally).
    std::function<std::unique_ptr<TfrmEditCustom>()> EditorFactory;
};
