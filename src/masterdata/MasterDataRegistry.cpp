/*
 * Hands the master-data windows to the rest of the program as functions rather than objects. A tab
 * factory returns a new window to its caller, while the editor and import callbacks build their
 * window, run it and destroy it within the one call.
 */
#include "masterdata/MasterDataRegistry.h"

#include "core/MainForm.h"
#include "masterdata/GoodsWindowLinks.h"
#include "masterdata/PartyWindows.h"
#include "masterdata/PickerHooks.h"
#include "masterdata/Unit_CustomPrice.h"
#include "masterdata/Unit_ExcelToCustom.h"
#include "masterdata/Unit_ExcelToSp.h"
#include "masterdata/Unit_ExceltoEmp.h"
#include "masterdata/Unit_ZlBank.h"
#include "masterdata/Unit_ZlCkInfo.h"
#include "masterdata/Unit_ZlCustom.h"
#include "masterdata/Unit_ZlCustomEdit.h"
#include "masterdata/Unit_ZlEmployee.h"
#include "masterdata/Unit_ZlEmployeeEdit.h"
#include "masterdata/Unit_ZlSp.h"
#include "masterdata/Unit_ZlSpInput.h"

#include <memory>

namespace {

template <class Window>
void tab(const QString &cls, const QString &caption)
{
    // The window type lives in the lambda's body, and the explicit return type gives all
    // instantiations the same signature. The window gets no parent here.
    RegisterTabWindow(cls, caption, []() -> QWidget * { return new Window; });
}

// Created without an owner, shown modally and freed here; the list reloads afterwards.
template <class Window>
void runModal()
{
    auto w = std::make_unique<Window>();
    w->exec();
}

// Parent for the modal editors; null while there is no main form, and the editor is then built
// without a parent.
QWidget *mainWidget()
{
    return MainForm() ? MainForm()->MainWidget() : nullptr;
}

} // namespace

void RegisterMasterDataWindows()
{
    tab<TfrmZlSp>(QStringLiteral("TfrmZlSp"), QStringLiteral("商品资料管理"));
    tab<TfrmZlCkInfo>(QStringLiteral("TfrmZlCkInfo"), QStringLiteral("仓库设置"));
    tab<TfrmZlCustom>(QStringLiteral("TfrmZlCustom"), QStringLiteral("客户供应商资料管理"));
    tab<TfrmZlEmployee>(QStringLiteral("TfrmZlEmployee"), QStringLiteral("员工资料管理"));
    tab<TfrmZlBank>(QStringLiteral("TfrmZlBank"), QStringLiteral("结算帐户管理"));
    tab<TfrmCustomPrice>(QStringLiteral("TfrmCustomPrice"), QStringLiteral("销售价格设置"));

    // The pickers' "新增" opens these editors in add mode.
    SetPickerAddEditor(PickerEditor::Goods, [] {
        // A stack object: the editor is destroyed once AddRecord returns, so nothing may keep a
        // pointer to it.
        TfrmEditSp ed;
        ed.AddRecord();
    });
    SetPickerAddEditor(PickerEditor::Custom, [] {
        TfrmEditCustom ed(mainWidget());
        ed.AddRecord();
    });
    SetPickerAddEditor(PickerEditor::Employee, [] {
        TfrmEditEmployee ed(mainWidget());
        ed.AddRecord();
    });

    RegisterCommand(goodswin::kGoodsImportCommand, &runModal<TfrmExcelToSp>);
    RegisterCommand(party::kCustomImportCommand, &runModal<TfrmExcelToCustom>);
    RegisterCommand(party::kEmployeeImportCommand, &runModal<TfrmExceltoEmp>);
}
