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

#include "core/rules/BillKinds.h"

#include <QString>

namespace finance {

// Registers every hook above with the audit frame.
void RegisterFinanceAuditHooks();

// The un-audit refusal of a goods bill that a settlement line names: the sales text for sales
// deliveries and returns, the purchase text for purchase receipts and returns.
QString SettledUnauditRefusal(bills::BillKindId kind);

} // namespace finance
