// Installs the other-receipt and other-issue editors into the hook their lists open them through
// (inventory/EditorHooks.h).
#pragma once

void RegisterRkBillEditors();
