// The narrow finance ledgers: short copies of what the outstanding reports and the account journal
// total, so that they group and sum small rows instead of the wide bill records.
//
//   FINPARTY  a number per partner code, which the reports group by (a code is wide; a number
//             sorts in a few bytes). The number stays with the code through renames (the
//             master-data rename rewrites FINPARTY.CUSCODE); a code may end up with two numbers
//             (a rename onto a code a gone partner once had), which the reports join by code.
//   FINDUE    every amount due receipts and payments settle: audited goods bills (written when the
//             bill is audited, removed when it is un-audited) and opening balances (written when
//             saved), with the settled amount kept by the settlement postings.
//   FINMOVE   every audited movement of a settlement account, signed.
//
// Every write runs in the caller's transaction, the one of the change it describes; everything can
// be rebuilt from the bills (RebuildLedgers). This file links no Qt Widgets.
#pragma once

#include "finance/rules/FinanceKinds.h"

#include <QDate>
#include <QString>

namespace db {
class Connection;
}

namespace finance {

// The amount due of the stored document (a goods bill of DueKind 1, 2, 4, 5 or an opening balance
// of 3, 6) enters the ledger, or is written again with what the document holds now; nothing when
// there is no such document.
void RecordDue(db::Connection &conn, DueKind kind, const QString &billCode);
// The amount due leaves the ledger (un-audit of a goods bill, delete of an opening balance).
void ForgetDue(db::Connection &conn, DueKind kind, const QString &billCode);

// An account movement of an audited bill enters the ledger (amount signed: money in positive), or
// leaves it when the bill is un-audited.
void RecordMove(db::Connection &conn, MoveKind kind, const QString &billCode, const QDate &day,
                const QString &bankCode, db::Decimal4 amount);
void ForgetMove(db::Connection &conn, MoveKind kind, const QString &billCode);

// Empties the three ledgers and fills them again from the bills, in one transaction (the caller's
// when one is active).
void RebuildLedgers(db::Connection &conn);

} // namespace finance
