// The audit and un-audit of a stored bill of any kind, and the hooks through which a kind takes
// part in it.
//
// Lists and editors of every kind audit through here (through the program's auditor, see
// AuditStoredBill in BillKinds.h), so both paths do the same. One transaction, retried like every
// change of a bill (RunRetried) as many times as the kind's row says (BillKind::auditAttempts),
// does in this order:
//  1. the head's ISSH and SHMAN change, only from the state the database holds (exactly one row,
//     else BillStateError and nothing changed);
//  2. an un-audit asks the kind's guards, which may refuse (AuditRefusal: a receipt or payment
//     names the bill ...);
//  3. an audit of a bill that moves stock refuses it when a goods code it would post has no goods
//     record (RefuseGoodsWithoutRecord); then the kind's checks on the stored bill (a transfer
//     between two warehouses, one line per goods on a stocktaking sheet ...);
//  4. the kind's postings (the stock, by inventory's rules; the settlement and the balances of
//     the finance bills);
//  5. the kind's further postings in the same transaction (order progress, the settled flag);
//  6. the ledgers kept of the bill as everything before left it (finance's amounts due).
// Each point runs the kind's hooks of that point, in the order they were registered; no kind has
// two hooks at one point, so the points alone fix what runs when.
// A kind whose bills move stock but has no posting registered is refused: it would count
// nothing. A kind without postings (orders, bills of materials) is audited by its state alone.
// Opening balances have no audit state: their audit is refused with a message.
//
// Hooks are plain functions on a connection. The rules library of the subsystem that owns a rule
// declares its hooks as one table (kind, point, name, function, see BillHook), and the program
// registers every library's table at start-up (src/wiring/rules); none needs a window. Deleting a
// draft asks the kind's delete guards in the delete's transaction (see DeleteDraft in
// BillStore.h); an edit-save asks the kind's edit guards in the save's transaction (see
// UpdateDraft).
#pragma once

#include "core/rules/BillKinds.h"
#include "core/rules/BillStore.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>
#include <variant>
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

// Where a hook runs: the points of the audit, in the order the top of this file gives, and the
// guards of a draft's delete and edit-save.
enum class AuditHookPoint {
    UnauditGuard,  // un-audit only, after the state change: throws AuditRefusal to refuse
    Check,         // audit only, after the state change: throws when the stored bill cannot post
    Posting,       // the kind's postings, audit and un-audit
    Extra,         // further postings of the same transaction, after the postings
    Ledger,        // the ledgers' copy of the bill, after everything else
    DeleteGuard,   // a DeleteGuard
    EditGuard      // an EditGuard
};

// One hook of a kind as a rules library declares it. The function is an AuditHook for the audit's
// points, a DeleteGuard or EditGuard for theirs. The name is unique for the kind and point: a hook
// registered again under it replaces the one before.
struct BillHook
{
    BillKindId kind;
    AuditHookPoint point;
    QString name;
    std::variant<AuditHook, DeleteGuard, EditGuard> run;
};

// Registers every hook of a table; throws std::invalid_argument when a row's function does not fit
// its point.
void RegisterHooks(const std::vector<BillHook> &table);
// Registers one hook of the kind under a name at an audit point, or one guard.
void RegisterAuditHook(BillKindId kind, AuditHookPoint point, const QString &name, AuditHook hook);
void RegisterDeleteGuard(BillKindId kind, const QString &name, DeleteGuard guard);
void RegisterEditGuard(BillKindId kind, const QString &name, EditGuard guard);
// The names of the kind's hooks at a point, in the order they run.
QStringList RegisteredHookNames(BillKindId kind, AuditHookPoint point);
std::vector<DeleteGuard> RegisteredDeleteGuards(BillKindId kind);
std::vector<EditGuard> RegisteredEditGuards(BillKindId kind);
// Forgets every hook and guard (ClearBillRegistries calls it).
void ClearAuditHooks();

// Sets ISSH and SHMAN (the operator, trimmed) of the head, only when the stored ISSH is the
// opposite of the target; throws BillStateError otherwise. Runs in the caller's transaction.
void SetBillAuditState(db::Connection &conn, const BillKind &kind, const QString &billCode, bool audit,
                       const QString &operatorName);

// The whole audit (audit true) or un-audit of the stored bill with the hooks registered for the
// kind, as the top of this file describes, by the operator; retried as the kind's row says
// (BillKind::auditAttempts), or `attempts` times where a caller must see fewer runs, within a few
// seconds when another workstation's transaction is in the way. Any failure leaves no trace. When
// the connection already has an active transaction the work joins it and is not retried. The
// program's auditor (BillKinds.h) runs this on the data module's connection.
void AuditStoredBill(db::Connection &conn, BillKindId kind, const QString &billCode, bool audit,
                     AuditOrigin origin, const QString &operatorName, std::optional<int> attempts = std::nullopt);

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

} // namespace bills
