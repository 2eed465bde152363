// Employees (ZLEMPLOYEE) without their windows: the employee editor's input check and saves, the
// default handler of new bills, and the delete. Bills store an employee's name, not the code, so
// neither is ever cascaded and nothing is checked before a delete.
#pragma once

#include "masterdata/RecordRules.h"

#include <QDate>
#include <QString>
#include <exception>
#include <functional>
#include <vector>

namespace masterdata {

// The employee editor's fields as typed; every text is trimmed before it is checked or stored.
struct EmployeeInput
{
    QString EMPCODE;
    QString EMPNAME;
    QString EMPSEX;          // cbbSex: "男性" or "女性"
    QString stateText;       // cbbState: "在职" stores TRUE, anything else FALSE
    QString classText;       // edtClass: "<CLASSID>)<department name>"
    QString EMPPHONE, EMPADDR;
    QDate EMPINDATE;         // dDate; stored without time
    QString EMPNOTE;         // mmNote
    bool makeDefault = false;  // btnDefault "设为单据的默认经手人"
};

// The words the editor offers for EMPSTATE: the first stores TRUE, the second FALSE. The list's
// search takes them too.
inline const db::TruthWords kEmployeeStateWords{QStringLiteral("在职"), QStringLiteral("离职")};

inline const QString kEmployeeCodeEmpty = QStringLiteral("工号不能为空。");
inline const QString kEmployeeNameEmpty = QStringLiteral("姓名不能为空。");
inline const QString kEmployeeSexEmpty = QStringLiteral("请选择性别。");
inline const QString kEmployeeClassEmpty = QStringLiteral("请选择所属分类。");
inline const QString kEmployeeStateEmpty = QStringLiteral("请选择职员状态。");
inline const QString kEmployeeCodeTaken = QStringLiteral("系统已存在相同的工号。");
inline const QString kEmployeeDuplicate = QStringLiteral("系统已存在相同工号，请重新输入。");

// The text columns stored trimmed from their members of the input, the name first, in the
// order the sheet import checks their widths.
const std::vector<TextColumn<EmployeeInput>> &EmployeeTextColumns();
// The table a save of a new or changed record writes, as the sheet import writes it too.
const RecordTable &EmployeeRecordTable();

// The editor's CheckInput in its order; addMode adds the duplicate-code check.
CheckResult CheckEmployeeInput(db::Connection &conn, const EmployeeInput &in, bool addMode);

// Inserts the employee (IMCODE from the name, INPUTDATE and LASTDATE now, OPERMAN the operator);
// drawCode as for goods. With makeDefault the name becomes the default handler once the row is
// stored. Returns the code stored.
QString SaveNewEmployee(db::Connection &conn, const EmployeeInput &in,
                        const std::function<QString()> &drawCode = {});
// Rewrites the employee stored under oldCode, the number included (changed in place, nothing else
// follows it); INPUTDATE stays. A number another employee has fails with the database's key error
// (see EmployeeEditFailureText); an employee that no longer exists throws InputError.
void SaveEditEmployee(db::Connection &conn, const QString &oldCode, const EmployeeInput &in);
// The text the editor shows when a save of an existing employee failed.
QString EmployeeEditFailureText(const std::exception &e);

// DefaultEmp of SysSet.ini and the run-time DefaultEmp become the trimmed name.
void SetDefaultEmployee(const QString &name);
// True when the trimmed default handler is this name (the editor ticks its box).
bool IsDefaultEmployee(const QString &name);

// Deletes the employee; bills and operators keep what they hold. False when there was no such row.
bool DeleteEmployee(db::Connection &conn, const QString &code);

} // namespace masterdata
