// The bill store: saving, loading and deleting a bill of any kind without a window.
//
// A BillDocument holds a bill as the database keeps it: the head's own columns and the lines with
// their line numbers (SH). Editors map their widgets to a document and back; lists delete through
// the store. The store owns the bookkeeping every kind shares: the code (drawn fresh at the
// insert, the next free one when another workstation holds or took it), BILLTYPE, the operator
// and time stamps, the draft state; and the rules that keep a bill whole:
// - a bill is changed or deleted only while the database still holds it as a draft (not audited),
//   whatever the window showed;
// - an edit-save makes the stored lines exactly the document's lines, in the same transaction;
// - a bill holds as many lines as were entered; loading reads all of them;
// - what the kind's row says of its columns (BillKind::store): columns kept by other postings
//   (settled amounts, delivered quantities) start at 0 and no save writes them after, the settled
//   flag is cleared at every save, the amount due follows the amount and the discount;
// - a bill that moves stock is not stored with a goods code that has no goods record
//   (RefuseGoodsWithoutRecord, AuditFrame.h), so no audit meets one it cannot post.
// A kind whose bills are a head alone (advances, daily income and expense, opening balances) is
// stored the same way without lines; opening balances have no audit state, so every stored one
// can be changed and deleted, guards permitting.
// Every change runs in one transaction and is retried a few times when another workstation's
// transaction is in the way; it then fails with a clear message and nothing changed.
#pragma once

#include "core/rules/BillKinds.h"
#include "platform/db/Value.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace db {
class Connection;
class Error;
}

namespace bills {

// Column name (upper case) and value, in the order given.
using ColumnValues = std::vector<std::pair<QString, db::Value>>;

// The value of a column (case ignored); null when absent.
db::Value ColumnValue(const ColumnValues &values, const QString &column);
// Sets a column's value, adding the column when absent.
void SetColumnValue(ColumnValues &values, const QString &column, const db::Value &value);

struct BillLine
{
    int sh = 0;            // line number, unique within the bill, above 0
    ColumnValues values;   // line columns besides BILLCODE and SH

    db::Value value(const QString &column) const { return ColumnValue(values, column); }
};

struct BillDocument
{
    BillKindId kind = BillKindId::RK;
    QString code;          // BILLCODE; set by InsertBill
    ColumnValues head;     // the head's own columns (DDATE, BILLMAN, CKNAME, ...)
    std::vector<BillLine> lines;
    bool audited = false;  // as loaded
    // The last code a save of this document found another save holding or having stored: the
    // save runs again past it, never back to it (InsertBill).
    QString passedCode;

