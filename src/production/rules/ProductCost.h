// The cost of a product made from lines: an assembly's product, and the product of a bill of
// materials. The product is worth what its lines are worth (the sum of their amounts); its unit
// cost is that sum divided by the product quantity, a price derived on the bill and so rounded half
// up to the price format (core/rules/GoodsLines.h). A quantity of 0 has no unit cost: it is
// refused with a message rather than divided by.
//
// This file links no Qt Widgets.
#pragma once

#include "core/rules/GoodsLines.h"
#include "platform/db/Decimal4.h"

#include <QString>
#include <stdexcept>

namespace production {

// A product quantity of 0 where a unit cost is asked; what() is the operator's text.
class ZeroProductQuantity : public std::invalid_argument
{
public:
    ZeroProductQuantity();
};

// The text of ZeroProductQuantity.
QString ZeroProductQuantityText();

struct ProductCost
{
    db::Decimal4 money;  // the sum of the line amounts
    db::Decimal4 price;  // money / quantity, at the price's decimals
};

// The product's cost from the sum of its line amounts and its quantity; throws
// ZeroProductQuantity for a quantity of 0.
ProductCost CostFromLines(db::Decimal4 linesMoney, db::Decimal4 productQty, const goods::LinePlaces &places);

} // namespace production
