#include "masterdata/EmployeeLogic.h"

#include "core/Globals.h"
#include "core/IMCode.h"

namespace masterdata {

namespace {

std::vector<std::pair<QString, db::Value>> employeeParams(const EmployeeInput &in,
                                                          const QString &stamp)
{
    const int classId = ClassIdOf(in.classText, kEmployeeClassEmpty, QStringLiteral("edtClass"));
    const QString name = in.EMPNAME.trimmed();
    return {
        {QStringLiteral("CLASSID"), classId},
        {QStringLiteral("EMPNAME"), name},
        {QStringLiteral("EMPSEX"), in.EMPSEX.trimmed()},
        {QStringLiteral("EMPPHONE"), in.EMPPHONE.trimmed()},
        {QStringLiteral("EMPADDR"), in.EMPADDR.trimmed()},
        {QStringLiteral("EMPINDATE"), in.EMPINDATE.isValid() ? db::Value(in.EMPINDATE) : db::Value()},
        {QStringLiteral("EMPSTATE"), in.stateText.trimmed() == QStringLiteral("在职")},
        {QStringLiteral("EMPNOTE"), in.EMPNOTE.trimmed()},
        {QStringLiteral("OPERMAN"), strUserName.trimmed()},
        {QStringLiteral("LASTDATE"), stamp},
        {QStringLiteral("IMCODE"), GetIMCode(name).trimmed()},
    };
}

} // namespace

CheckResult CheckEmployeeInput(db::Connection &conn, const EmployeeInput &in, bool addMode)
{
    if (in.EMPCODE.trimmed().isEmpty())
        return CheckResult::refuse(kEmployeeCodeEmpty, QStringLiteral("edtCode"));
    if (in.EMPNAME.trimmed().isEmpty())
        return CheckResult::refuse(kEmployeeNameEmpty, QStringLiteral("edtName"));
    if (in.EMPSEX.trimmed().isEmpty())
        return CheckResult::refuse(kEmployeeSexEmpty, QStringLiteral("cbbSex"));
    if (in.classText.trimmed().isEmpty())
        return CheckResult::refuse(kEmployeeClassEmpty, QStringLiteral("edtClass"));
    if (in.stateText.trimmed().isEmpty())
        return CheckResult::refuse(kEmployeeStateEmpty, QStringLiteral("cbbState"));
    if (addMode && KeyExists(conn, {"ZLEMPLOYEE", "EMPCODE"}, in.EMPCODE))
        return CheckResult::refuse(kEmployeeCodeTaken, QStringLiteral("edtCode"));
    return {};
}

QString SaveNewEmployee(db::Connection &conn, const EmployeeInput &in,
                        const std::function<QString()> &drawCode)
{
    const QString stamp = NowText();
    auto params = employeeParams(in, stamp);
    params.emplace_back(QStringLiteral("INPUTDATE"), stamp);
    const QString code =
        InsertWithCode(conn, in.EMPCODE, drawCode, kEmployeeCodeEmpty, [&](const QString &c) {
            auto p = params;
            p.emplace_back(QStringLiteral("EMPCODE"), c);
            conn.execute(QStringLiteral(
                             "INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME, EMPSEX, EMPPHONE, EMPADDR, "
                             "EMPINDATE, EMPNOTE, EMPSTATE, OPERMAN, CLASSID, IMCODE, INPUTDATE, "
                             "LASTDATE) VALUES (:EMPCODE, :EMPNAME, :EMPSEX, :EMPPHONE, :EMPADDR, "
                             ":EMPINDATE, :EMPNOTE, :EMPSTATE, :OPERMAN, :CLASSID, :IMCODE, "
                             ":INPUTDATE, :LASTDATE)"),
                         p);
        });
    // Only a stored employee may become the default handler.
    if (in.makeDefault)
        SetDefaultEmployee(in.EMPNAME);
    return code;
}

void SaveEditEmployee(db::Connection &conn, const QString &oldCode, const EmployeeInput &in)
{
    auto p = employeeParams(in, NowText());
    p.emplace_back(QStringLiteral("EMPCODE"), in.EMPCODE.trimmed());
    p.emplace_back(QStringLiteral("OLDCODE"), oldCode.trimmed());
    const int64_t n = conn.execute(
        QStringLiteral("UPDATE ZLEMPLOYEE SET EMPCODE=:EMPCODE, EMPNAME=:EMPNAME, EMPSEX=:EMPSEX, "
                       "EMPPHONE=:EMPPHONE, EMPADDR=:EMPADDR, EMPINDATE=:EMPINDATE, "
                       "EMPNOTE=:EMPNOTE, EMPSTATE=:EMPSTATE, OPERMAN=:OPERMAN, CLASSID=:CLASSID, "
                       "IMCODE=:IMCODE, LASTDATE=:LASTDATE WHERE EMPCODE=:OLDCODE"),
        p);
    if (n != 1)
        throw InputError(kRecordGone);
    if (in.makeDefault)
        SetDefaultEmployee(in.EMPNAME);
}

QString EmployeeEditFailureText(const std::exception &e)
{
    if (auto *ie = dynamic_cast<const InputError *>(&e))
        return ie->message();
    const QString text = ErrorText(e);
    if (text.toLower().contains(QStringLiteral("violation of primary or unique key")))
        return kEmployeeDuplicate;
    return QStringLiteral("错误信息：") + text;
}

void SetDefaultEmployee(const QString &name)
{
    WriteSysSetString(QStringLiteral("DefaultEmp"), name.trimmed());
    DefaultEmp = name.trimmed();
}

bool IsDefaultEmployee(const QString &name)
{
    return DefaultEmp.trimmed() == name.trimmed();
}

bool DeleteEmployee(db::Connection &conn, const QString &code)
{
    return conn.execute(QStringLiteral("DELETE FROM ZLEMPLOYEE WHERE EMPCODE=:c"),
                        {{QStringLiteral("c"), code.trimmed()}}) > 0;
}

} // namespace masterdata
