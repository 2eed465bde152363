#include "inventory/rules/TransferRules.h"

namespace inventory {

void CheckStoredTransfer(db::Connection &, const QString &)
{
}

} // namespace inventory
