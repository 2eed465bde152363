/*
 * Derives a product's amount and unit cost from its lines, turning an empty result of the price
 * division into ZeroProductQuantity.
 */
#include "production/rules/ProductCost.h"

namespace production {

QString ZeroProductQuantityText()
{
    return QStringLiteral("产品数量不能为0：成本单价由成本金额除以产品数量得出，请输入产品数量。");
}

ZeroProductQuantity::ZeroProductQuantity() : std::invalid_argument(ZeroProductQuantityText().toStdString()) {}

ProductCost CostFromLines(db::Decimal4 linesMoney, db::Decimal4 productQty, const goods::LinePlaces &places)
{
    const auto price = goods::PriceFromAmount(linesMoney, productQty, places);
    if (!price)
        throw ZeroProductQuantity();
    // The amount is passed on as it came, not rebuilt from the rounded price: at two decimals, 100
    // over 3 gives 33.33, yet money stays 100.
    return {linesMoney, *price};
}

} // namespace production
