// The rules of the goods bills and orders that purchasing and sales share (tables BUSBILL,
// BUSBILL_2, DBILL, DBILL_2): the outstanding amount of a goods bill, the progress an audited
// receipt or delivery gives the order it names, the settled flag, and the guards that keep a bill
// a receipt or payment settles, or an order goods came against, from being undone or losing its
// delivered quantities. Each is a hook
// of the audit frame of core (core/rules/AuditFrame.h) or a plain function; purchasing and sales
// register them for their kinds (purchasing/rules/PurchaseRules.h, sales/rules/SalesRules.h).
//
// This library links no Qt Widgets.
#pragma once

#include "core/rules/AuditFrame.h"
#include "platform/db/Value.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace db {
class Connection;
}

namespace trade {

// What is still to be received or paid on a goods bill (the list column NOGET): the amount due
// less the amount settled, a null settled amount counting 0; null while the amount due is null.
db::Value OutstandingAmount(const db::Value &amountDue, const db::Value &settled);
// The same over the columns of a list's query, for sums over a whole search.
QString OutstandingAmountSql();

// The order kind a goods bill advances: purchase receipts their purchase order, sales deliveries
// their customer order; nothing for the other kinds.
std::optional<bills::BillKindId> OrderKindOf(bills::BillKindId billKind);

// What an audit of a receipt or delivery does beyond stock, in the audit's transaction, as one
// statement: the order its DBILLCODE names, locked first so that concurrent audits against one
// order queue and none loses another's progress, gets each goods' quantity on its first line of
// that goods and their sum on its head; an un-audit takes each goods' quantity off the lines of
// that goods that carry a received (delivered) quantity, in line order, never below zero, and the
// head by what the lines gave. Goods that are not on the order move nothing, a goods the bill
// holds a net quantity of zero or less moves nothing, and more than ordered counts in full. An
// audit moves only an audited order of the matching kind and of the bill's partner; any other
// order number refuses the audit (AuditRefusal naming the order) and nothing changes. An un-audit
// moves the order of that kind, whatever the order's state now.
// Audits from the list also set the settled flag ISOVER to (amount due = amount settled); every
// un-audit clears it. `settledFlag`: the kind keeps that flag (purchase receipts, sales
// deliveries).
void PostGoodsBillExtras(const bills::AuditStep &step, bool settledFlag);


// The audited receipts or deliveries (kind `billKind`) whose DBILLCODE names the order, in order.
QStringList AuditedBillsAgainst(db::Connection &conn, bills::BillKindId billKind, const QString &orderCode);
// Delete guard of orders: an order goods came against under audited bills is kept (AuditRefusal
// naming those bills).
void RefuseOrderDeleteWithAuditedBills(const bills::DeleteStep &step, bills::BillKindId billKind);
// Edit guard of orders: while audited bills of `billKind` name the order, an edit-save is refused
// (AuditRefusal naming the bills) that
// - removes a line carrying a delivered (received) quantity, or changes that line's goods (the
//   refusal names the line and those bills), or
// - gives the order a line of a goods it has no line of while one of those bills holds that goods
//   with a positive net quantity (the refusal names the goods, the line and the bills holding it);
// so that the un-audit of each of them takes off exactly what its audit added and the head's
// delivered total stays the sum of its lines. Lowering quantities and adding lines of goods the
// order already has or no audited bill holds stay allowed.
void RefuseOrderEditUnbalancingProgress(const bills::EditStep &step, bills::BillKindId billKind);


} // namespace trade
