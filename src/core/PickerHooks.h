// The master-data pickers as the rest of the program calls them. The windows live in master data,
// which core may not include, so master data installs them here at start-up
// (RegisterMasterDataPickers). Each hook creates its picker without an owner, shows it modally and
// frees it, also when an exception passes. A hook that is not installed is empty: test it first.
//
// The dataset pickers leave their choice in the data module: the caller reads the rows it needs
// and then closes dm->fdSelectSP, dm->fdSelectCustom or dm->fdSelectEmp, also when an exception
// passes; the picker itself never closes them.
#pragma once

#include <QList>
#include <QString>
#include <functional>

// Goods (TfrmSelectSp). ckName: the trimmed warehouse name whose stock the picker shows (empty:
// none); billType: the bill kind ("XS", "JH", ... or empty), which decides the price columns;
// snScan: the caller has already opened dm->fdSelectSP with its own filter and the picker shows
// those rows. True when goods were chosen: rows (when given) receives the chosen rows of
// dm->fdSelectSP in ascending order, and the dataset's current row is the one current at the choice.
using SelectGoodsFn = std::function<bool(const QString &ckName, const QString &billType, bool snScan,
                                         QList<int> *rows)>;
// Partner (TfrmSelectCustom) or employee (TfrmSelectEmp): true when a row was chosen; it is the
// current row of dm->fdSelectCustom or dm->fdSelectEmp.
using SelectRecordFn = std::function<bool()>;
// Category (TfrmClassSelect) of the table "ZlSpClass", "ZlCustomClass" or "ZlEmployeeClass":
// "<id>)<name>" of the chosen category, empty when nothing was chosen.
using SelectClassFn = std::function<QString(const QString &classTableName)>;
// Lookup list (TfrmGroup) of a list number: the picked value (trimmed), empty when none.
using ShowGroupFn = std::function<QString(int type)>;

extern SelectGoodsFn SelectGoodsHook;
extern SelectRecordFn SelectCustomHook;
extern SelectRecordFn SelectEmpHook;
extern SelectClassFn SelectClassHook;
extern ShowGroupFn ShowGroupHook;
