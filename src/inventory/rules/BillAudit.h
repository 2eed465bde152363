// The audit frame of every stock-moving bill: the head's state changes only from the state the
// database holds, then the stored lines post as if one at a time in line order (by set: their
// stock rows locked in one fixed order, see PostStockLines), all in one transaction that is
// retried a few times when another workstation is in the way. Both the bill list and the bill
// editor audit through AuditBill, so both post the same stock.
#pragma once

#include "inventory/rules/StockPosting.h"

#include <QString>
#include <functional>
#include <stdexcept>

namespace db {
class Connection;
}

namespace inventory {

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

// How many times an audit runs when another workstation's transaction is in the way.
constexpr int kAuditAttempts = 5;

// Work of a bill kind that must commit or fail together with the stock postings (order progress,
// settled flags, ...). Runs after the lines were posted.
using AuditExtra = std::function<void(db::Connection &)>;

// Sets ISSH and SHMAN (the operator's name, trimmed) of the head, only when the stored ISSH is
// the opposite of the target; throws BillStateError otherwise. Runs in the caller's transaction.
void SetBillAuditState(db::Connection &conn, BillKind kind, const QString &billCode,
                       PostDirection dir, const QString &operatorName);

// The checks a kind's bill must pass before it posts (transfers, stocktaking); throws with a
// message naming the bill and line. Runs in the caller's transaction.
void CheckStoredBill(db::Connection &conn, BillKind kind, const QString &billCode);

// Audit (or un-audit) in one transaction: head state from its stored state, every stored line
// posted by the kind's rules, then `extra`; commit. Update conflicts, lock time-outs and duplicate
// keys roll back and retry as every change of a bill does (bills::RunRetried: up to `attempts`
// times, within a few seconds), then fail with a db::Error whose message says so. Any failure
// leaves no trace. When the connection already has an active transaction the work joins it and is
// not retried.
void AuditBill(db::Connection &conn, BillKind kind, const QString &billCode, PostDirection dir,
               const QString &operatorName, const AuditExtra &extra = {},
               int attempts = kAuditAttempts);

} // namespace inventory
