/*
 * Applies the shared record rules to warehouses: input check, insert, update, rename, usage search
 * and delete. A warehouse is identified by its name, and other tables store that name, so a rename
 * must reach each of those columns and a delete must search them first. The save functions do not
 * call CheckWarehouseInput; callers run it beforehand.
 */
#include "masterdata/WarehouseLogic.h"

#include "core/Globals.h"
#include "masterdata/RecordRules.h"

namespace masterdata {

namespace {

const RecordTable kWarehouseTable{{"ZLCKINFO", "CKNAME"}, nullptr, {}};
// Refers into the table above, so the duplicate check, rename and delete use the same key column
// as the saves.
const KeyColumn &kWarehouse = kWarehouseTable.key;

// The columns a save writes besides the name, the operator and the stamps.
ColumnValues warehouseValues(const WarehouseInput &in)
{
    // The state becomes a boolean: "启用", with or without outer blanks, gives true and any other
    // text false. An empty state is refused by CheckWarehouseInput.
    return {
        {QStringLiteral("ADDR"), in.ADDR.trimmed()},
        {QStringLiteral("CKMAN"), in.CKMAN.trimmed()},
        {QStringLiteral("CKPHONE"), in.CKPHONE.trimmed()},
        {QStringLiteral("CKNOTE"), in.CKNOTE.trimmed()},
        {QStringLiteral("CKSTATE"), in.stateText.trimmed() == QStringLiteral("启用")},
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

// The rename list without MOVEKEYCK, so journal rows alone do not block a delete. A new column
// that stores a warehouse name belongs in both lists; DBBILL appears twice because a row names two
// warehouses.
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
    return CheckRecord(conn, addMode,
                       {{in.CKNAME, kWarehouseNameEmpty, QStringLiteral("edtCode")},
                        {in.CKMAN, kWarehouseManEmpty, QStringLiteral("edtMan")},
                        {in.stateText, kWarehouseStateEmpty, QStringLiteral("cbbState")}},
                       {{kWarehouse, in.CKNAME, kWarehouseNameTaken, QStringLiteral("edtCode")}});
}

void SaveNewWarehouse(db::Connection &conn, const WarehouseInput &in)
{
    InsertRecord(conn, kWarehouseTable, in.CKNAME.trimmed(), warehouseValues(in), NowText());
    // Only a stored warehouse may become the default.
    if (in.makeDefault)
        SetDefaultWarehouse(in.CKNAME);
}

void SaveEditWarehouse(db::Connection &conn, const WarehouseInput &in)
{
    // The name only finds the row here; changing it is the job of RenameWarehouse.
    UpdateRecord(conn, kWarehouseTable, in.CKNAME, warehouseValues(in), NowText());
    // Without the tick nothing is called, so clearing it does not take the default away from this
    // warehouse.
    if (in.makeDefault)
        SetDefaultWarehouse(in.CKNAME);
}

QString WarehouseEditFailureText(const std::exception &e)
{
    return SaveFailureText(e, kWarehouseDuplicate);
}

void SetDefaultWarehouse(const QString &name)
{
    SetDefaultName(QStringLiteral("DefaultCk"), DefaultCK, name);
}

bool IsDefaultWarehouse(const QString &name)
{
    return IsDefaultName(DefaultCK, name);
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
    // The callback returns the reason for refusing, and empty text lets the delete go on. A name
    // still found in STOCKINFO, for example, makes FindWarehouseUse non-empty and yields
    // kWarehouseInUse.
    return DeleteUnusedRecord(conn, kWarehouse, name, [&] {
        return FindWarehouseUse(conn, name).isEmpty() ? QString() : kWarehouseInUse;
    });
}

} // namespace masterdata
