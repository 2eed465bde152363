// The audit and un-audit of a stored bill of any kind, and the hooks through which a kind takes
// part in it.
//
// Lists and editors of every kind audit through here (through the kind's auditor, see
// AuditStoredBill in BillKinds.h), so both paths do the same. One transaction, retried like every
// change of a bill (RunRetried), does in this order:
//  1. the head's ISSH and SHMAN change, only from the state the database holds (exactly one row,
//     else BillStateError and nothing changed);
//  2. an un-audit asks the kind's guards, which may refuse (AuditRefusal: a receipt or payment
//     names the bill ...);
//  3. an audit of a bill that moves stock refuses it when a goods code it would post has no goods
//     record (RefuseGoodsWithoutRecord); then the kind's checks on the stored bill (a transfer
//     between two warehouses, one line per goods on a stocktaking sheet ...);
//  4. the kind's postings (the stock, by inventory's rules);
//  5. the kind's further postings in the same transaction (order progress, the settled flag,
//     settlement).
// A kind whose bills move stock but has no posting registered is refused: it would count
// nothing. A kind without postings (orders, bills of materials, receipts and payments, advances,
// daily income and expense) is audited by its state alone. Opening balances have no audit state:
// their audit is refused with a message.
//
// Hooks are plain functions on a connection, registered per kind by the rules library of the
// subsystem that owns the rule; none needs a window. Deleting a draft asks the kind's delete
// guards in the delete's transaction (see DeleteDraft in BillStore.h); an edit-save asks the
// kind's edit guards in the save's transaction (see UpdateDraft).
#pragma once

#include "core/rules/BillKinds.h"
#include "core/rules/BillStore.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <vector>

namespace db {
class Connection;
}

namespace bills {

// The bill is not in the state the caller expected: it was audited, un-audited or deleted
// elsewhere (or is of another kind). Nothing was posted. message() is ready to show.
class BillStateError : public std::runtime_error
{
public:
    enum class Reason {
        NotFound,        // no head of this kind with this code
        AlreadyAudited,  // an audit found the bill audited
        NotAudited       // an un-audit found the bill not audited
    };
    BillStateError(Reason reason, const QString &billCode);

    Reason reason() const { return m_reason; }
    QString billCode() const { return m_code; }
    QString message() const { return m_message; }

private:
    Reason m_reason;
    QString m_code;
    QString m_message;
};

// A rule of the kind refuses the step (a receipt names the bill, an order has deliveries, an
// opening balance has no audit). Nothing was changed; message() is the whole text to show, as a
// warning rather than a failure.
class AuditRefusal : public std::runtime_error
{
public:
    explicit AuditRefusal(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// What a hook is told about the audit it takes part in.
struct AuditStep
{
    db::Connection &conn;      // in the audit's transaction
    const BillKind &kind;
    QString billCode;          // trimmed
    bool audit;                // false: un-audit
    AuditOrigin origin;        // the list or the editor
    QString operatorName;      // trimmed
};
using AuditHook = std::function<void(const AuditStep &)>;

enum class AuditHookPoint {
    UnauditGuard,  // un-audit only, after the state change: throws AuditRefusal to refuse
    Check,         // audit only, after the state change: throws when the stored bill cannot post
    Posting,       // the kind's stock postings, audit and un-audit
    Extra          // further postings of the same transaction, after the postings
};

// The hooks of one kind, each point in the order of registration.
struct AuditHooks
{
    std::vector<AuditHook> unauditGuards;
    std::vector<AuditHook> checks;
    std::vector<AuditHook> postings;
    std::vector<AuditHook> extras;
};

// What a delete guard is told: the draft about to be deleted, in the delete's transaction.
struct DeleteStep
{
    db::Connection &conn;
    const BillKind &kind;
    QString billCode;  // trimmed
};
// Throws AuditRefusal to keep the draft.
using DeleteGuard = std::function<void(const DeleteStep &)>;

// What an edit guard is told: the draft about to be saved, in the save's transaction, after its
// head was found a draft and before its stored lines change (they are still as stored).
struct EditStep
{
    db::Connection &conn;
    const BillKind &kind;
    QString billCode;          // trimmed
    const BillDocument &doc;   // what the save will store
};
// Throws AuditRefusal to refuse the save; then nothing is stored.
using EditGuard = std::function<void(const EditStep &)>;

// Registers a hook of the kind under a name; a hook already registered under that name at that
// point is replaced, so registering twice runs it once.
void RegisterAuditHook(BillKindId kind, AuditHookPoint point, const QString &name, AuditHook hook);
void RegisterDeleteGuard(BillKindId kind, const QString &name, DeleteGuard guard);
void RegisterEditGuard(BillKindId kind, const QString &name, EditGuard guard);
AuditHooks RegisteredAuditHooks(BillKindId kind);
std::vector<DeleteGuard> RegisteredDeleteGuards(BillKindId kind);
std::vector<EditGuard> RegisteredEditGuards(BillKindId kind);
// Forgets every hook and guard (ClearBillRegistries calls it).
void ClearAuditHooks();

// Sets ISSH and SHMAN (the operator, trimmed) of the head, only when the stored ISSH is the
// opposite of the target; throws BillStateError otherwise. Runs in the caller's transaction.
void SetBillAuditState(db::Connection &conn, const BillKind &kind, const QString &billCode, bool audit,
                       const QString &operatorName);

// The whole audit (audit true) or un-audit of the stored bill with the given hooks, as the top of
// this file describes; retried up to `attempts` times within a few seconds when another
// workstation's transaction is in the way. Any failure leaves no trace. When the connection
// already has an active transaction the work joins it and is not retried.
void AuditBill(db::Connection &conn, BillKindId kind, const QString &billCode, bool audit, AuditOrigin origin,
               const QString &operatorName, const AuditHooks &hooks, int attempts = kStoreAttempts);
// The same with the hooks registered for the kind.
void AuditBill(db::Connection &conn, BillKindId kind, const QString &billCode, bool audit, AuditOrigin origin,
               const QString &operatorName);

// Where a bill is refused for a goods code without a goods record.
enum class GoodsCheckStep { Save, Audit };
// A bill of a kind that moves stock would post a stock row for a goods that does not exist when a
// goods code of its stored lines (or the product of an assembly or disassembly) has no goods
// record (or no code at all): a goods deleted while an editor held it, or a line stored by another
// writer. Throws AuditRefusal naming the first such line (in line order) and its code; nothing for
// other kinds.
// One statement per bill, whatever its number of lines. Runs in the caller's transaction.
void RefuseGoodsWithoutRecord(db::Connection &conn, const BillKind &kind, const QString &billCode,
                              GoodsCheckStep step);

// A receipt or payment line (SKFKBILL_2.BUSBILLCODE), audited or not, names the bill.
bool SettlementNamesBill(db::Connection &conn, const QString &billCode);
// The codes of the receipts and payments whose lines name the bill, audited or not, in code order.
QStringList SettlementsNaming(db::Connection &conn, const QString &billCode);
// The un-audit guard of purchase receipts and returns and of sales deliveries and returns: refused
// while a receipt or payment names the bill, the message naming them. Registered under one name, so
// the subsystems that rely on it may each register it.
void RegisterSettledGuards();

} // namespace bills
