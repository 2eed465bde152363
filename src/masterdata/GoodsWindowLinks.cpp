/*
 * Opens the category and lookup pickers as local dialogs and returns their choice as text, and
 * starts the goods import and label windows through their registered commands.
 */
#include "masterdata/GoodsWindowLinks.h"

#include "core/MainForm.h"
#include "masterdata/Unit_ClassSelect.h"
#include "masterdata/Unit_Group.h"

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
