/*
 * Registers four report windows as tabs of the main window, each by class name, caption and a
 * factory that makes a new parentless window when called. No window is built at registration. The
 * class names are plain strings the compiler does not check, so renaming a class means changing
 * its string too.
 */
#include "inventory/LedgerRegistry.h"

#include "core/MainForm.h"
#include "inventory/Unit_InOutDetail.h"
#include "inventory/Unit_InOutSum.h"

void RegisterLedgerWindows()
{
    RegisterTabWindow(QStringLiteral("TfrmInOutDetail"), QStringLiteral("库存出入明细报表"),
                      []() -> QWidget * { return new TfrmInOutDetail; });
    RegisterTabWindow(QStringLiteral("TfrmInOutDetailByUnit"), QStringLiteral("往来单位出入库明细"),
                      []() -> QWidget * { return new TfrmInOutDetailByUnit; });
    RegisterTabWindow(QStringLiteral("TfrmInOutDetailByDept"), QStringLiteral("部门出入明细表"),
                      []() -> QWidget * { return new TfrmInOutDetailByDept; });
    RegisterTabWindow(QStringLiteral("TfrmInOutSum"), QStringLiteral("进出存汇总"),
                      []() -> QWidget * { return new TfrmInOutSum; });
}
