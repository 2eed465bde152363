// The master-data subsystem with the main window: its tab windows (goods, warehouses, customers and
// suppliers, employees, settlement accounts, customer prices), the editors the pickers' "新增"
// opens, and the three Excel imports as the commands through which the lists open them. (The
// pickers themselves are installed by RegisterMasterDataPickers, PickerHooks.h.)
#pragma once

// Tab windows under their class names and captions as the main menu opens them: TfrmZlSp
// ("商品资料管理", mmSpInfo), TfrmZlCkInfo, TfrmZlCustom, TfrmZlEmployee, TfrmZlBank and
// TfrmCustomPrice; the goods, partner and employee editors as the pickers' "新增"; the imports
// TfrmExcelToSp, TfrmExcelToCustom and TfrmExceltoEmp as modal commands.
void RegisterMasterDataWindows();
