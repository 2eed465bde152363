// Registration of the three Excel import windows under the commands through which the goods,
// partner and employee lists open them ("导入").
#pragma once

// Registers TfrmExcelToSp, TfrmExcelToCustom and TfrmExceltoEmp as modal commands.
void RegisterImportWindows();
