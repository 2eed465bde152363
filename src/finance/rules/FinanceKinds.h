// What receipts and payments settle, and how money moves through the settlement accounts.
//
// A receipt (SK) settles a customer's sales deliveries, sales returns and opening receivables; a
// payment (FK) a supplier's purchase receipts, purchase returns and opening payables. A settlement
// line names its document by code and carries the document's kind as a label ("销售送货单" ...);
// the editor writes the label from the first two letters of the code. A return's line carries a
// negative amount and raises the return's settled amount by its absolute value.
//
// The narrow finance ledgers (src/finance/rules/Ledgers.h) number these kinds: FINDUE.KIND is the
// DueKind of an amount due, FINMOVE.KIND the MoveKind of an account movement.
//
// This file links no Qt Widgets.
#pragma once

#include "core/rules/BillKinds.h"
#include "platform/db/Decimal4.h"

#include <QString>
#include <optional>
#include <vector>

namespace db {
class Query;
class Value;
}

namespace finance {

// An amount due that a settlement line can name (FINDUE.KIND).
enum class DueKind : int {
    Delivery = 1,           // sales delivery, BUSBILL 'XS'
    SalesReturn = 2,        // sales return, BUSBILL 'XT'
    OpeningReceivable = 3,  // INITMONEY 1
    PurchaseReceipt = 4,    // purchase receipt, BUSBILL 'JH'
    PurchaseReturn = 5,     // purchase return, BUSBILL 'TH'
    OpeningPayable = 6      // INITMONEY 2
};

struct DueKindInfo
{
    DueKind kind;
    QString label;              // the settlement line's BILLTYPE: "销售送货单" ...
    QString codeHead;           // the first two letters of its codes: "XS" ...
    bills::BillKindId billKind; // its row of the bill-kind table (XS ... YF)
    bool opening;               // an opening balance (INITMONEY), else a goods bill (BUSBILL)
    bool isReturn;              // a return: its lines are negative
};

const DueKindInfo &InfoOf(DueKind kind);
// The kinds a receipt (SK) or a payment (FK) settles, in the order goods bill, return, opening
// balance; empty for any other kind.
std::vector<DueKind> SettledKinds(bills::BillKindId settlement);
// The kind a stored line's label names for the settlement kind (the label trimmed, compared
// exactly); nothing for a label the settlement kind does not settle.
std::optional<DueKind> DueKindOfLabel(bills::BillKindId settlement, const QString &label);
// The kind a document code names by its first two letters (any case), as the editor reads it.
std::optional<DueKind> DueKindOfCode(bills::BillKindId settlement, const QString &code);
// The kind of an amount due of this goods-bill kind (XS, XT, JH, TH) or opening kind (YS, YF).
std::optional<DueKind> DueKindOfBill(bills::BillKindId kind);

// What one settlement line does to its document's settled amount at audit: the amount itself, or
// for a return its negation (a return's line is negative). Un-audit takes the same back.
db::Decimal4 SettledChange(DueKind kind, db::Decimal4 lineAmount);

// A document's settled amount after a change, and whether the change is allowed: a change settles
// toward the amount due and never past it, whatever the sign of what is outstanding (a negative
// opening balance is settled by negative lines), so the outstanding amount moves toward zero and
// never crosses it. Settled: the settled amount reached the amount due exactly.
struct SettledAmount
{
    db::Decimal4 settled;
    bool allowed = true;
    bool settledFully = false;
};
// due: the amount due (YSMONEY, an opening balance's BILLMONEY); before: the settled amount so far
// (NULL counts as 0); change: SettledChange of the line; checked: false for an un-audit, which
// takes back what an audit put and is never refused. Throws std::overflow_error past NUMERIC(18,4).
SettledAmount Settle(db::Decimal4 due, db::Decimal4 before, db::Decimal4 change, bool checked);

// A movement of a settlement account (FINMOVE.KIND).
enum class MoveKind : int {
    Income = 1,          // daily income, SZBILL "日常收入"
    Expense = 2,         // daily expense, SZBILL any other kind
    Receipt = 3,         // a receipt paid into an account
    Payment = 4,         // a payment from an account
    AdvanceReceipt = 5,  // YSYFMONEY 1
    AdvancePayment = 6   // YSYFMONEY 2
};

// An amount typed into a finance dialog is stored as typed: one with more than four decimals
// (trailing zeros not counted) is refused, never rounded. The refusal names the field
// ("收支金额“1.23456”超过四位小数，…"); nothing for text with four decimals or fewer. The
// reading every typed number shares (db::DecimalsRefusal).
std::optional<QString> DecimalsRefusal(const QString &field, const QString &typed);

// Opens `head`, a statement of the stored bill of code :C (and of type :BT, bound when billType is
// not null), for the bill of that code; a bill not stored fails (std::runtime_error,
// bills::BillNotFoundText).
void OpenStoredHead(db::Query &head, const QString &code, const db::Value &billType);

// The daily income kind of SZBILL.SZTYPE; every other kind is an expense.
inline const QString kIncome = QStringLiteral("日常收入");
inline const QString kExpense = QStringLiteral("日常支出");

} // namespace finance
