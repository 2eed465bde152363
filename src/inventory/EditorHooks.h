// How the other-receipt and other-issue lists reach windows that live elsewhere: the bill
// editors (written in their own units) and the print window (in the shell, which inventory may
// not include). Whoever owns those windows installs the hooks at start-up; a list whose hook is
// empty tells the operator that the window is not available instead of doing nothing.
#pragma once

#include "core/Types.h"
#include "inventory/rules/StockPosting.h"

#include <QString>
#include <functional>

namespace inventory {

// Opens the editor of an other receipt (BillKind::RK) or other issue (BillKind::CK) modally:
// otAdd with an empty code, otEdit or otView of the bill with that code. Frees the editor before
// returning, also when an exception passes; errors reach the list, which reports them.
using OpenRkBillEditorFn = std::function<void(BillKind kind, TOpType mode, const QString &billCode)>;
inline OpenRkBillEditorFn OpenRkBillEditor;

// Prints the stored bill of that code with the kind's print templates (btSPRK / btSPCK) and marks
// that bill printed. The list's current row is the bill while the hook runs.
using PrintRkBillFn = std::function<void(BillKind kind, const QString &billCode)>;
inline PrintRkBillFn PrintRkBill;

} // namespace inventory
