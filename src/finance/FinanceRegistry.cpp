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

namespace {

template <class Window>
void tab(const QString &cls, const QString &caption)
{
    RegisterTabWindow(cls, caption, []() -> QWidget * { return new Window; });
}

} // namespace

void RegisterFinance()
{
    using I = bills::BillKindId;
    // Lists, by their kinds' rows.
    RegisterListClass<TfrmSXSK>(I::SK);
    RegisterListClass<TfrmJHFK>(I::FK);
    RegisterListClass<TfrmInitGetMoney>(I::YS);
    RegisterListClass<TfrmInitPayMoney>(I::YF);
    RegisterListClass<TfrmYsMoney>(I::RS);
    RegisterListClass<TfrmYfMoney>(I::RF);
    RegisterListClass<TfrmSZMoney>(I::SZ);
    // Reports.
    tab<TfrmYsGetCount>(QStringLiteral("TfrmYsGetCount"), QStringLiteral("客户应收款统计"));
    tab<TfrmYfGetCount>(QStringLiteral("TfrmYfGetCount"), QStringLiteral("供应商应付款统计"));
    tab<TfrmBankDetail>(QStringLiteral("TfrmBankDetail"), QStringLiteral("帐户余额明细表"));

    // Editors and dialogs; a dialog shared by two kinds is told which one it edits.
    RegisterEditorClass<TfrmSXSKBill>(I::SK);
    RegisterEditorClass<TfrmJHFKBill>(I::FK);
    RegisterEditorClass<TfrmInitMoneyBill>(I::YS, [](TfrmInitMoneyBill &d) { d.iBillType = 1; });
    RegisterEditorClass<TfrmInitMoneyBill>(I::YF, [](TfrmInitMoneyBill &d) { d.iBillType = 2; });
    RegisterEditorClass<TfrmYsYfMoneyBill>(I::RS, [](TfrmYsYfMoneyBill &d) { d.iBillType = 1; });
    RegisterEditorClass<TfrmYsYfMoneyBill>(I::RF, [](TfrmYsYfMoneyBill &d) { d.iBillType = 2; });
    RegisterEditorClass<TfrmSZBill>(I::SZ);
}
