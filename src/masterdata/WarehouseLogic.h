// Warehouses (ZLCKINFO) without their windows: the warehouse editor's input check and saves, the
// default warehouse, renaming a warehouse in every table that stores its name, and the list's
// usage check and delete. Warehouses are referred to everywhere by their name.
#pragma once

#include "masterdata/MasterDataCommon.h"

#include <QString>
#include <exception>
#include <vector>

namespace masterdata {

// The warehouse editor's fields as typed; every text is trimmed before it is checked or stored.
struct WarehouseInput
{
    QString CKNAME;
    QString ADDR;
    QString CKMAN;
    QString CKPHONE;
    QString CKNOTE;
    QString stateText;        // cbbState: "启用" stores TRUE, anything else FALSE
    bool makeDefault = false; // btnDefault "设为默认仓库"
};

inline const QString kWarehouseNameEmpty = QStringLiteral("仓库名称不能为空。");
inline const QString kWarehouseManEmpty = QStringLiteral("仓管员不能为空。");
inline const QString kWarehouseStateEmpty = QStringLiteral("请选择使用状态。");
inline const QString kWarehouseNameTaken = QStringLiteral("已存在该仓库名称，请重新输入一个。");
inline const QString kWarehouseDuplicate = QStringLiteral("系统已存在相同仓库，请重新输入。");
inline const QString kWarehouseRenameTaken = QStringLiteral("系统已存在该名称，请输入另一个。");
inline const QString kWarehouseRenamed =
    QStringLiteral("名称修改成功，刷新仓库资料窗口将会看到已修改的名称。");
inline const QString kWarehouseInUse = QStringLiteral("该仓库已使用，不有删除");

// Every column besides ZLCKINFO.CKNAME that stores a warehouse name, in rename order.
const std::vector<KeyColumn> &WarehouseNameColumns();
// The delete check's look-ups in their order (transfers by target and by source).
const std::vector<KeyColumn> &WarehouseUseColumns();

// The editor's CheckInput in its order; addMode adds the duplicate-name check.
CheckResult CheckWarehouseInput(db::Connection &conn, const WarehouseInput &in, bool addMode);

// Inserts the warehouse (INPUTDATE and LASTDATE now, OPERMAN the operator). With makeDefault,
// the name becomes the default warehouse once the row is stored. Throws db::Error.
void SaveNewWarehouse(db::Connection &conn, const WarehouseInput &in);
// Rewrites every column of the warehouse named in.CKNAME but the name and INPUTDATE; the default
// as for a new one. A warehouse that no longer exists throws InputError.
void SaveEditWarehouse(db::Connection &conn, const WarehouseInput &in);
// The text the editor shows when a save of an existing warehouse failed.
QString WarehouseEditFailureText(const std::exception &e);

// The default step: DefaultCk of SysSet.ini and the run-time DefaultCK become the trimmed name.
void SetDefaultWarehouse(const QString &name);
// True when the trimmed default setting names this warehouse (the editor ticks its box).
bool IsDefaultWarehouse(const QString &name);

// "修改名称": renames the warehouse in every table that stores its name, all or nothing; blank:
// false; an existing name: InputError(kWarehouseRenameTaken). The default setting keeps the old
// name.
bool RenameWarehouse(db::Connection &conn, const QString &oldName, const QString &newName);

// The first table using the warehouse (a stock row counts at quantity 0), empty when none.
QString FindWarehouseUse(db::Connection &conn, const QString &name);
// Deletes an unused warehouse, checking again inside its transaction: a use throws
// InputError(kWarehouseInUse). False when there was no such row.
bool DeleteWarehouse(db::Connection &conn, const QString &name);

} // namespace masterdata