    db::Value headValue(const QString &column) const { return ColumnValue(head, column); }
    void setHead(const QString &column, const db::Value &value) { SetColumnValue(head, column, value); }
};

// The stored bill is not (any more) a draft of this kind: gone, or audited meanwhile. Nothing was
// changed; message() is ready to show.
class BillChangedError : public std::runtime_error
{
public:
    enum class Reason { NotFound, Audited };
    BillChangedError(Reason reason, const QString &billCode);
    Reason reason() const { return m_reason; }
    QString message() const { return m_message; }

private:
    Reason m_reason;
    QString m_message;
};

// A save whose commit was sent and whose answer was lost with the connection (db::Error::
// isAnswerLost): the bill may be stored under code() or not, nobody can tell here. It is not a
// failure: message() tells the operator so, naming the code, and to look in the list before
// entering the bill again; the engine's text below as "详细信息".
class SaveAnswerLost : public std::runtime_error
{
public:
    SaveAnswerLost(const QString &billCode, const db::Error &cause);
    QString code() const { return m_code; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    QString m_code;
};

// How many times a change runs when another workstation's transaction is in the way:
// kStoreAttempts (BillKinds.h).
// No new attempt starts once this long has passed since the first one began. With the lock
// time-out of the connection (db::ConnectParams, 1 s) and the pause before an attempt, a change
// that keeps meeting a held lock is answered within about five seconds, however many attempts it
// was allowed; three seconds left a change that met three held locks in a row failing where a
// fourth attempt would have gone through.
constexpr int kRetryWindowMs = 3500;
// The window ends no change before it ran this often (unless it was allowed fewer runs): on a busy
// server one run alone can outlast the window.
constexpr int kRunsBeforeWindowEnds = 2;

// Runs `work` in one transaction and commits; when another workstation's transaction is in the
// way (update or lock conflict, lock time-out, deadlock, a duplicate key, a row deleted by a
// transaction this one waited for) it rolls back, pauses a few random milliseconds and runs again,
// at most `attempts` times and within kRetryWindowMs, then fails with a db::Error that says so in
// the operator's words, the engine's text below them as "详细信息" (the conflict's codes kept).
// Every change of a bill that can meet another workstation (save, delete, audit, un-audit) runs
// through here. Inside a transaction the caller already holds, the work joins it and is not
// retried.
void RunRetried(db::Connection &conn, const std::function<void()> &work, int attempts = kStoreAttempts);

// Runs `work`, the save of one new bill (InsertBill) with whatever must hold of it in the same
// transaction, as RunRetried does, with more runs, in a transaction that waits for no lock: a code
// another save holds ends the run, and the next one, at once, takes the next code (InsertBill),
// however many codes other saves take meanwhile: a code taken is never a failed run.
// Any other row another transaction holds (a document another workstation is auditing ...) ends
// the run at once too, and the next run waits for that one's commit (up to the connection's lock
// time-out) and goes on after it, as other changes do; only runs that waited count towards giving
// up. A run that fails leaves nothing anybody can see (db::TransactionOptions::undoOnRollback).
// Inside another new bill's save the work joins it; inside any other transaction (one that waits
// for a held code, or undoes a failed insert) it is a programming error (std::logic_error naming
// both transactions' options).
void RunNewBillSave(db::Connection &conn, const std::function<void()> &work);
// The same for the save of `bill`: first the movement journal's key rows its rows will name (its
// goods, warehouses, partner, handler) are made where missing, in a short transaction of their own
// that waits for a key another save is making, so that saves of the first bills naming a new
// goods, warehouse or partner never meet on its key in their runs. A key row alone is harmless.
// A commit whose answer was lost throws SaveAnswerLost naming bill.code (which the InsertBill in
// `work` sets to the code it drew before the commit).
void RunNewBillSave(db::Connection &conn, const BillDocument &bill, const std::function<void()> &work);
// RunRetried for the save of the stored bill of that code (an edit-save and what must hold of it):
// a commit whose answer was lost throws SaveAnswerLost naming it.
void RunBillSave(db::Connection &conn, const QString &billCode, const std::function<void()> &work);

// The engine's "cannot update erased record" (isc_random with that text): the row this
// transaction waited for was deleted by the transaction it waited on, which has committed.
bool IsErasedRecord(const db::Error &e);

// "单据【code】不存在，原因：没保存或已被删除。"
QString BillNotFoundText(const QString &billCode);

// Inserts a new bill, head and lines, in one transaction (RunNewBillSave with the bill: its journal
// keys first; inside another transaction only a new bill's save's), under the first free
// code of `day` drawn now (the code shown while the bill was entered is only provisional): the
// serial after the largest stored one, and past every code that another save holds or has stored
// meanwhile, without waiting for the other's commit. Sets and returns doc.code (set already when
// the commit's answer is lost: SaveAnswerLost names it). A goods code
// without a goods record on a bill that moves stock refuses it (AuditRefusal naming the line);
// nothing is stored.
QString InsertBill(db::Connection &conn, BillDocument &doc, const QString &operatorName,
                   const QDate &day = QDate::currentDate());

// Saves an edited draft (RunBillSave): the head changes only while the database still holds the
// bill as a draft of its kind (else BillChangedError), and the stored lines become exactly the
// document's lines.
// The kind's edit guards (RegisterEditGuard, AuditFrame.h) run once the head is found a draft and
// before the lines change, and may refuse (AuditRefusal); then nothing is stored.
void UpdateDraft(db::Connection &conn, const BillDocument &doc, const QString &operatorName);

// The stored bill with every line in line order; nothing when no bill of the kind has that code.
std::optional<BillDocument> LoadBill(db::Connection &conn, BillKindId kind, const QString &billCode);

// Deletes a draft, head and lines, in one transaction; BillChangedError when it is audited or gone.
// The head row is locked first; then the kind's delete guards (RegisterDeleteGuard, AuditFrame.h)
// run in that transaction and may refuse (AuditRefusal); then nothing is deleted. A save that
// locks the bill's row as a document it names (a receipt's lines) is thus ordered with the
// delete: whichever comes second waits for the other's commit and sees its result.
void DeleteDraft(db::Connection &conn, BillKindId kind, const QString &billCode);

// Whether the stored bill of the kind is audited; nothing when there is no such bill.
std::optional<bool> StoredAuditState(db::Connection &conn, BillKindId kind, const QString &billCode);

} // namespace bills
