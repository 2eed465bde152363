// The settlement posting of receipts (SK) and payments (FK): what their audit and un-audit write to
// the documents they settle, to the partner's advance balance and to the settlement account. The
// twin of inventory/rules/StockPosting: the stored lines in line order, the rows they touch locked
// in one fixed order, the arithmetic exact in the program, a number of statements that does not
// grow with the lines.
//
// Audit, for every stored line (ORDER BY SH) by its document's kind (the line's label):
//   - a goods bill (BUSBILL): GETEDMONEY + the line's amount (a return's line is negative: its
//     settled amount rises by the absolute amount); ISOVER := (GETEDMONEY = YSMONEY);
//   - an opening balance (INITMONEY): GETEDMONEY + the amount;
//   - the finance ledger's copy of the settled amount (FINDUE) likewise;
// then for the bill's total T (BILLMONEY): settled from the advance balance (YSYF), the partner's
// ZLCUSTOM.YSMONEY (receipt) or YFMONEY (payment) - T; else the account's ZLBANK.BANKMONEY + T
// (receipt) or - T (payment), with the movement in the ledger (FINMOVE). Un-audit takes exactly
// the same back.
//
// An audit is refused as a whole, naming the line, when a line cannot post: a label the kind does
// not settle, a document that is missing, of another kind, not audited or of another partner, or
// an amount that would not settle the document toward its amount due or would settle it past it
// (what is outstanding, of either sign, moves toward zero and never crosses it: a negative opening
// balance is settled by negative lines; counted at that moment over every audited receipt or
// payment: the documents are locked, so two workstations never both settle the last part). It is refused too when the total is not the sum of the lines or the account or
// partner is missing. Un-audit is never refused for the amounts; a line of a label that an audit
// would have refused posted nothing and is passed over. A save refuses a line that names nothing
// an audit could post (RefuseUnpostableSettlementLines), naming it as the audit does.
//
// Lock order, shared by every finance posting: documents (goods bills before opening balances, each
// by its code's UTF-8 bytes), then the partner row, then the account row.
//
// This file links no Qt Widgets.
#pragma once

#include "core/rules/BillKinds.h"

#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace finance {

// Posts the stored receipt or payment (kind SK or FK) of that code: audit (true) or un-audit, in
// the caller's transaction (joined, or its own when none is active). Throws bills::AuditRefusal
// with the operator's text when the bill cannot post; database errors pass to the caller. Returns
// the number of lines posted.
int PostSettlement(db::Connection &conn, bills::BillKindId kind, const QString &billCode, bool audit);

// A save's refusal of what its audit could never post: throws bills::AuditRefusal naming the
// first stored line (in line order) of the receipt or payment (kind SK or FK) of that code that
// has a label the kind does not settle, no document code (both in the words of the audit with
// "保存" for the step), or names a document of another kind than its label (the audit's words),
// one that is missing, one that is not audited or one that is not of the head's partner (another
// workstation deleted or un-audited it after it was picked, or moved it to another partner: the
// line and the document named, with what to do). Runs in the save's transaction, after its lines
// were written, and locks the documents named as the audit does: a delete, un-audit or move of one
// of them committed before is seen here, and one begun after waits until the save has committed
// its lines, which then refuse it. A number of statements that does not grow with the lines.
void RefuseUnpostableSettlementLines(db::Connection &conn, bills::BillKindId kind, const QString &billCode);

// What a stored receipt or payment says when it is opened: for every stored line, in line order,
// that its save would refuse (RefuseUnpostableSettlementLines), that refusal's text; empty when
// every line can be settled. Reads the documents without locking them.
QStringList UnsettleableStoredLines(db::Connection &conn, bills::BillKindId kind, const QString &billCode);

// The statements the posting issues, for a measurement against the same work done bare: the head
// (parameters C, BT), the lines cut to a text length (parameter C), the lock of the documents and
// the write (packed records, see platform/db/PackedRows.h; parameters P, resp. LASTRUN, MT, MC,
// MA, FK, FC, FD, FA, FDEL).
struct SettlementStatements
{
    QString head;
    QString lines;   // %1: the text length
    QString lock;
    QString write;
};
SettlementStatements SettlementSql();

} // namespace finance
