#include "masterdata/ImportRegistry.h"

#include "core/MainForm.h"
#include "masterdata/GoodsRegistry.h"
#include "masterdata/PartyRegistry.h"
#include "masterdata/Unit_ExcelToCustom.h"
#include "masterdata/Unit_ExcelToSp.h"
#include "masterdata/Unit_ExceltoEmp.h"

#include <memory>

namespace {

// Created without an owner, shown modally and freed here; the list reloads afterwards.
template <class Window>
void runModal()
{
    auto w = std::make_unique<Window>();
    w->exec();
}

} // namespace

void RegisterImportWindows()
{
    RegisterCommand(goodswin::kGoodsImportCommand, &runModal<TfrmExcelToSp>);
    RegisterCommand(party::kCustomImportCommand, &runModal<TfrmExcelToCustom>);
    RegisterCommand(party::kEmployeeImportCommand, &runModal<TfrmExceltoEmp>);
}
