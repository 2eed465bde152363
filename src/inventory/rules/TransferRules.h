// Rules of transfer bills (DBBILL) that hold at save and at audit alike: a transfer moves goods
// between two different warehouses, and no line moves a negative quantity (that would be a
// transfer the other way round, posted at the wrong cost). The editor checks the bill on screen
// with CheckTransfer before it saves; the audit checks the stored bill with the same function, so
// a bill stored by another writer cannot post what the editor refuses.
#pragma once

#include "platform/db/Decimal4.h"

#include <QString>
#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace inventory {

// What the rules look at in one line of a transfer.
struct TransferLineQty
{
    int sh = 0;          // line number
    QString spCode;      // goods code
    db::Decimal4 qty;
};

// Why a transfer must not be saved or posted.
struct TransferFault
{
    enum class Kind { SameWarehouse, NegativeQty };
    Kind kind = Kind::SameWarehouse;
    int line = -1;       // NegativeQty: index of the line in the list checked
    QString message;     // ready to show; a negative line is named by its number and goods code
};

// The first fault of a transfer from `outCk` (source) to `inCk` (target), compared trimmed: the
// same warehouse on both sides first, then the first line with a negative quantity. A quantity of
// 0 is accepted. Nothing when the transfer may go ahead. Empty warehouses are the caller's
// concern (the editor asks for them first).
std::optional<TransferFault> CheckTransfer(const QString &outCk, const QString &inCk,
                                           const std::vector<TransferLineQty> &lines);

// Refuses, with a message naming the bill (and the line where one is at fault), a stored transfer
// that must not post: the checks of CheckTransfer, and a missing source or target warehouse.
// Reads the head and its lines (ORDER BY SH) on `conn`; runs inside the audit's transaction,
// before anything is posted. A bill that does not exist passes (the audit reports it).
void CheckStoredTransfer(db::Connection &conn, const QString &billCode);

} // namespace inventory
