/*
 * Registers the goods list as a tab window and the goods editor as the picker's add action, and
 * opens the pickers and, by command name, the import and label windows.
 */
#include "masterdata/GoodsRegistry.h"

#include "core/MainForm.h"
#include "masterdata/PickerHooks.h"
#include "masterdata/Unit_ClassSelect.h"
#include "masterdata/Unit_Group.h"
#include "masterdata/Unit_ZlSp.h"
#include "masterdata/Unit_ZlSpInput.h"

void RegisterGoodsWindows()
{
    RegisterTabWindow(QStringLiteral("TfrmZlSp"), QStringLiteral("商品资料管理"),
                      [] { return new TfrmZlSp; });
    // The goods picker's "新增".
    SetPickerAddEditor(PickerEditor::Goods, [] {
        // A new editor is made for each request and destroyed when AddRecord returns, so nothing
        // typed carries over.
        TfrmEditSp ed;
        ed.AddRecord();
    });
}

namespace goodswin {

QString PickCategory(const QString &classTableName)
{
    TfrmClassSelect f;
    f.ShowMe(classTableName);
    return f.GetClass();
}

QString PickLookupValue(int listType)
{
    TfrmGroup f;
    f.ShowME(listType);
    return f.FClassName.trimmed();
}

bool ShowGoodsImport()
{
    return RunRegisteredCommand(kGoodsImportCommand);
}

bool ShowBarCodeLabels()
{
    return RunRegisteredCommand(kBarCodeLabelsCommand);
}

} // namespace goodswin
