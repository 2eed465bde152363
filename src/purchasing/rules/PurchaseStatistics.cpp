/*
 * Fills in the two descriptions of the purchase statistics as plain values: bill kinds, supplier
 * titles and switches.
 */
#include "purchasing/rules/PurchaseStatistics.h"

namespace purchasing::stats {

trade::stats::PairReport PurchaseReceiptsAndReturns()
{
    trade::stats::PairReport r;
    r.kind = bills::BillKindId::JH;
    r.returnKind = bills::BillKindId::TH;
    r.partnerItem = QStringLiteral("按供应商统计");
    r.partnerCodeTitle = QStringLiteral("供应商编码");
    r.partnerNameTitle = QStringLiteral("供应商名称");
    r.partnerCaption = QStringLiteral("供 应 商");
    r.partnerTyping = true;
    r.categoryClearedOnCancel = true;
    // In the order receipt quantity, receipt amount, return quantity, return amount: receipts come
    // before returns, as kind does before returnKind.
    r.sumTitles = QStringList{QStringLiteral("采购收货数量"), QStringLiteral("采购收货金额"), QStringLiteral("采购退货数量"),
                              QStringLiteral("采购退货金额")};
    return r;
}

trade::stats::OrderReport PurchaseOrders()
{
    trade::stats::OrderReport r;
    r.kind = bills::BillKindId::JD;
    r.partnerCodeTitle = QStringLiteral("供应商编码");
    r.partnerNameTitle = QStringLiteral("供应商名称");
    r.partnerCaption = QStringLiteral("供应商");
    r.partnerTyping = true;
    // The switch that differs from the receipts and returns report, where it is true.
    r.categoryClearedOnCancel = false;
    return r;
}

} // namespace purchasing::stats
