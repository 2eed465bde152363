// Opening receivables (YS, INITMONEY 1) and payables (YF, INITMONEY 2) without their windows: the
// entry dialog's checks and the saves, each keeping the finance ledger's copy (FINDUE) in the same
// transaction. An opening balance is in force once saved (it has no audit); while a receipt or
// payment line names it, audited or not, it can be neither changed nor deleted. Its list deletes
// it through the bill store (DeleteDraft), whose delete guard for the kind (FinanceAudit.h)
// refuses a named balance and takes the ledger's copy with it.
//
// This file links no Qt Widgets.
#pragma once

#include "core/rules/BillKinds.h"
#include "platform/db/Decimal4.h"

#include <QDate>
#include <QString>
#include <optional>

namespace db {
class Connection;
}

namespace finance {

// The dialog's fields as typed.
struct OpeningInput
{
    int billType = 1;        // 1 receivable, 2 payable
    QString code;            // the code shown
    QDate day;
    QString partner;         // "code)name"
    QString handler;
    QString amount;          // as typed
    QString note;
};

// A refused input: the message (WarnMsg, "系统警告") and the control to focus ("edtCode" ...).
struct OpeningRefusal
{
    QString message;
    QString control;
};

// The dialog's checks in their order (code, partner, handler, amount empty, amount with more than
// four decimals, amount 0, and in add mode the partner's row of this kind already stored); nothing
// when the input passes. The code shown is not looked for: another workstation may have stored it
// meanwhile, and the save then takes the next free one. Negative amounts pass; text that is no
// number counts as 0.
std::optional<OpeningRefusal> CheckOpening(db::Connection &conn, const OpeningInput &in, bool addMode);

// The amount typed: exact; text that is no number is 0.
db::Decimal4 OpeningAmount(const QString &text);

// The kind of an opening balance of that BILLTYPE (YS for 1, YF for 2).
bills::BillKindId OpeningKind(int billType);

// Stores a new opening balance under a code drawn now (returned; the next free one, whatever code
// the dialog showed) with GETEDMONEY 0, and its copy in the ledger, in one transaction
// (bills::RunNewBillSave: SaveAnswerLost when the commit's answer is lost). Refused
// (bills::AuditRefusal, in the words of CheckOpening) when the partner has one of that kind
// stored, one another workstation is storing at the same moment included: the save waits for
// that one's commit (the partner's row is its lock).
QString InsertOpening(db::Connection &conn, const OpeningInput &in, const QString &operatorName);
// Rewrites the stored opening balance of in.code (date, partner, handler, amount, note, operator,
// LASTDATE; INPUTDATE and GETEDMONEY stay) and its ledger copy. Refused (bills::AuditRefusal) while a
// settlement line names it; bills::BillChangedError when it is gone; bills::SaveAnswerLost when the
// commit's answer is lost.
void UpdateOpening(db::Connection &conn, const OpeningInput &in, const QString &operatorName);

// Why a document that a settlement line names cannot change, in the words of that settlement's
// kind (SKFKBILL.BILLTYPE: 1 a receipt, 2 a payment).
QString SettledReason(int settlementType);
// The refusals of a change or delete of an opening balance that a settlement line names: the
// reason of the settlements of its own side (1 receivable, 2 payable).
QString OpeningEditRefusal(int billType);
QString OpeningDeleteRefusal(int billType);

} // namespace finance
