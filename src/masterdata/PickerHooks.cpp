/*
 * Connects the pickers and lookup windows to the hooks and commands through which other code opens
 * them. Each hook creates its window on the stack, runs it and copies the result out before the
 * window is destroyed. Editors for adding records are kept in a small table indexed by
 * PickerEditor.
 */
#include "masterdata/PickerHooks.h"

#include "core/MainForm.h"
#include "core/PickerHooks.h"
#include "masterdata/Unit_ClassSelect.h"
#include "masterdata/Unit_Group.h"
#include "masterdata/Unit_SelectCustom.h"
#include "masterdata/Unit_SelectEmp.h"
#include "masterdata/Unit_SelectSp.h"

#include <array>

namespace {

// A local static is built on first use, so registering an editor works even during static
// initialisation. The size must match the enumerators of PickerEditor, whose values are the
// indexes.
std::array<AddRecordFn, 3> &editors()
{
    static std::array<AddRecordFn, 3> e;
    return e;
}

QString showGroup(int type)
{
    TfrmGroup f;
    f.ShowME(type);
    return f.FClassName;
}

} // namespace

void SetPickerAddEditor(PickerEditor which, AddRecordFn fn)
{
    editors()[size_t(which)] = std::move(fn);
}

AddRecordFn PickerAddEditor(PickerEditor which)
{
    // Returns a copy, which is empty when no editor was registered; test it before calling.
    return editors()[size_t(which)];
}

void RegisterMasterDataPickers()
{
    SelectGoodsHook = [](const QString &ckName, const QString &billType, bool snScan, QList<int> *rows) {
        TfrmSelectSp f;
        f.FCKName = ckName.trimmed();
        f.bIsSnScan = snScan;
        f.ShowSpInfo(billType);
        // The caller's list is written only after a choice, so a cancelled picker leaves it as it
        // was.
        if (f.FIsSelect && rows)
            *rows = f.SelectedRows();
        return f.FIsSelect;
    };
    SelectCustomHook = [] {
        TfrmSelectCustom f;
        f.exec();
        return f.FIsSelect;
    };
    SelectEmpHook = [] {
        TfrmSelectEmp f;
        f.exec();
        return f.FIsSelect;
    };
    SelectClassHook = [](const QString &classTableName) {
        TfrmClassSelect f;
        f.ShowMe(classTableName);
        return f.GetClass();
    };
    ShowGroupHook = showGroup;
    RegisterLookupCommands();
}

void RegisterLookupCommands()
{
    RegisterLookupLists([](int type) { showGroup(type); });
    for (int type = 1; type <= 12; ++type)
        if (const QString name = TfrmGroup::MenuCommandOf(type); !name.isEmpty())
            RegisterCommand(name, [type] { showGroup(type); });
}
