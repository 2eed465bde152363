/*
 * Fills in the trade statistics' report descriptions with the sales kinds, titles and panel
 * choices; no statement is built here.
 */
#include "sales/rules/SalesStatistics.h"

namespace sales::stats {

trade::stats::PairReport DeliveriesAndReturns()
{
    trade::stats::PairReport r;
    r.kind = bills::BillKindId::XS;
    r.returnKind = bills::BillKindId::XT;
    r.partnerItem = QStringLiteral("按客户统计");
    r.partnerCodeTitle = QStringLiteral("客户编码");
    r.partnerNameTitle = QStringLiteral("客户名称");
    r.partnerCaption = QStringLiteral("客户名称");
    r.partnerTyping = true;
    r.categoryClearedOnCancel = true;
    // Quantity comes before amount, and deliveries before returns, in the same order as kind and
    // returnKind above.
    r.sumTitles = QStringList{QStringLiteral("销售送货数量"), QStringLiteral("销售送货金额"), QStringLiteral("销售退货数量"),
                              QStringLiteral("销售退货金额")};
    return r;
}

trade::stats::OrderReport CustomerOrders()
{
    trade::stats::OrderReport r;
    r.kind = bills::BillKindId::XD;
    r.partnerCodeTitle = QStringLiteral("客户编码");
    r.partnerNameTitle = QStringLiteral("客户名称");
    r.partnerCaption = QStringLiteral("客户名称");
    // The customer is picked, never typed.
    r.partnerTyping = false;
    // Unlike the pair report, no return kind or sum titles are set for orders.
    r.categoryClearedOnCancel = true;
    return r;
}

} // namespace sales::stats
