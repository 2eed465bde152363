// Inventory's part in the audit of every stock-moving bill: the checks on a stored transfer or
// stocktaking sheet, and the stock postings of the stored lines as if one at a time in line order
// (by set: read without locks and written where unchanged, rows changed meanwhile posted again
// under locks taken in one fixed order, see PostStockLines). They are hooks of the
// audit frame of core (core/rules/AuditFrame.h), which changes the head's state only from the
// state the database holds and runs everything in one transaction; lists and editors audit
// through that frame, so both post the same stock.
#pragma once

#include "core/rules/AuditFrame.h"
#include "inventory/rules/StockPosting.h"

#include <QString>
#include <functional>

namespace db {
class Connection;
}

namespace inventory {

using BillStateError = bills::BillStateError;

// How many times an audit runs when another workstation's transaction is in the way.
constexpr int kAuditAttempts = bills::kStoreAttempts;

// Work that must commit or fail together with the stock postings. Runs after the lines were
// posted.
using AuditExtra = std::function<void(db::Connection &)>;

// The hooks of a kind that moves stock: its checks on the stored bill (transfers, stocktaking)
// and its stock postings. Throws std::invalid_argument for a kind that moves no stock.
bills::AuditHooks StockAuditHooks(bills::BillKindId kind);
// Registers them with the audit frame for every kind of the kind table that moves stock.
void RegisterStockAuditHooks();

// The stock audit (or un-audit) of a bill in one transaction through the audit frame, with the
// kind's stock hooks and then `extra` (origin: the list). Update conflicts, lock time-outs and
// duplicate keys roll back and retry as every change of a bill does (bills::RunRetried: up to
// `attempts` times, within a few seconds), then fail with a db::Error whose message says so. Any
// failure leaves no trace. When the connection already has an active transaction the work joins
// it and is not retried.
void AuditBill(db::Connection &conn, bills::BillKindId kind, const QString &billCode, PostDirection dir,
               const QString &operatorName, const AuditExtra &extra = {},
               int attempts = kAuditAttempts);

} // namespace inventory
