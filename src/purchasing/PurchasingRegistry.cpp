/*
 * Registers purchasing's windows: a list and an editor class for each of three bill kinds, the
 * line reports by name, and the statistics tabs by caption.
 */
#include "purchasing/PurchasingRegistry.h"

#include "core/BillKindWindows.h"
#include "core/UnitLineReport.h"
#include "purchasing/Unit_CKJH.h"
#include "purchasing/Unit_CKJHBill.h"
#include "purchasing/Unit_CKJHD.h"
#include "purchasing/Unit_CKJHDBill.h"
#include "purchasing/Unit_CKCount.h"
#include "purchasing/Unit_CKJHDCount.h"
#include "purchasing/Unit_CKTH.h"
#include "purchasing/Unit_CKTHBill.h"

void RegisterPurchasing()
{
    RegisterPurchasingWindows();
}

void RegisterPurchasingWindows()
{
    using I = bills::BillKindId;
    // In each row the list class comes first and the editor class second.
    RegisterKinds({
        ClassesOf<TfrmCKJH, TfrmCKJHBill>(I::JH),
        ClassesOf<TfrmCKTH, TfrmCKTHBill>(I::TH),
        ClassesOf<TfrmCKJHD, TfrmCKJHDBill>(I::JD),
    });
    // Line reports take their class and caption from their row of the line-report table.
    RegisterLineReportWindow(QStringLiteral("mmCKJHDetail"));
    RegisterLineReportWindow(QStringLiteral("mmCKTHDetail"));
    RegisterLineReportWindow(QStringLiteral("mmCKJHDDetail"));
    // These two captions repeat the ones the TfrmCKCount and TfrmCKJHDCount constructors pass, so
    // a changed caption has to change in both places.
    RegisterTabClass<TfrmCKCount>(QStringLiteral("采购进货退货统计表"));
    RegisterTabClass<TfrmCKJHDCount>(QStringLiteral("采购订货单统计表"));
}
