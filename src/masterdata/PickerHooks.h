// Installs the master-data pickers into the hooks that core and the other subsystems call
// (core/PickerHooks.h), and the lookup-list windows into the main menu's registry.
//
// The pickers' "新增" opens the goods, partner or employee editor in add mode; those editors
// register themselves here (the function creates the editor, runs its AddRecord modally and frees
// it). Without a registered editor the picker's "新增" stays disabled.
#pragma once

#include <functional>

enum class PickerEditor { Goods, Custom, Employee };

using AddRecordFn = std::function<void()>;
void SetPickerAddEditor(PickerEditor which, AddRecordFn fn);
AddRecordFn PickerAddEditor(PickerEditor which);

// Sets SelectGoodsHook, SelectCustomHook, SelectEmpHook, SelectClassHook and ShowGroupHook, and
// calls RegisterLookupCommands.
void RegisterMasterDataPickers();
// The lookup lists of the main menu ("基础资料": mmColor 1, mmPinPai 2, mmSpKG 3, mmDW 6,
// mmMoneyType 7, mmShType 8, mmCarNO 9, mmInType 10, mmOutType 11) open TfrmGroup for maintenance.
void RegisterLookupCommands();
