// The windows of other units that the goods windows open: the category and lookup pickers of this
// subsystem, and the goods import and the barcode labels through the main window's command
// registry (the label window belongs to the shell, which this subsystem may not include).
#pragma once

#include <QString>

namespace goodswin {

// Commands under which the goods import window and the barcode label window are registered
// (RegisterCommand of core/MainForm.h) by the units that own them.
inline const QString kGoodsImportCommand = QStringLiteral("TfrmExcelToSp");
inline const QString kBarCodeLabelsCommand = QStringLiteral("TfrmPrintBarCode");

// The category picker (TfrmClassSelect) on a category table: "<id>)<name>", empty when closed
// without a choice.
QString PickCategory(const QString &classTableName);
// A lookup list's (TfrmGroup) picked value, trimmed; empty when none.
QString PickLookupValue(int listType);
// The goods import window and the barcode label window, modally; false when not registered.
bool ShowGoodsImport();
bool ShowBarCodeLabels();

} // namespace goodswin
