// Undoes what RegisterAllSubsystems wired (window classes, editor and picker hooks, the kind
// registries), so the next case starts from a program with nothing registered.
#pragma once

#include "core/BillEditorFrame.h"
#include "core/MainForm.h"
#include "core/PickerHooks.h"
#include "core/UnitBaseBillForm.h"
#include "core/rules/BillKinds.h"
#include "masterdata/PickerHooks.h"

namespace lztest {

inline void UnwireAllSubsystems()
{
    ClearRegistry();
    BillHooks() = BillEditorHooks();
    SelectGoodsHook = nullptr;
    SelectCustomHook = nullptr;
    SelectEmpHook = nullptr;
    SelectClassHook = nullptr;
    ShowGroupHook = nullptr;
    for (auto w : {PickerEditor::Goods, PickerEditor::Custom, PickerEditor::Employee})
        SetPickerAddEditor(w, {});
    bills::ClearBillRegistries();
}

} // namespace lztest
