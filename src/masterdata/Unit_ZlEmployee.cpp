/*
 * Sets up the shared category-tree list for the employee table ZLEMPLOYEE, with departments as its
 * tree, and adds the add, edit, delete and import commands. The two specs are evaluated before the
 * base constructor, which works from them. Edit and delete act on the current row of
 * dm->fdZlEmployee, so both test for one first. The delete asks, removes the row through
 * DeleteEmployee and then reopens the list.
 */
#include "masterdata/Unit_ZlEmployee.h"

#include "core/MainForm.h"
#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "masterdata/EmployeeLogic.h"
#include "masterdata/Unit_ZlEmployeeEdit.h"
#include "platform/db/Query.h"

using namespace masterdata;

namespace {

const QString kNoRows = QStringLiteral("当前没有员工记录。");

TClassTreeSpec treeSpec()
{
    TClassTreeSpec t;
    t.classTable = QStringLiteral("ZlEmployeeClass");
    t.dataTable = QStringLiteral("ZLEMPLOYEE");
    t.codeField = QStringLiteral("EMPCODE");
    t.nameField = QStringLiteral("EMPNAME");
    t.stateField = QStringLiteral("EMPSTATE");
    t.noRowsForPinyin = QStringLiteral("当前没有职员记录。");
    t.pinyinDone = QStringLiteral("生成拼音简码成功。刷新数据后可看到效果");
    return t;
}

TListSpec listSpec()
{
    TListSpec s;
    // Only the address of the query is stored, so the data module must exist before the window is
    // made.
    s.query = &dm->fdZlEmployee;
    s.table = QStringLiteral("ZLEMPLOYEE");
    s.rightsKey = QStringLiteral("mmEmp");
    auto col = [](const char *f, const char *t) { return ui::GridColumn{QLatin1String(f), QString::fromUtf8(t)}; };
    s.columns = {col("EMPCODE", "工号"),       col("EMPNAME", "姓名"),     col("EMPSEX", "性别"),
                 col("EMPPHONE", "联系电话"),  col("EMPADDR", "联系地址"), col("EMPINDATE", "入职日期"),
                 col("EMPNOTE", "备注说明"),   col("EMPSTATE", "在职状态"), col("OPERMAN", "操作员"),
                 col("IMCODE", "拼音简码"),    col("INPUTDATE", "录入时间"), col("LASTDATE", "最后修改时间")};
    auto field = [](const char *f, const char *t) { return TFieldObj{QLatin1String(f), QString::fromUtf8(t)}; };
    // The state is searched also by the words its editor offers for it.
    TFieldObj state = field("EmpState", "职员状态");
    // The same constant fills the state box of the editor, so a change to the words reaches the
    // search and the form together.
    state.FWords = kEmployeeStateWords;
    s.searchFields = {field("EmpCode", "工号"),     field("EmpName", "姓名"),     field("EmpSex", "性别"),
                      field("EmpPhone", "联系电话"), field("EmpAddr", "联系地址"), state,
                      field("IMCode", "拼音简码"),   field("EmpNote", "备注说明")};
    s.orderBy = QStringLiteral(" ORDER BY EMPCODE ASC");
    return s;
}

} // namespace

TfrmZlEmployee::TfrmZlEmployee(QWidget *parent) : TfrmClassTreeList(treeSpec(), listSpec(), parent)
{
    setObjectName(QStringLiteral("frmZlEmployee"));
    setWindowTitle(QStringLiteral("员工资料管理"));

    EditorFactory = [] { return std::make_unique<TfrmEditEmployee>(); };
}

void TfrmZlEmployee::AddRecord()
{
    // The factory's unique_ptr is a temporary, so the editor is gone as soon as this call to
    // AddRecord ends.
    party::OpenEditor([this] { EditorFactory()->AddRecord(); });
}

void TfrmZlEmployee::EditRecord()
{
    if (!party::HasCurrentRow(*this, dm->fdZlEmployee, kNoRows))
        return;
    party::OpenEditor([this] { EditorFactory()->EditRecord(QString()); });
}

void TfrmZlEmployee::DelRecord()
{
    db::Query &q = dm->fdZlEmployee;
    if (!party::HasCurrentRow(*this, q, kNoRows))
        return;
    // The question comes after the row test, so it is not asked about an empty list, and refusing
    // it leaves the database and the list untouched.
    if (!AskMsg(QStringLiteral("是否真的要删除该员工资料。")))
        return;
    try {
        DeleteEmployee(dm->fdCon, q.field(QStringLiteral("EMPCODE")).asString());
    } catch (const std::exception &e) {
        // A failed delete returns before the reopen, so the list keeps its rows and its position.
        party::DeleteFailed(e);
        return;
    }
    party::ReopenNear(q);
}

void TfrmZlEmployee::RunImport()
{
    RunRegisteredCommand(party::kEmployeeImportCommand);
}
