#include "inventory/rules/StocktakingRules.h"

namespace inventory {

void CheckStoredStocktaking(db::Connection &, const QString &)
{
}

} // namespace inventory
