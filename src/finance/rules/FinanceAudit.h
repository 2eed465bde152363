// Finance's part in the audit of every kind of bill, as hooks of the audit frame of core
// (core/rules/AuditFrame.h), which changes a head's state only from the state the database holds
// and runs everything in one transaction; lists, editors and dialogs audit through that frame, so
// every path posts the stored bill alike.
//
//   receipts, payments (SK, FK)      the settlement posting (SettlementPosting.h)
//   advances (RS, RF), daily income
//   and expense (SZ)                 the balance postings (MoneyPosting.h)
//   sales deliveries and returns,
//   purchase receipts and returns    their amounts due enter the finance ledger at audit and leave
//   (XS, XT, JH, TH)                 it at un-audit; un-audit is refused while a receipt or payment
//                                    line names the bill, audited or not
//   opening balances (YS, YF)        delete refused while a settlement line names one; its ledger
//                                    copy goes with it
#pragma once

#include "core/rules/AuditFrame.h"
#include "core/rules/BillKinds.h"

#include <QString>

namespace db {
class Connection;
}

namespace finance {

// The audits of the finance bills (receipts, payments, advances, daily income and expense) all
// meet on a few rows: the accounts and a partner's advance balance. A transaction that waited for
// another one's lock on such a row fails with an update conflict when that one commits, and runs
// again; these audits are allowed more runs than other changes, within the same few seconds
// (bills::kRetryWindowMs).
constexpr int kFinanceAuditAttempts = 4 * bills::kStoreAttempts;

// The audit (audit true) or un-audit of a stored finance bill of that kind through the audit frame
// with the kind's registered hooks, retried as above.
void AuditFinanceBill(db::Connection &conn, bills::BillKindId kind, const QString &billCode, bool audit,
                      bills::AuditOrigin origin, const QString &operatorName);
// The kinds whose audit runs so: SK, FK, RS, RF, SZ.
bool IsFinanceBill(bills::BillKindId kind);

// Registers every hook above with the audit frame.
void RegisterFinanceAuditHooks();

} // namespace finance
