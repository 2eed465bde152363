/*
 * Describes the employee picker as data: empSpec() fills one record with the query, captions,
 * search columns and grid columns, and the constructor hands it to TfrmSelectRecord, which does
 * the rest.
 */
#include "masterdata/Unit_SelectEmp.h"

#include "core/UnitDm.h"
#include "masterdata/PickerHooks.h"


namespace {

// Built afresh for each window. The query pointers are taken from dm here, so dm must exist before
// a picker is constructed.
masterdata::TSelectRecordSpec empSpec()
{
    masterdata::TSelectRecordSpec s;
    s.formName = QStringLiteral("frmSelectEmp");
    s.caption = QStringLiteral("员工选择");
    s.query = &dm->fdSelectEmp;
    s.classTable = QStringLiteral("ZlEmployeeClass");
    s.stateColumn = QStringLiteral("EMPSTATE");
    s.orderBy = QStringLiteral(" ORDER BY EMPCODE ASC");
    s.keywordColumns = {QStringLiteral("EmpCode"), QStringLiteral("EmpName"), QStringLiteral("EmpPhone"),
                        QStringLiteral("EmpAddr"), QStringLiteral("IMCode")};
    s.nothingToSelect = QStringLiteral("没有职员信息。");
    s.loadFailPrefix = QStringLiteral("错误信息：");
    s.columns = {{"EMPCODE", "工号"},       {"EMPNAME", "姓名"},        {"EMPSEX", "性别"},
                 {"EMPPHONE", "电话"},      {"EMPADDR", "地址"},        {"EMPINDATE", "入职日期"},
                 {"EMPNOTE", "备注"},       {"EMPSTATE", "在职状态"},   {"INPUTDATE", "录入时间"},
                 {"LASTDATE", "最后修改时间"}, {"IMCODE", "拼音简码"}};
    s.editorQuery = &dm->fdZlEmployee;
    // The add hook is looked up while the window is being built, not at the time of the click.
    s.addRecord = PickerAddEditor(PickerEditor::Employee);
    s.listKey = QStringLiteral("mmEmp");
    // Here the search is followed by the usual move to the next control.
    s.enterMovesOn = true;
    return s;
}

} // namespace

TfrmSelectEmp::TfrmSelectEmp(QWidget *parent) : TfrmSelectRecord(empSpec(), parent)
{
}
