// The employee list TfrmZlEmployee ("员工资料管理"): employees by department and search, with the
// editor TfrmEditEmployee, the delete (bills keep the names they hold), pinyin regeneration and
// the spreadsheet import. Departments are the category tree ZlEmployeeClass.
#pragma once

#include "masterdata/PartyWindows.h"

#include <functional>
#include <memory>

class TfrmEditEmployee;

class TfrmZlEmployee : public TfrmClassTreeList
{
    Q_OBJECT
public:
    explicit TfrmZlEmployee(QWidget *parent = nullptr);

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void RunImport() override;

    // Creates the editor for AddRecord and EditRecord (tests give one that is not shown modally).
    std::function<std::unique_ptr<TfrmEditEmployee>()> EditorFactory;
};
