// Finance's part in the audit of every kind of bill, as one table of hooks of the audit frame of
// core (core/rules/AuditFrame.h), which changes a head's state only from the state the database
// holds and runs everything in one transaction; lists, editors and dialogs audit through that
// frame, so every path posts the stored bill alike.
//
//   receipts, payments (SK, FK)      posting: the settlement (SettlementPosting.h)
//   advances (RS, RF), daily income
//   and expense (SZ)                 posting: the balances (MoneyPosting.h)
//   sales deliveries and returns,
//   purchase receipts and returns    un-audit guard: refused while a receipt or payment line names
//   (XS, XT, JH, TH)                 the bill, audited or not, the message naming them;
//                                    delete guard: likewise (a draft a line names), in the
//                                    words of the naming settlements' kinds;
//                                    ledger: their amounts due enter the finance ledger at audit
//                                    and leave it at un-audit, after every other posting
//   opening balances (YS, YF)        delete guard: refused while a settlement line names one; its
//                                    ledger copy goes with it
// The finance bills' audits are allowed more runs than other changes (their rows of the kind
// table, BillKind::auditAttempts).
#pragma once

#include "core/rules/AuditFrame.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace db {
class Connection;
}

namespace finance {

std::vector<bills::BillHook> AuditHookTable();

// A receipt or payment line (SKFKBILL_2.BUSBILLCODE), audited or not, names the bill.
bool SettlementNamesBill(db::Connection &conn, const QString &billCode);
// The codes of the receipts and payments whose lines name the bill, audited or not, in code order.
QStringList SettlementsNaming(db::Connection &conn, const QString &billCode);
// The delete's refusal of a sales or purchase bill that receipt or payment lines name, audited or
// not: the reason in the words of each naming settlement's kind, with its codes in code order
// (receipts first; a line whose head is gone counts as `ownType`, the bill's own side: 1 sales, 2
// purchases); empty when no line names it.
QString SettledDeleteRefusal(db::Connection &conn, const QString &billCode, int ownType);

} // namespace finance
