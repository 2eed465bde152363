/*
 * Ties each finance bill kind to its list window and its editor dialog, and registers the report
 * windows under their tab captions. Everything happens in one call, so a kind or report missing
 * from it is not registered here.
 */
#include "finance/FinanceRegistry.h"

#include "core/BillKindWindows.h"
#include "finance/Unit_BankDetail.h"
#include "finance/Unit_InitGetMoney.h"
#include "finance/Unit_InitMoneyBill.h"
#include "finance/Unit_InitPayMoney.h"
#include "finance/Unit_JHFK.h"
#include "finance/Unit_JHFKBill.h"
#include "finance/Unit_SXSK.h"
#include "finance/Unit_SXSKBill.h"
#include "finance/Unit_SZBill.h"
#include "finance/Unit_SZMoney.h"
#include "finance/Unit_YfGetCount.h"
#include "finance/Unit_YfMoney.h"
#include "finance/Unit_YsGetCount.h"
#include "finance/Unit_YsMoney.h"
#include "finance/Unit_YsYfMoneyBill.h"

// Opening balances share one dialog class and advances another, so the setup function given with
// the kind sets iBillType: 1 on the receivable side, 2 on the payable side. Opening a YF bill, for
// example, gives TfrmInitMoneyBill with iBillType 2.
void RegisterFinance()
{
    using I = bills::BillKindId;
    // Lists and editors by their kinds' rows; a dialog shared by two kinds is told which one it edits.
    RegisterKinds({
        ClassesOf<TfrmSXSK, TfrmSXSKBill>(I::SK),
        ClassesOf<TfrmJHFK, TfrmJHFKBill>(I::FK),
        ClassesOf<TfrmInitGetMoney, TfrmInitMoneyBill>(I::YS, [](TfrmInitMoneyBill &d) { d.iBillType = 1; }),
        ClassesOf<TfrmInitPayMoney, TfrmInitMoneyBill>(I::YF, [](TfrmInitMoneyBill &d) { d.iBillType = 2; }),
        ClassesOf<TfrmYsMoney, TfrmYsYfMoneyBill>(I::RS, [](TfrmYsYfMoneyBill &d) { d.iBillType = 1; }),
        ClassesOf<TfrmYfMoney, TfrmYsYfMoneyBill>(I::RF, [](TfrmYsYfMoneyBill &d) { d.iBillType = 2; }),
        ClassesOf<TfrmSZMoney, TfrmSZBill>(I::SZ),
    });
    // Reports.
    RegisterTabClass<TfrmYsGetCount>(QStringLiteral("客户应收款统计"));
    RegisterTabClass<TfrmYfGetCount>(QStringLiteral("供应商应付款统计"));
    RegisterTabClass<TfrmBankDetail>(QStringLiteral("帐户余额明细表"));
}
