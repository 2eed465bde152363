#include "masterdata/WarehouseLogic.h"

#include "core/Globals.h"
#include "platform/db/Error.h"
#include "platform/db/Transaction.h"

namespace masterdata {

namespace {

const KeyColumn kWarehouse{"ZLCKINFO", "CKNAME"};

std::vector<std::pair<QString, db::Value>> warehouseParams(const WarehouseInput &in,
                                                           const QString &stamp)
{
    return {
        {QStringLiteral("CKNAME"), in.CKNAME.trimmed()},
        {QStringLiteral("ADDR"), in.ADDR.trimmed()},
        {QStringLiteral("CKMAN"), in.CKMAN.trimmed()},
        {QStringLiteral("CKPHONE"), in.CKPHONE.trimmed()},
        {QStringLiteral("CKNOTE"), in.CKNOTE.trimmed()},
        {QStringLiteral("CKSTATE"), in.stateText.trimmed() == QStringLiteral("启用")},
        {QStringLiteral("OPERMAN"), strUserName.trimmed()},
        {QStringLiteral("LASTDATE"), stamp},
    };
}

} // namespace

const std::vector<KeyColumn> &WarehouseNameColumns()
{
    // The movement journal's key first: the bills renamed after it keep their journal rows.
    static const std::vector<KeyColumn> cols{
        {"MOVEKEYCK", "CKNAME"},
        {"BUSBILL", "CKNAME"}, {"RKBILL", "CKNAME"},    {"LRBILL", "CKNAME"},
        {"PDBILL", "CKNAME"},  {"DBILL", "CKNAME"},     {"DBBILL", "INCK"},
        {"DBBILL", "OUTCK"},   {"STOCKINFO", "CKNAME"}, {"SPZZ", "CKNAME"},
        {"SPZZ_2", "CKNAME"},  {"SPCX", "CKNAME"},      {"SPCX_2", "CKNAME"},
    };
    return cols;
}

const std::vector<KeyColumn> &WarehouseUseColumns()
{
    static const std::vector<KeyColumn> cols{
        {"BUSBILL", "CKNAME"}, {"LRBILL", "CKNAME"},    {"RKBILL", "CKNAME"},
        {"DBILL", "CKNAME"},   {"PDBILL", "CKNAME"},    {"DBBILL", "INCK"},
        {"DBBILL", "OUTCK"},   {"STOCKINFO", "CKNAME"}, {"SPZZ", "CKNAME"},
        {"SPZZ_2", "CKNAME"},  {"SPCX", "CKNAME"},      {"SPCX_2", "CKNAME"},
    };
    return cols;
}

CheckResult CheckWarehouseInput(db::Connection &conn, const WarehouseInput &in, bool addMode)
{
    if (in.CKNAME.trimmed().isEmpty())
        return CheckResult::refuse(kWarehouseNameEmpty, QStringLiteral("edtCode"));
    if (in.CKMAN.trimmed().isEmpty())
        return CheckResult::refuse(kWarehouseManEmpty, QStringLiteral("edtMan"));
    if (in.stateText.trimmed().isEmpty())
        return CheckResult::refuse(kWarehouseStateEmpty, QStringLiteral("cbbState"));
    if (addMode && KeyExists(conn, kWarehouse, in.CKNAME))
        return CheckResult::refuse(kWarehouseNameTaken, QStringLiteral("edtCode"));
    return {};
}

void SaveNewWarehouse(db::Connection &conn, const WarehouseInput &in)
{
    const QString stamp = NowText();
    auto p = warehouseParams(in, stamp);
    p.emplace_back(QStringLiteral("INPUTDATE"), stamp);
    conn.execute(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, ADDR, CKMAN, CKPHONE, CKNOTE, CKSTATE, "
                                "OPERMAN, INPUTDATE, LASTDATE) VALUES (:CKNAME, :ADDR, :CKMAN, "
                                ":CKPHONE, :CKNOTE, :CKSTATE, :OPERMAN, :INPUTDATE, :LASTDATE)"),
                 p);
    // Only a stored warehouse may become the default.
    if (in.makeDefault)
        SetDefaultWarehouse(in.CKNAME);
}

void SaveEditWarehouse(db::Connection &conn, const WarehouseInput &in)
{
    const int64_t n = conn.execute(
        QStringLiteral("UPDATE ZLCKINFO SET ADDR=:ADDR, CKMAN=:CKMAN, CKPHONE=:CKPHONE, "
                       "CKNOTE=:CKNOTE, CKSTATE=:CKSTATE, OPERMAN=:OPERMAN, LASTDATE=:LASTDATE "
                       "WHERE CKNAME=:CKNAME"),
        warehouseParams(in, NowText()));
    if (n != 1)
        throw InputError(kRecordGone);
    if (in.makeDefault)
        SetDefaultWarehouse(in.CKNAME);
}

QString WarehouseEditFailureText(const std::exception &e)
{
    if (auto *ie = dynamic_cast<const InputError *>(&e))
        return ie->message();
    const QString text = ErrorText(e);
    if (text.toLower().contains(QStringLiteral("violation of primary or unique key")))
        return kWarehouseDuplicate;
    return QStringLiteral("错误信息：") + text;
}

void SetDefaultWarehouse(const QString &name)
{
    WriteSysSetString(QStringLiteral("DefaultCk"), name.trimmed());
    DefaultCK = name.trimmed();
}

bool IsDefaultWarehouse(const QString &name)
{
    return DefaultCK.trimmed() == name.trimmed();
}

bool RenameWarehouse(db::Connection &conn, const QString &oldName, const QString &newName)
{
    return RenameKey(conn, WarehouseNameColumns(), kWarehouse, oldName, newName,
                     kWarehouseRenameTaken);
}

QString FindWarehouseUse(db::Connection &conn, const QString &name)
{
    return FindReference(conn, WarehouseUseColumns(), name);
}

bool DeleteWarehouse(db::Connection &conn, const QString &name)
{
    db::Transaction tr(conn);
    if (!FindWarehouseUse(conn, name).isEmpty())
        throw InputError(kWarehouseInUse);
    const int64_t n = conn.execute(QStringLiteral("DELETE FROM ZLCKINFO WHERE CKNAME=:n"),
                                   {{QStringLiteral("n"), name.trimmed()}});
    tr.commit();
    return n > 0;
}

} // namespace masterdata
