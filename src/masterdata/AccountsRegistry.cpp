/*
 * Registers two tab windows by class name and title, each with a factory that creates a new window
 * only when it is called.
 */
#include "masterdata/AccountsRegistry.h"

#include "core/MainForm.h"
#include "masterdata/Unit_CustomPrice.h"
#include "masterdata/Unit_ZlBank.h"

void RegisterAccountsWindows()
{
    RegisterTabWindow(QStringLiteral("TfrmZlBank"), QStringLiteral("结算帐户管理"),
                      [] { return static_cast<QWidget *>(new TfrmZlBank); });
    RegisterTabWindow(QStringLiteral("TfrmCustomPrice"), QStringLiteral("销售价格设置"),
                      [] { return static_cast<QWidget *>(new TfrmCustomPrice); });
}
