#include "purchasing/PurchasingRegistry.h"

#include "core/BillKindWindows.h"
#include "purchasing/Unit_CKJH.h"
#include "purchasing/Unit_CKJHD.h"
#include "purchasing/Unit_CKTH.h"
#include "purchasing/rules/PurchaseRules.h"

void RegisterPurchasing()
{
    RegisterPurchasingWindows();
    RegisterPurchasingAudits();
}

void RegisterPurchasingWindows()
{
    using I = bills::BillKindId;
    RegisterListClass<TfrmCKJH>(I::JH);
    RegisterListClass<TfrmCKTH>(I::TH);
    RegisterListClass<TfrmCKJHD>(I::JD);
}

void RegisterPurchasingAudits()
{
    purchasing::RegisterPurchaseAuditHooks();
}
