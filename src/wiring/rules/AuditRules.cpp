/*
 * Passes the audit hook tables of inventory, purchasing, sales and finance to the audit frame;
 * another library's table would need its own call here.
 */
#include "wiring/rules/AuditRules.h"

#include "core/rules/AuditFrame.h"
#include "finance/rules/FinanceAudit.h"
#include "inventory/rules/BillAudit.h"
#include "purchasing/rules/PurchaseRules.h"
#include "sales/rules/SalesRules.h"

void RegisterAuditRules()
{
    bills::RegisterHooks(inventory::AuditHookTable());
    bills::RegisterHooks(purchasing::AuditHookTable());
    bills::RegisterHooks(sales::AuditHookTable());
    bills::RegisterHooks(finance::AuditHookTable());
}
