/*
 * Turns the employee editor's fields into checked and stored rows, and keeps the default handler
 * of new bills. CheckEmployeeInput comes before a save; both saves build their columns through
 * employeeValues and pass them to the shared record helpers. The default handler is changed last,
 * once the write has returned without an error. The text column list and the table description
 * serve the sheet import too, so a change to either reaches both.
 */
#include "masterdata/EmployeeLogic.h"

#include "core/Globals.h"
#include "masterdata/RecordRules.h"

namespace masterdata {

namespace {

const RecordTable kEmployeeTable{{"ZLEMPLOYEE", "EMPCODE"}, "EMPNAME", {}};

// The columns a save writes besides the number, the operator, the stamps and the pinyin code.
ColumnValues employeeValues(const EmployeeInput &in)
{
    // The id is the number before the bracket, so "12)仓库" gives 12. A text without a usable id
    // throws InputError here, before any statement runs.
    const int classId = ClassIdOf(in.classText, kEmployeeClassEmpty, QStringLiteral("edtClass"));
    ColumnValues v;
    AddTexts(v, in, EmployeeTextColumns());
    // A date that is not set is stored as null. The state word becomes a truth value: "在职" gives
    // true, "离职" or any other text false.
    v.insert(v.end(), {
        {QStringLiteral("CLASSID"), classId},
        {QStringLiteral("EMPSEX"), in.EMPSEX.trimmed()},
        {QStringLiteral("EMPINDATE"), in.EMPINDATE.isValid() ? db::Value(in.EMPINDATE) : db::Value()},
        {QStringLiteral("EMPSTATE"), in.stateText.trimmed() == kEmployeeStateWords.yes},
    });
    return v;
}

} // namespace

const RecordTable &EmployeeRecordTable()
{
    return kEmployeeTable;
}

const std::vector<TextColumn<EmployeeInput>> &EmployeeTextColumns()
{
    static const std::vector<TextColumn<EmployeeInput>> cols{
        {"EMPNAME", &EmployeeInput::EMPNAME},
        {"EMPPHONE", &EmployeeInput::EMPPHONE},
        {"EMPADDR", &EmployeeInput::EMPADDR},
        {"EMPNOTE", &EmployeeInput::EMPNOTE},
    };
    return cols;
}

CheckResult CheckEmployeeInput(db::Connection &conn, const EmployeeInput &in, bool addMode)
{
    // Add mode alone looks for a number already taken. On an edit such a number fails in the
    // update itself, and EmployeeEditFailureText words that error.
    return CheckRecord(conn, addMode,
                       {{in.EMPCODE, kEmployeeCodeEmpty, QStringLiteral("edtCode")},
                        {in.EMPNAME, kEmployeeNameEmpty, QStringLiteral("edtName")},
                        {in.EMPSEX, kEmployeeSexEmpty, QStringLiteral("cbbSex")},
                        {in.classText, kEmployeeClassEmpty, QStringLiteral("edtClass")},
                        {in.stateText, kEmployeeStateEmpty, QStringLiteral("cbbState")}},
                       {{kEmployeeTable.key, in.EMPCODE, kEmployeeCodeTaken, QStringLiteral("edtCode")}});
}

QString SaveNewEmployee(db::Connection &conn, const EmployeeInput &in,
                        const std::function<QString()> &drawCode)
{
    const QString stamp = NowText();
    const ColumnValues values = employeeValues(in);
    // The insert can run again with a newly drawn number, so values and stamp are made once
    // beforehand and are not moved into it.
    const QString code = InsertWithCode(conn, in.EMPCODE, drawCode, kEmployeeCodeEmpty,
                                        [&](const QString &c) { InsertRecord(conn, kEmployeeTable, c, values, stamp); });
    // Only a stored employee may become the default handler.
    if (in.makeDefault)
        SetDefaultEmployee(in.EMPNAME);
    return code;
}

void SaveEditEmployee(db::Connection &conn, const QString &oldCode, const EmployeeInput &in)
{
    // The number is rewritten in place: the row is found by the number it was opened with.
    ColumnValues values = employeeValues(in);
    // employeeValues leaves the number out, so it is added here: a row opened as E01 and typed as
    // E02 is found by E01 and becomes E02.
    values.emplace_back(QStringLiteral("EMPCODE"), in.EMPCODE.trimmed());
    UpdateRecord(conn, kEmployeeTable, oldCode, std::move(values), NowText());
    if (in.makeDefault)
        SetDefaultEmployee(in.EMPNAME);
}

QString EmployeeEditFailureText(const std::exception &e)
{
    return SaveFailureText(e, kEmployeeDuplicate);
}

void SetDefaultEmployee(const QString &name)
{
    // The setting's key and the run-time variable go together, because IsDefaultEmployee compares
    // with the variable alone.
    SetDefaultName(QStringLiteral("DefaultEmp"), DefaultEmp, name);
}

bool IsDefaultEmployee(const QString &name)
{
    return IsDefaultName(DefaultEmp, name);
}

bool DeleteEmployee(db::Connection &conn, const QString &code)
{
    return DeleteKeyRows(conn, kEmployeeTable.key, code) > 0;
}

} // namespace masterdata
